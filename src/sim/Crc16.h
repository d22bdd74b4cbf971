#pragma once
// CRC-16 of the XModem protocol (polynomial 0x1021, initial value 0, no reflection), as published
// with XModem-CRC; "123456789" gives 0x31C3.

#include <cstddef>
#include <cstdint>

namespace kov::sim {

std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);

}  // namespace kov::sim
