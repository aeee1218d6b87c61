#pragma once

#include <cstdint>

namespace quenvar {

// Exception codes a slave answers with (the master turns code x into result 160 + x).
namespace MbusExceptionCode {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t IllegalFunction = 1;
inline constexpr std::uint8_t IllegalDataAddress = 2;
inline constexpr std::uint8_t IllegalDataValue = 3;
inline constexpr std::uint8_t SlaveDeviceFailure = 4;
inline constexpr std::uint8_t Acknowledge = 5;
inline constexpr std::uint8_t SlaveDeviceBusy = 6;
inline constexpr std::uint8_t GatewayPathUnavailable = 10;
inline constexpr std::uint8_t GatewayTargetFailed = 11;
}  // namespace MbusExceptionCode

}  // namespace quenvar
