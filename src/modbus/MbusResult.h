#pragma once

namespace quenvar {

// Result codes of the Modbus master, grouped in classes: 64 input/output, 128 protocol,
// 160 exception replies.
namespace MbusResult {
inline constexpr int Success = 0;
inline constexpr int IllegalArgument = 1;
inline constexpr int IllegalState = 2;

inline constexpr int IoErrorClass = 64;
inline constexpr int IoError = 65;
inline constexpr int OpenError = 66;
inline constexpr int PortAlreadyOpen = 67;
inline constexpr int ConnectionError = 68;
inline constexpr int ConnectionClosed = 69;
inline constexpr int SocketLibraryError = 70;
inline constexpr int PortAlreadyBound = 71;
inline constexpr int ListenFailed = 72;
inline constexpr int FileDescriptorsExceeded = 73;
inline constexpr int PortNoAccess = 74;
inline constexpr int PortNotAvailable = 75;

inline constexpr int ProtocolErrorClass = 128;
inline constexpr int ChecksumError = 129;
inline constexpr int InvalidFrame = 130;
inline constexpr int InvalidReply = 131;
inline constexpr int ReplyTimeout = 132;
inline constexpr int SendTimeout = 133;

// An exception reply with exception code x gives ExceptionClass + x.
inline constexpr int ExceptionClass = 160;
inline constexpr int IllegalFunction = 161;
inline constexpr int IllegalDataAddress = 162;
inline constexpr int IllegalDataValue = 163;
inline constexpr int SlaveDeviceFailure = 164;
}  // namespace MbusResult

}  // namespace quenvar
