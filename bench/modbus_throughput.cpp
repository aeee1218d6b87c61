// Throughput of Modbus exchanges: N "read holding registers" of 10 registers from reference 1
// of unit 1, by our master and, when built with libmodbus, by libmodbus against the same
// server in the same run, so that both figures share the machine's conditions.
//
//   modbus_throughput --tcp HOST:PORT --count N [--compare] [--rounds K]
//   modbus_throughput --rtu DEVICE --baud B --count N [--compare] [--rounds K]
//   modbus_throughput --self [--rtu] --count N [--compare]   against a server of its own
//   modbus_throughput --serve PORT      serves TCP on 127.0.0.1:PORT until interrupted
//   modbus_throughput --serve-rtu       serves RTU on a new pseudo-terminal until interrupted
//
// The last line is "exchanges/s: R" for our master; with --compare the line before it is
// "libmodbus exchanges/s: R". Each figure is the best of K rounds (default 3 with --compare,
// else 1), the rounds of both clients alternating.
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "ModbusBenchServer.h"
#include "modbus/MbusMasterFunctions.h"
#include "modbus/MbusRtuMasterProtocol.h"
#include "modbus/MbusTcpMasterProtocol.h"

#ifdef QUENVAR_WITH_LIBMODBUS
#include <arpa/inet.h>
#include <modbus.h>
#include <netdb.h>
#endif

namespace {

using quenvar::MbusMasterFunctions;
using quenvar::MbusRtuMasterProtocol;
using quenvar::MbusTcpMasterProtocol;

constexpr int kUnit = 1;
constexpr int kReference = 1;
constexpr std::size_t kRegisters = 10;

struct Target {
  bool rtu = false;
  std::string address;  // HOST:PORT or the device
  long baud = 115200;
};

// The registers of the bench server hold their own address.
bool IsExpected(const std::array<std::uint16_t, kRegisters>& values) {
  for (std::size_t i = 0; i < kRegisters; ++i) {
    if (values[i] != kReference - 1 + i) return false;
  }
  return true;
}

// Exchanges per second of `count` calls of `exchange`; nullopt after a failed exchange.
std::optional<double> Measure(long count, const std::function<bool(std::array<std::uint16_t, kRegisters>&)>& exchange) {
  std::array<std::uint16_t, kRegisters> values{};
  if (!exchange(values) || !IsExpected(values)) return std::nullopt;  // also warms up the connection
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    if (!exchange(values)) return std::nullopt;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return count / elapsed.count();
}

std::optional<double> RunOurs(const Target& target, long count) {
  std::unique_ptr<MbusMasterFunctions> master;
  int opened = 0;
  if (target.rtu) {
    auto rtu = std::make_unique<MbusRtuMasterProtocol>();
    opened = rtu->OpenSerial(target.address, target.baud);
    master = std::move(rtu);
  } else {
    auto tcp = std::make_unique<MbusTcpMasterProtocol>();
    opened = tcp->OpenTcp(target.address);
    master = std::move(tcp);
  }
  if (opened != 0) {
    std::fprintf(stderr, "open %s: %s\n", target.address.c_str(), MbusMasterFunctions::GetErrorText(opened));
    return std::nullopt;
  }
  return Measure(count, [&](std::array<std::uint16_t, kRegisters>& values) {
    const int result = master->ReadHoldingRegisters(kUnit, kReference, values);
    if (result != 0) std::fprintf(stderr, "exchange: %s\n", MbusMasterFunctions::GetErrorText(result));
    return result == 0;
  });
}

#ifdef QUENVAR_WITH_LIBMODBUS
std::optional<double> RunLibmodbus(const Target& target, long count) {
  modbus_t* context = nullptr;
  if (target.rtu) {
    context = modbus_new_rtu(target.address.c_str(), static_cast<int>(target.baud), 'N', 8, 1);
  } else {
    const std::size_t colon = target.address.rfind(':');
    const std::string host = colon == std::string::npos ? target.address : target.address.substr(0, colon);
    const std::string port = colon == std::string::npos ? "502" : target.address.substr(colon + 1);
    context = modbus_new_tcp_pi(host.c_str(), port.c_str());
  }
  if (context == nullptr || modbus_set_slave(context, kUnit) != 0 || modbus_connect(context) != 0) {
    std::fprintf(stderr, "libmodbus connect %s: %s\n", target.address.c_str(), modbus_strerror(errno));
    if (context) modbus_free(context);
    return std::nullopt;
  }
  const std::optional<double> rate = Measure(count, [&](std::array<std::uint16_t, kRegisters>& values) {
    const int read = modbus_read_registers(context, kReference - 1, kRegisters, values.data());
    if (read != static_cast<int>(kRegisters)) std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
    return read == static_cast<int>(kRegisters);
  });
  modbus_close(context);
  modbus_free(context);
  return rate;
}
#endif

int Serve(bool rtu, int port) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server threads inherit the mask
  quenvar::bench::ModbusBenchServer server;
  if (rtu ? !server.StartRtu() : !server.StartTcp("127.0.0.1", port)) {
    std::fprintf(stderr, "cannot serve\n");
    return 1;
  }
  if (rtu) {
    std::printf("serving RTU on %s\n", server.DevicePath().c_str());
  } else {
    std::printf("serving TCP on 127.0.0.1:%d\n", server.Port());
  }
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: modbus_throughput --tcp HOST:PORT --count N [--compare] [--rounds K]\n"
               "       modbus_throughput --rtu DEVICE --baud B --count N [--compare] [--rounds K]\n"
               "       modbus_throughput --self [--rtu] --count N [--compare] [--rounds K]\n"
               "       modbus_throughput --serve PORT | --serve-rtu\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Target target;
  long count = 10000;
  bool compare = false;
  bool self = false;
  int rounds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--tcp" && hasValue) {
      target.address = argv[++i];
    } else if (option == "--rtu") {
      target.rtu = true;
      if (hasValue && argv[i + 1][0] != '-') target.address = argv[++i];
    } else if (option == "--baud" && hasValue) {
      target.baud = std::atol(argv[++i]);
    } else if (option == "--count" && hasValue) {
      count = std::atol(argv[++i]);
    } else if (option == "--rounds" && hasValue) {
      rounds = std::atoi(argv[++i]);
    } else if (option == "--compare") {
      compare = true;
    } else if (option == "--self") {
      self = true;
    } else if (option == "--serve" && hasValue) {
      return Serve(false, std::atoi(argv[++i]));
    } else if (option == "--serve-rtu") {
      return Serve(true, 0);
    } else {
      return Usage();
    }
  }
  if (count < 1 || (!self && target.address.empty())) return Usage();
#ifndef QUENVAR_WITH_LIBMODBUS
  if (compare) {
    std::fprintf(stderr, "built without libmodbus: no comparison\n");
    compare = false;
  }
#endif
  if (rounds < 1) rounds = compare ? 3 : 1;

  quenvar::bench::ModbusBenchServer server;
  if (self) {
    if (target.rtu ? !server.StartRtu() : !server.StartTcp("127.0.0.1", 0)) {
      std::fprintf(stderr, "cannot start the bench server\n");
      return 1;
    }
    target.address = target.rtu ? server.DevicePath() : "127.0.0.1:" + std::to_string(server.Port());
  }
  std::printf("%s %s, %ld exchanges of %zu registers, best of %d\n", target.rtu ? "RTU" : "TCP",
              target.address.c_str(), count, kRegisters, rounds);

  double ours = 0;
  double theirs = 0;
  for (int round = 0; round < rounds; ++round) {
#ifdef QUENVAR_WITH_LIBMODBUS
    if (compare) {
      const std::optional<double> rate = RunLibmodbus(target, count);
      if (!rate) return 1;
      theirs = std::max(theirs, *rate);
    }
#endif
    const std::optional<double> rate = RunOurs(target, count);
    if (!rate) return 1;
    ours = std::max(ours, *rate);
  }
  if (compare) std::printf("libmodbus exchanges/s: %.0f\n", theirs);
  std::printf("exchanges/s: %.0f\n", ours);
  return 0;
}
