// quenvar-sim: a simulated active harmonic filter, served as a Modbus slave.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ExceptionInjector.h"
#include "FilterModel.h"
#include "SimOptions.h"
#include "SimServer.h"

namespace {

// The write end of the stop pipe, set by InstallSignals before any handler is installed and read
// by RequestStop in signal context; -1 until then.
int stopWriteFd = -1;

// Turns a signal into one byte on the stop pipe, whose read end main passes to server.Run, so the
// request is handled outside the handler.
void RequestStop(int) {
  const char byte = 1;
  // Nothing else is safe in a signal handler; a full pipe already holds a stop request.
  [[maybe_unused]] const ssize_t written = ::write(stopWriteFd, &byte, 1);
}

// Makes a non-blocking, close-on-exec pipe, routes SIGINT, SIGTERM and SIGHUP to RequestStop and
// ignores SIGPIPE. Returns false only when the pipe cannot be made; the sigaction results are not
// checked.
bool InstallSignals(int pipeFds[2]) {
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  stopWriteFd = pipeFds[1];
  struct sigaction action {};
  action.sa_handler = RequestStop;
  ::sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quenvar::sim;
  SimOptions options;
  std::string error;
  if (!options.Parse(std::vector<std::string>(argv + 1, argv + argc), &error)) {
    std::cerr << "quenvar-sim: " << error << "\nTry 'quenvar-sim --help'." << std::endl;
    // Exit code 2 for bad arguments; setup failures below exit with 1.
    return 2;
  }
  if (options.help) {
    std::cout << SimOptions::Usage();
    return 0;
  }
  // With neither transport asked for, the simulator serves TCP.
  if (!options.tcp && !options.rtu) options.tcp = true;

  FilterModel::Config config;
  config.cataloguePath = options.catalogue;
  config.deviceCataloguePath = options.deviceCatalogue;
  config.vendor = options.vendor;
  config.product = options.product;
  config.revision = options.revision;
  config.strict = options.strict;
  config.unit = options.unit;
  config.tracePauseMs = options.tracePauseMs;
  config.events = options.events;
  const std::unique_ptr<FilterModel> model = FilterModel::Create(config, &error);
  if (!model) {
    std::cerr << "quenvar-sim: " << error << std::endl;
    return 1;
  }
  for (const std::string& problem : model->Problems()) std::cerr << "quenvar-sim: " << problem << std::endl;
  // The server is given this wrapper around the model, built with the exception settings, rather
  // than the model itself.
  ExceptionInjector device(*model, options.exceptions);

  int stopPipe[2] = {-1, -1};
  if (!InstallSignals(stopPipe)) {
    std::cerr << "quenvar-sim: cannot set up signal handling" << std::endl;
    return 1;
  }
  SimServer server(device, options.unit, options.faults, std::cerr);
  if (options.tcp && !server.ListenTcp(options.tcpHost, options.tcpPort, &error)) {
    std::cerr << "quenvar-sim: " << error << std::endl;
    return 1;
  }
  if (options.rtu && !server.OpenRtu(options.rtuLink, &error)) {
    std::cerr << "quenvar-sim: " << error << std::endl;
    return 1;
  }
  // The endpoint lines are printed before "ready", and only after every requested endpoint opened.
  if (options.tcp) std::cout << "tcp " << server.TcpEndpoint() << "\n";
  if (options.rtu) std::cout << "rtu " << server.RtuPath() << "\n";
  std::cout << "ready" << std::endl;

  server.Run(stopPipe[0]);
  return 0;
}
