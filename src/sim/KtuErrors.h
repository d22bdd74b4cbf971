#pragma once
// The error codes the KTU answers with "ER" and two hexadecimal digits.

namespace kov::sim::ktu_error {

inline constexpr int IllegalCommand = 0x01;
inline constexpr int IllegalData = 0x02;
inline constexpr int NoSetDefined = 0x03;
inline constexpr int ChannelOrder = 0x04;
inline constexpr int MemoryOverflow = 0x05;
inline constexpr int IllegalSetReference = 0x06;
inline constexpr int NoTest = 0x07;
inline constexpr int NoTestRunning = 0x08;
inline constexpr int DuplicateSet = 0x09;
inline constexpr int EmptySet = 0x0A;
inline constexpr int OldTestNotCleared = 0x0B;
inline constexpr int NotWhileExecuting = 0x0D;
inline constexpr int ExecuteInXModemFile = 0x12;
inline constexpr int XModemTransfer = 0x13;

}  // namespace kov::sim::ktu_error
