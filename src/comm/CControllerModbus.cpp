/*
 * Owns the Modbus connection to the filter and a worker thread that runs queued jobs against it.
 * Connect builds a master for the chosen protocol inside a shared Link. Every operation holds the
 * Link's exchange mutex while it uses the master. Disconnect detaches the link, so a running
 * operation keeps its own reference; the master is closed at once if the lock is free, and
 * otherwise by the next Connect. The worker takes jobs only while connected, from the priority,
 * measurement and parameter queues in that order, and otherwise sleeps on a condition variable.
 * Connection states are posted to the UI, and connection errors are shown through the prompter.
 */
#include "comm/CControllerModbus.h"

#include "modbus/MbusMasterFunctions.h"
#include "modbus/MbusResult.h"
#include "modbus/MbusRtuMasterProtocol.h"
#include "modbus/MbusTcpMasterProtocol.h"
#include "params/CDeviceTexts.h"
#include "params/CParameterManager.h"
#include "platform/Prompter.h"
#include "platform/Strings.h"
#include "platform/UiPost.h"

#include <chrono>
#include <cstring>

namespace quenvar {
namespace {

using Clock = std::chrono::steady_clock;

// Maps the parity letter to the serial open's code: O or o gives 1, E or e gives 2. Anything else,
// including "N", empty or longer text, gives 0.
int ParityCode(const std::string& parity) {
  if (parity.size() == 1) {
    switch (parity[0]) {
      case 'O': case 'o': return 1;
      case 'E': case 'e': return 2;
      default: break;
    }
  }
  return 0;
}

}  // namespace

CControllerModbus::CControllerModbus(const CParameterManager& catalogue, UiPost& ui,
                                     Prompter& prompter)
    : catalogue_(catalogue), ui_(ui), prompter_(prompter) {}

// Stops the worker, waits up to kStopWaitMs for it to report that it stopped, then joins it.
CControllerModbus::~CControllerModbus() {
  StopWorker();
  if (worker_.joinable()) {
    std::unique_lock lock(signalMutex_);
    signal_.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [&] { return workerStopped_; });
  }
  // A job still running after the wait is bounded by its own time-outs: wait for it rather
  // than let it run on a destroyed controller.
  if (worker_.joinable()) worker_.join();
  Disconnect();
}

std::unique_ptr<MbusMasterFunctions> CControllerModbus::MakeMaster(int32_t protocolCode) {
  // A factory set on the controller replaces the built-in masters. Without one, any protocol code
  // other than TCP gets an RTU master.
  if (masterFactory_) return masterFactory_(protocolCode);
  if (protocolCode == kProtocolTcp) return std::make_unique<MbusTcpMasterProtocol>();
  return std::make_unique<MbusRtuMasterProtocol>();
}

void CControllerModbus::SetSerial(const std::string& port, int32_t bitRate, int16_t data,
                                  int16_t stop, const std::string& parityText) {
  comPort = port;
  baudRate = bitRate;
  dataBits = data;
  stopBits = stop;
  parity = parityText;
  protocol = kProtocolRtu;
}

void CControllerModbus::SetHost(const std::string& hostText) {
  host = hostText;
  protocol = kProtocolTcp;
}

void CControllerModbus::PostState(int32_t state) {
  ui_.Post(UiMessage::ConnectionState, static_cast<uintptr_t>(state), 0);
}

bool CControllerModbus::Connect() {
  // The state becomes disconnected before the old link is dropped, so AddJob refuses new jobs
  // while reconnecting.
  state_ = StateDisconnected;
  Disconnect();
  std::shared_ptr<Link> ended;
  {
    std::lock_guard lock(linkMutex_);
    // endedLink_ is weak: it is non-null here only while an operation of the previous connection
    // still holds that link.
    ended = endedLink_.lock();
  }
  if (ended) {
    // An exchange of the ended connection may still run: wait for it and close its master,
    // so that a serial port is free to be opened again.
    std::lock_guard exchange(ended->exchange);
    // Taking the exchange lock above waits for that operation to finish before the master is
    // closed.
    ended->master->Close();
  }
  // Any other protocol code opens nothing and leaves the state disconnected, so Connect returns
  // false.
  if (protocol == kProtocolTcp || protocol == kProtocolRtu) {
    auto link = std::make_shared<Link>();
    link->master = MakeMaster(protocol);
    MbusMasterFunctions& master = *link->master;
    master.SetRetryCount(kRetryCount);
    // Only TCP gets kTimeoutMs; a serial master keeps its own time-out.
    if (protocol == kProtocolTcp) master.SetTimeout(kTimeoutMs);
    int result;
    // The open call is chosen by the master's runtime type, since the factory may return any
    // MbusMasterFunctions.
    if (auto* tcp = dynamic_cast<MbusTcpMasterProtocol*>(&master))
      result = tcp->OpenTcp(host);
    else if (auto* serial = dynamic_cast<MbusSerialMasterProtocol*>(&master))
      result = serial->OpenSerial(comPort, baudRate, dataBits, stopBits, ParityCode(parity));
    else  // a master of another kind (a test's) comes opened by its factory
      result = master.IsOpen() ? MbusResult::Success : MbusResult::OpenError;
    if (result != MbusResult::Success) {
      state_ = StateFailed;
      // The failed link is dropped without ever being published to link_.
      link.reset();
      // A serial open failure has the application's own caption, as the open box always had.
      prompter_.Show(MbusMasterFunctions::GetErrorText(result),
                     Strings::Get(protocol == kProtocolTcp ? StringId::ModbusError
                                                           : StringId::ApplicationTitle,
                                  language_),
                     PromptIcon::Error);
    } else {
      int check = MbusResult::Success;
      // Only RTU probes: reading one input long from the unit at kConnectionCheckReference must
      // succeed for the connection to count as made.
      if (protocol == kProtocolRtu) {
        int32_t probe[1];
        check = master.ReadInputLongs(slaveId, kConnectionCheckReference, probe);
      }
      {
        std::lock_guard lock(linkMutex_);
        // The link is published even after a failed probe, so a later Disconnect finds and closes
        // the open port.
        link_ = std::move(link);
      }
      if (check == MbusResult::Success) {
        state_ = StateConnected;
      } else {
        // The port stays open until the next Connect or Disconnect.
        prompter_.Show(MbusMasterFunctions::GetErrorText(check),
                       Strings::Get(StringId::ModbusError, language_), PromptIcon::Error);
      }
    }
  }
  // Wakes the worker so it sees the new state at once rather than after its 50 ms wait.
  Wake();
  PostState(state_.load());
  return state_.load() == StateConnected;
}

void CControllerModbus::Disconnect() {
  bool hasLink;
  {
    std::lock_guard lock(linkMutex_);
    hasLink = link_ != nullptr;
  }
  // With no link there is nothing to flush or close, but the disconnected state is still posted.
  if (!hasLink) {
    PostState(StateDisconnected);
    return;
  }
  // Pending parameter jobs are dropped at once, before the worker is asked to flush.
  parameterQueue_.Clear();
  // Only a running worker, other than the caller, can acknowledge the flush; waiting for
  // anyone else would only cost the full time-out. The other queues then keep their jobs.
  const bool onWorker = std::this_thread::get_id() == workerId_;
  if (!onWorker && worker_.joinable()) {
    std::unique_lock lock(signalMutex_);
    jobDone_ = false;
    // In the flushing state the worker clears the parameter and measurement queues, sets the state
    // to disconnected and sets jobDone_. The wait is bounded by kJobDoneWaitMs.
    state_ = StateFlushing;
    wakeRequested_ = true;
    signal_.notify_all();
    signal_.wait_for(lock, std::chrono::milliseconds(kJobDoneWaitMs), [&] { return jobDone_; });
  }
  state_ = StateDisconnected;
  std::shared_ptr<Link> link;
  {
    std::lock_guard lock(linkMutex_);
    link = std::move(link_);
    link_.reset();
    if (link) endedLink_ = link;  // a second, concurrent disconnect finds none
  }
  // Close it now unless an operation is using it; that one ends after its current attempt
  // and frees it.
  if (link) {
    // try_to_lock keeps Disconnect from blocking behind an operation in progress.
    std::unique_lock exchange(link->exchange, std::try_to_lock);
    if (exchange.owns_lock())
      link->master->Close();
    else
      link->master->StopRetrying();
  }
  PostState(StateDisconnected);
}

void CControllerModbus::StartWorker() {
  // A second call while the worker runs does nothing.
  if (worker_.joinable()) return;
  running_ = true;
  workerStopped_ = false;
  worker_ = std::thread([this] { WorkerLoop(); });
  // Recorded so Disconnect can tell when a job on the worker calls it.
  workerId_ = worker_.get_id();
}

void CControllerModbus::StopWorker() {
  running_ = false;
  Wake();
}

void CControllerModbus::Wake() {
  {
    std::lock_guard lock(signalMutex_);
    wakeRequested_ = true;
  }
  signal_.notify_all();
}

// When connected, runs one job per pass and loops without waiting. When flushing, clears and
// acknowledges. Otherwise, or with all queues empty, waits up to 50 ms for a wake. Once running_
// is false it clears two queues and reports that it stopped.
void CControllerModbus::WorkerLoop() {
  while (running_.load()) {
    const int32_t state = state_.load();
    if (state == StateConnected) {
      // One job per pass, and the priority queue is checked first each time, so a newly added
      // priority job runs next even when other jobs wait.
      std::unique_ptr<CJobAbstract> job = priorityQueue_.RemoveHead();
      if (!job) job = measurementQueue_.RemoveHead();
      if (!job) job = parameterQueue_.RemoveHead();
      if (job) {
        try {
          job->Execute(*this);
        } catch (...) {
          // Jobs report their own failures; anything else must not end the worker.
        }
        // The job is destroyed here on the worker thread, before the next one is taken.
        job.reset();
        continue;
      }
    } else if (state == StateFlushing) {
      parameterQueue_.Clear();
      measurementQueue_.Clear();
      // The state and jobDone_ change under signalMutex_ so Disconnect's wait predicate sees them
      // together.
      std::lock_guard lock(signalMutex_);
      state_ = StateDisconnected;
      jobDone_ = true;
      signal_.notify_all();
      continue;
    }
    std::unique_lock lock(signalMutex_);
    signal_.wait_for(lock, std::chrono::milliseconds(50), [&] { return wakeRequested_; });
    // Cleared after every wait, whether woken or timed out.
    wakeRequested_ = false;
  }
  // Jobs left at stop are discarded; the priority queue is not cleared here.
  parameterQueue_.Clear();
  measurementQueue_.Clear();
  std::lock_guard lock(signalMutex_);
  workerStopped_ = true;
  signal_.notify_all();
}

bool CControllerModbus::AddJob(CJobQueue& queue, std::unique_ptr<CJobAbstract>& job) {
  // Jobs are accepted only in the connected state and only while the queue has room.
  if (state_.load() != StateConnected || queue.IsFull()) return false;
  if (!queue.Add(job)) return false;
  Wake();
  return true;
}

bool CControllerModbus::AddParameterJob(std::unique_ptr<CJobAbstract>& job) {
  return AddJob(parameterQueue_, job);
}
bool CControllerModbus::AddMeasurementJob(std::unique_ptr<CJobAbstract>& job) {
  return AddJob(measurementQueue_, job);
}
bool CControllerModbus::AddPriorityJob(std::unique_ptr<CJobAbstract>& job) {
  return AddJob(priorityQueue_, job);
}

// The returned copy keeps the link alive for its caller even if Disconnect clears link_ meanwhile.
std::shared_ptr<CControllerModbus::Link> CControllerModbus::CurrentLink() {
  std::lock_guard lock(linkMutex_);
  return link_;
}

void CControllerModbus::ThrowNotConnected() {
  throw CModbusException(MbusResult::IllegalState, Strings::Get(StringId::NotConnected, language_));
}

void CControllerModbus::Check(int result) {
  // An invalid reply is neither thrown nor treated as a lost connection; the caller sees success.
  if (result == MbusResult::Success || result == MbusResult::InvalidReply) return;
  // The input/output class (64-127) and a missing reply end the connection. Exception replies
  // with codes of 32 and more also carry bit 6 but say nothing about the line.
  const bool ioClass = result >= MbusResult::IoErrorClass && result < MbusResult::ProtocolErrorClass;
  // A result in the I/O class or a reply time-out disconnects before throwing; any other error
  // throws and keeps the connection.
  if (ioClass || result == MbusResult::ReplyTimeout) Disconnect();
  throw CModbusException(result, MbusMasterFunctions::GetErrorText(result));
}

// Every operation holds the current link and its exchange lock while it uses the master.
#define QUENVAR_WITH_MASTER(master)                                    \
  const std::shared_ptr<Link> link = CurrentLink();                     \
  if (!link) ThrowNotConnected();                                       \
  std::unique_lock exchangeLock(link->exchange);                        \
  if (!link->master->IsOpen()) ThrowNotConnected();                     \
  MbusMasterFunctions* master = link->master.get()

void CControllerModbus::ReadFileRecord(int fileNumber, int recordNumber, int recordLength,
                                       std::span<uint8_t> destination) {
  int result;
  {
    QUENVAR_WITH_MASTER(master);
    result = master->ReadFileRecord(slaveId, 7, fileNumber, recordNumber, recordLength, destination);
  }
  // Check runs after the block, once the exchange lock is released, so a Disconnect it triggers
  // can take the lock and close the master at once.
  Check(result);
}

void CControllerModbus::ReadDeviceIdentification(std::span<uint8_t> destination) {
  int result;
  {
    QUENVAR_WITH_MASTER(master);
    result = master->ReadDeviceIdentification(slaveId, 0, destination);
  }
  Check(result);
}

void CControllerModbus::ReadRegisters(uint32_t reference, int32_t dataType, PARAMVALUE* records,
                                      int count) {
  // A zero or negative count reads nothing.
  if (count <= 0) return;
  const int ref = static_cast<int>(reference);
  int result = MbusResult::Success;
  // Device texts read one fixed block of registers into CDeviceTexts, whatever the count, and
  // leave records untouched.
  if (dataType == DataType::DeviceText) {
    uint16_t registers[CDeviceTexts::kRegisterCount] = {};
    {
      QUENVAR_WITH_MASTER(master);
      result = master->ReadHoldingRegisters(slaveId, ref, registers);
    }
    Check(result);
    CDeviceTexts::Store(reference, CDeviceTexts::FromRegisters(registers));
    return;
  }
  const PayloadKind kind = PayloadKindOf(dataType);
  // Types with no payload are not read at all.
  if (kind == PayloadKind::None) return;
  const std::size_t n = static_cast<std::size_t>(count);
  // Each record takes one value of the payload's width: one register for 16-bit kinds, one float
  // or one long otherwise.
  if (kind == PayloadKind::Int16 || kind == PayloadKind::UInt16) {
    std::vector<uint16_t> values(n);
    {
      QUENVAR_WITH_MASTER(master);
      result = master->ReadHoldingRegisters(slaveId, ref, values);
    }
    Check(result);
    for (std::size_t i = 0; i < n; ++i) records[i].FromRegisters(&values[i], 1);
  } else if (kind == PayloadKind::Float) {
    std::vector<float> values(n);
    {
      QUENVAR_WITH_MASTER(master);
      result = master->ReadHoldingFloats(slaveId, ref, values);
    }
    Check(result);
    for (std::size_t i = 0; i < n; ++i) {
      uint32_t bits;
      // memcpy keeps the float's bit pattern, so 1.0f is stored as 0x3F800000.
      std::memcpy(&bits, &values[i], sizeof bits);
      records[i].SetPayloadBits(bits);
    }
  } else {
    std::vector<int32_t> values(n);
    {
      QUENVAR_WITH_MASTER(master);
      result = master->ReadHoldingLongs(slaveId, ref, values);
    }
    Check(result);
    // Signed longs are stored as their bits, so -1 becomes 0xFFFFFFFF.
    for (std::size_t i = 0; i < n; ++i) records[i].SetPayloadBits(static_cast<uint32_t>(values[i]));
  }
}

PARAMVALUE CControllerModbus::ReadValue(uint32_t reference, int32_t dataType) {
  PARAMVALUE record;
  record.dataType = dataType;
  ReadRegisters(reference, dataType, &record, 1);
  return record;
}

void CControllerModbus::WriteValue(uint32_t reference, int32_t dataType, int32_t value) {
  const int ref = static_cast<int>(reference);
  const PayloadKind kind = PayloadKindOf(dataType);
  int result;
  // Coils are tested before the payload kind, and any non-zero value writes the coil on.
  if (dataType == DataType::Coil) {
    QUENVAR_WITH_MASTER(master);
    result = master->WriteCoil(slaveId, ref, value != 0);
  } else if (kind == PayloadKind::Int16 || kind == PayloadKind::UInt16) {
    // Keeps only the low 16 bits, so 70000 is written as 4464.
    const uint16_t reg = static_cast<uint16_t>(value);
    QUENVAR_WITH_MASTER(master);
    result = master->WriteRegisters(slaveId, ref, std::span<const uint16_t>(&reg, 1));
  } else if (kind == PayloadKind::Int32 || kind == PayloadKind::UInt32) {
    QUENVAR_WITH_MASTER(master);
    result = master->WriteLongs(slaveId, ref, std::span<const int32_t>(&value, 1));
  } else {
    // Float and other kinds cannot be written through this path: the user gets a message and no
    // exception is thrown.
    prompter_.Show(Strings::Get(StringId::DataTypeNotSupported, language_),
                   Strings::Get(StringId::ModbusError, language_), PromptIcon::Error);
    return;
  }
  Check(result);
}

void CControllerModbus::WriteRawValue(uint32_t reference, int32_t dataType, uint32_t bits) {
  const int ref = static_cast<int>(reference);
  int result;
  // Unlike WriteValue, an unsupported kind reaches Check as IllegalArgument and is thrown.
  switch (PayloadKindOf(dataType)) {
    case PayloadKind::Int16:
    case PayloadKind::UInt16: {
      const uint16_t reg = static_cast<uint16_t>(bits);
      QUENVAR_WITH_MASTER(master);
      result = master->WriteRegisters(slaveId, ref, std::span<const uint16_t>(&reg, 1));
      break;
    }
    case PayloadKind::Int32:
    case PayloadKind::UInt32: {
      const int32_t value = static_cast<int32_t>(bits);
      QUENVAR_WITH_MASTER(master);
      result = master->WriteLongs(slaveId, ref, std::span<const int32_t>(&value, 1));
      break;
    }
    case PayloadKind::Float: {
      float value;
      // The bits are reinterpreted as a float, so 0x3F800000 is written as 1.0.
      std::memcpy(&value, &bits, sizeof value);
      QUENVAR_WITH_MASTER(master);
      result = master->WriteFloats(slaveId, ref, std::span<const float>(&value, 1));
      break;
    }
    default:
      result = MbusResult::IllegalArgument;
      break;
  }
  Check(result);
}

PARAMVALUE CControllerModbus::ReadParameter(uint32_t id) {
  const CParameterDescription d = catalogue_.GetParameter(id);
  // Access is checked against the catalogue before any bus traffic; a read refusal throws
  // IllegalDataValue.
  if (!AccessType::AllowsRead(d.accessType))
    throw CModbusException(MbusResult::IllegalDataValue,
                           MbusMasterFunctions::GetErrorText(MbusResult::IllegalDataValue));
  return ReadValue(d.modbusAddress, d.dataType);
}

void CControllerModbus::WriteParameter(const CParameterValue& value) {
  const CParameterDescription d = catalogue_.GetParameter(value.id);
  if (!AccessType::AllowsWrite(d.accessType))
    throw CModbusException(MbusResult::IoError, Strings::Get(StringId::NoWriteAccess, language_));
  PARAMVALUE typed = value.value;
  // The catalogue's data type replaces the value's own, so both the bits taken and the write
  // follow the catalogue.
  typed.dataType = d.dataType;
  WriteRawValue(d.modbusAddress, d.dataType, typed.GetPayloadBits());
}

#undef QUENVAR_WITH_MASTER

}  // namespace quenvar
