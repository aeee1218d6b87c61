#pragma once

#include <cstdint>

namespace quenvar {

// The Modbus function codes this program uses, for the master and the simulator's slave side.
namespace MbusFunctionCode {
inline constexpr std::uint8_t ReadHoldingRegisters = 3;
inline constexpr std::uint8_t ReadInputRegisters = 4;
inline constexpr std::uint8_t WriteCoil = 5;
inline constexpr std::uint8_t WriteRegisters = 16;
inline constexpr std::uint8_t ReadFileRecord = 20;
inline constexpr std::uint8_t EncapsulatedTransport = 43;
}  // namespace MbusFunctionCode

}  // namespace quenvar
