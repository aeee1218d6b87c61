/*
 * Runs the terminal tool's get, set and ident commands through the same controller, worker and job
 * queues that the application uses. Each command first checks its arguments, then builds a
 * Session. The Session loads the stored connection settings, applies any connection options from
 * the command line, starts the worker, and disconnects when it goes out of scope. Reads and writes
 * are queued as jobs. A notify job queued behind them tells when the worker has reached it.
 * Failures show in exit codes and through a prompter that counts the messages it shows.
 */
#include "cli/ConnectionCommands.h"

#include "app/LoadSaveConnectionSettings.h"
#include "app/Settings.h"
#include "comm/CControllerModbus.h"
#include "comm/CJobNotify.h"
#include "comm/CJobUpdateVisibleParameter.h"
#include "comm/CJobWriteParameter.h"
#include "comm/DeviceIdentification.h"
#include "params/CDocParameters.h"
#include "params/CParameterManager.h"
#include "platform/NumberFormat.h"
#include "platform/QueuedUiPost.h"
#include "platform/StreamPrompter.h"
#include "platform/Strings.h"

#include <atomic>
#include <future>
#include <set>

namespace quenvar {
namespace {

// Counts the boxes shown: each is a failure the user was told about.
class CountingPrompter : public StreamPrompter {
 public:
  using StreamPrompter::StreamPrompter;
  PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                    PromptButtons buttons) override {
    // Incremented before the box is shown, and atomic because jobs may report from the worker
    // thread.
    ++shown;
    return StreamPrompter::Show(text, caption, icon, buttons);
  }
  std::atomic<int> shown{0};
};

// One connection to the filter, made and ended as the program makes and ends it.
class Session {
 public:
  Session(const CParameterManager& catalogue, const CliOptions& options, Profile& profile,
          int language, std::ostream& err)
      : prompter(err), document(catalogue, controller), controller(catalogue, ui, prompter) {
    controller.SetLanguage(language);
    Settings settings(profile);
    // Stored settings load first, so command-line options override them; with both --tcp and --rtu
    // given, --tcp wins.
    LoadSaveConnectionSettings(settings, controller, true);
    if (options.tcpHost) {
      controller.SetHost(*options.tcpHost);
    } else if (options.rtuPort) {
      controller.SetSerial(*options.rtuPort, options.baudRate, static_cast<int16_t>(options.dataBits),
                           static_cast<int16_t>(options.stopBits), options.parity);
    }
    // The --unit value applies only with an explicit connection option; otherwise the stored slave
    // id stays.
    if (options.tcpHost || options.rtuPort) controller.SetSlaveId(options.unit);
    controller.StartWorker();
    document.OnNewDocument();
  }
  // Disconnect runs before the members are destroyed; the controller's own destructor then stops
  // and joins the worker.
  ~Session() { controller.Disconnect(); }

  // Queues a marker behind the jobs of a queue and waits until the worker reaches it;
  // false when the jobs were dropped (the connection ended).
  bool WaitFor(bool (CControllerModbus::*add)(std::unique_ptr<CJobAbstract>&)) {
    // The promise is shared so that it lives as long as either the waiting caller or the marker's
    // callback. The callback passes on whether the marker was executed or dropped.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::unique_ptr<CJobAbstract> marker =
        std::make_unique<CJobNotify>([done](bool executed) { done->set_value(executed); });
    // A refused marker (not connected, or the queue full) leaves nothing to wait for.
    if (!(controller.*add)(marker)) return false;
    return result.get();
  }

  QueuedUiPost ui;
  CountingPrompter prompter;
  // Declared before the controller so that it outlives the worker whose jobs write into it.
  CDocParameters document;
  CControllerModbus controller;
};

// Takes 1 to 9 decimal digits only, so stoul cannot overflow and no sign is accepted; "1234567890"
// is refused.
bool ParseId(const std::string& text, uint32_t& id) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  id = static_cast<uint32_t>(std::stoul(text));
  return true;
}

}  // namespace

int ConnectionCommands::Get(const std::vector<std::string>& args) {
  if (args.empty()) {
    err_ << FormatNumber(Strings::Get(StringId::CliMissingArgument, language_).c_str(), "get") << '\n';
    return kFailed;
  }
  std::vector<uint32_t> ids;
  int exitCode = 0;
  for (const std::string& arg : args) {
    uint32_t id = 0;
    // Bad ids are reported and skipped. The others are still read, and the command ends with exit
    // code 2.
    if (!ParseId(arg, id) || !catalogue_.HasParameter(id)) {
      err_ << Strings::Get(StringId::ParameterNotFound, language_) << arg << '\n';
      exitCode = kFailed;
      continue;
    }
    ids.push_back(id);
  }
  Session session(catalogue_, options_, settings_, language_, err_);
  // Exit code 3 when the connection fails; nothing is written to the output stream.
  if (!session.controller.Connect()) return kNoConnection;

  for (uint32_t id : ids) {
    std::unique_ptr<CJobAbstract> job = std::make_unique<CJobUpdateVisibleParameter>(
        session.document, id, session.document.GetValue(id));
    // The first refused job stops the queuing; ids not queued print "--" below.
    if (!session.controller.AddParameterJob(job)) break;
  }
  // The marker goes into the parameter queue behind the reads. A false result means it was dropped
  // with the connection.
  const bool completed = session.WaitFor(&CControllerModbus::AddParameterJob);
  // A read succeeded when its job told the document's views about it.
  std::set<uint32_t> read;
  for (const auto& message : session.ui.Drain())
    if (message.message == UiMessage::DocumentUpdate) read.insert(static_cast<uint32_t>(message.second));
  for (uint32_t id : ids) {
    const CParameterDescription d = catalogue_.GetParameter(id);
    const bool ok = read.count(id) != 0;
    out_ << id << '\t' << d.name << '\t'
         << (ok ? session.document.GetValue(id).ToText(catalogue_) : std::string("--")) << '\t'
         << d.unit << '\n';
    if (!ok) exitCode = kFailed;
  }
  // A dropped marker makes the command fail even when every listed id was read.
  if (!completed) exitCode = kFailed;
  return exitCode;
}

int ConnectionCommands::Set(const std::vector<std::string>& args) {
  uint32_t id = 0;
  if (args.size() < 2) {
    err_ << FormatNumber(Strings::Get(StringId::CliMissingArgument, language_).c_str(), "set") << '\n';
    return kFailed;
  }
  if (!ParseId(args[0], id) || !catalogue_.HasParameter(id)) {
    err_ << Strings::Get(StringId::ParameterNotFound, language_) << args[0] << '\n';
    return kFailed;
  }
  CParameterValue value(id, catalogue_.GetParameter(id).dataType);
  if (!value.SetFromText(catalogue_, args[1])) {
    err_ << FormatNumber(Strings::Get(StringId::CliTextRejected, language_).c_str(), args[1].c_str(), id)
         << '\n';
    return kFailed;
  }
  Session session(catalogue_, options_, settings_, language_, err_);
  if (!session.controller.Connect()) return kNoConnection;
  // A single edited value goes the way the parameters view sends it.
  std::unique_ptr<CJobAbstract> job = std::make_unique<CJobWriteParameter>(value);
  // Refused when no longer connected or when the queue is full.
  if (!session.controller.AddMeasurementJob(job)) return kFailed;
  const bool completed = session.WaitFor(&CControllerModbus::AddMeasurementJob);
  // The write job reports failures through the prompter, not a return value, so any box shown
  // during the command counts as a failure.
  return completed && session.prompter.shown == 0 ? 0 : kFailed;
}

int ConnectionCommands::Ident() {
  Session session(catalogue_, options_, settings_, language_, err_);
  if (!session.controller.Connect()) return kNoConnection;
  // A zero-filled buffer of the size DeviceIdentification::Parse expects.
  uint8_t buffer[DeviceIdentification::kBufferSize] = {};
  try {
    // Runs on this thread, directly through the controller rather than as a job; a failure arrives
    // as CModbusException and is shown through the prompter.
    session.controller.ReadDeviceIdentification(buffer);
  } catch (const CModbusException& e) {
    session.prompter.Show(e.Message(), Strings::Get(StringId::ModbusError, language_), PromptIcon::Error,
                          PromptButtons::Ok);
    return kFailed;
  }
  const DeviceIdentification id = DeviceIdentification::Parse(buffer);
  out_ << "vendor: " << id.vendorName << '\n'
       << "product: " << id.productCode << '\n'
       << "revision: " << id.revision << '\n';
  return 0;
}

}  // namespace quenvar
