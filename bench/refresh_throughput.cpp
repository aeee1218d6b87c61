// Refreshing visible parameters through the queue and the worker, against the same number of
// direct master reads of the same registers, over loopback TCP. The overhead of the job path
// (queueing, waking the worker, catalogue lookups, storing into the document) is the ratio.
//
//   refresh_throughput [--parameters N] [--rounds K]
//
// The last line is "ratio: R" (queued time / direct time, best round of each).
#include "ModbusBenchServer.h"
#include "comm/CControllerModbus.h"
#include "comm/CJobNotify.h"
#include "modbus/MbusTcpMasterProtocol.h"
#include "params/CDocParameters.h"
#include "params/CParameterManager.h"
#include "platform/QueuedUiPost.h"
#include "platform/StreamPrompter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <vector>

using namespace quenvar;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  int parameters = 100;
  int rounds = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--parameters")) parameters = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
  }
  CParameterManager catalogue;
  if (!catalogue.Load("Parameters.ini")) {
    std::fprintf(stderr, "no catalogue\n");
    return 1;
  }
  // Readable parameters of the shipped catalogue that hold values (no texts, no coils).
  std::vector<const CParameterDescription*> all;
  catalogue.GetFolderParameters("Rootfolder", all);
  std::vector<const CParameterDescription*> chosen;
  for (const auto* d : all)
    if (AccessType::AllowsRead(d->accessType) && RegisterCountOf(d->dataType) > 0 &&
        d->dataType != DataType::DeviceText && static_cast<int>(chosen.size()) < parameters)
      chosen.push_back(d);
  parameters = static_cast<int>(chosen.size());

  bench::ModbusBenchServer server;
  if (!server.StartTcp("127.0.0.1", 0)) {
    std::fprintf(stderr, "cannot start the server\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());

  // Direct: the master alone, one read per parameter, as the jobs read them.
  MbusTcpMasterProtocol master;
  master.SetTimeout(1000);
  if (master.OpenTcp(host) != 0) return 1;
  double bestDirect = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (const auto* d : chosen) {
      uint16_t registers[2];
      master.ReadHoldingRegisters(1, static_cast<int>(d->modbusAddress),
                                  std::span<uint16_t>(registers, static_cast<std::size_t>(RegisterCountOf(d->dataType))));
    }
    bestDirect = std::min(bestDirect, std::chrono::duration<double>(Clock::now() - start).count());
  }
  master.Close();

  // Queued: the parameters document refreshes its visible parameters through the worker.
  QueuedUiPost ui;
  StreamPrompter prompter(std::cerr);
  std::unique_ptr<CDocParameters> document;
  CControllerModbus controller(catalogue, ui, prompter);
  document = std::make_unique<CDocParameters>(catalogue, controller);
  document->OnNewDocument();
  controller.SetHost(host);
  controller.StartWorker();
  if (!controller.Connect()) return 1;
  for (const auto* d : chosen) document->AddVisibleParameter(d->id);
  double bestQueued = 1e9;
  for (int r = 0; r < rounds; ++r) {
    auto done = std::make_shared<std::promise<bool>>();
    auto finished = done->get_future();
    const auto start = Clock::now();
    document->RequestVisibleUpdate();
    std::unique_ptr<CJobAbstract> marker = std::make_unique<CJobNotify>([done](bool ok) { done->set_value(ok); });
    controller.AddParameterJob(marker);
    finished.get();
    bestQueued = std::min(bestQueued, std::chrono::duration<double>(Clock::now() - start).count());
    ui.Drain();
  }
  controller.Disconnect();
  controller.StopWorker();

  std::printf("%d parameters, best of %d rounds\n", parameters, rounds);
  std::printf("direct reads: %.3f ms\n", bestDirect * 1e3);
  std::printf("through the queue: %.3f ms\n", bestQueued * 1e3);
  std::printf("ratio: %.3f\n", bestQueued / bestDirect);
  return 0;
}
