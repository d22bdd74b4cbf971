#pragma once
// CRC-16 of XModem blocks: polynomial 0x1021, initial value 0, no reflection (sent high byte first).

#include <cstddef>
#include <cstdint>

namespace kov {

std::uint16_t Crc16Xmodem(const unsigned char* data, std::size_t length, std::uint16_t crc = 0);

}  // namespace kov
