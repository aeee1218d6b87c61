// libFuzzer target: every input is one reply, played by an in-process slave to each request
// of the master, over RTU (a pseudo-terminal) or TCP (a loopback connection). The first input
// byte picks the transport (bit 7) and the function (the rest); the remaining bytes are the
// reply as it appears on the wire. Not built by CMake; build and run from the source root:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       fuzz/modbus_reply_fuzzer.cpp src/modbus/*.cpp -o /tmp/modbus_reply_fuzzer
//   /tmp/modbus_reply_fuzzer -max_len=300 -max_total_time=60
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modbus/MbusRtuMasterProtocol.h"
#include "modbus/MbusTcpMasterProtocol.h"

namespace {

using quenvar::MbusMasterFunctions;

// The slave's end of both lines: a thread answers every request with the current input.
class Lines {
 public:
  quenvar::MbusRtuMasterProtocol rtu;
  quenvar::MbusTcpMasterProtocol tcp;

  Lines() {
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::grantpt(terminal_);
    ::unlockpt(terminal_);
    rtu.SetTimeout(5);
    tcp.SetTimeout(5);
    if (rtu.OpenSerial(::ptsname(terminal_), 115200) != 0) std::abort();

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    if (tcp.OpenTcp("127.0.0.1:" + std::to_string(ntohs(address.sin_port))) != 0) std::abort();
    std::thread([this] { Answer(); }).detach();  // lives as long as the fuzzing process
  }

  void SetReply(const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    reply_.assign(data, data + size);
  }

 private:
  void Answer() {
    int connection = -1;
    std::array<std::uint8_t, 600> request{};
    for (;;) {
      pollfd entries[3] = {{terminal_, POLLIN, 0}, {listener_, POLLIN, 0}, {connection, POLLIN, 0}};
      if (::poll(entries, 3, 100) <= 0) continue;
      if (entries[1].revents & POLLIN) {
        // The master reconnects after a failed attempt.
        if (connection >= 0) ::close(connection);
        connection = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
      }
      for (const int line : {terminal_, connection}) {
        if (line < 0 || ::read(line, request.data(), request.size()) <= 0) continue;
        std::lock_guard lock(mutex_);
        (void)!::write(line, reply_.data(), reply_.size());
      }
    }
  }

  int terminal_ = -1;
  int listener_ = -1;
  std::mutex mutex_;
  std::vector<std::uint8_t> reply_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Lines lines;
  if (size < 1) return 0;
  const bool overTcp = (data[0] & 0x80) != 0;
  MbusMasterFunctions& master = overTcp ? static_cast<MbusMasterFunctions&>(lines.tcp) : lines.rtu;
  if (overTcp && !lines.tcp.IsOpen() && lines.tcp.OpenTcp(lines.tcp.GetHost()) != 0) return 0;
  lines.SetReply(data + 1, size - 1);

  std::array<std::uint16_t, 125> registers{};
  std::array<std::int32_t, 62> longs{};
  std::array<float, 62> floats{};
  std::vector<std::uint8_t> bytes(data[0] & 0x3F);
  switch (data[0] % 10) {
    case 0: master.ReadHoldingRegisters(1, 1, std::span(registers).first(1 + data[0] % 7)); break;
    case 1: master.ReadHoldingLongs(1, 1, std::span(longs).first(1 + data[0] % 5)); break;
    case 2: master.ReadHoldingFloats(1, 1, std::span(floats).first(1 + data[0] % 3)); break;
    case 3: master.ReadInputLongs(1, 1, std::span(longs).first(2)); break;
    case 4: master.WriteRegisters(1, 1, std::span(registers).first(3)); break;
    case 5: master.WriteLongs(1, 1, std::span(longs).first(2)); break;
    case 6: master.WriteFloats(1, 1, std::span(floats).first(1)); break;
    case 7: master.WriteCoil(1, 1, true); break;
    case 8: master.ReadFileRecord(1, 7, 1, 0, static_cast<int>(bytes.size() / 2), bytes); break;
    case 9: master.ReadDeviceIdentification(1, 0, bytes); break;
  }
  return 0;
}
