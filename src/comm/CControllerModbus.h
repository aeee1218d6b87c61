#pragma once

#include "comm/CJobQueue.h"
#include "comm/CModbusException.h"
#include "params/CParameterValue.h"
#include "params/PARAMVALUE.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace quenvar {

class CParameterManager;
class MbusMasterFunctions;
class Prompter;
class UiPost;

// Owns the connection to the filter: the settings, the Modbus master, the communication
// worker thread with its three job queues, and the typed register operations that jobs use.
// Register operations throw CModbusException; failures of the input/output class and reply
// time-outs also end the connection.
//
// Each connection is a link: a master with its own exchange lock. Every use of the master
// happens under that lock, whichever thread calls. An operation holds its link while it runs,
// so a job never uses a deleted master, and a slow exchange of an ended connection never
// holds up the next connection (a serial port is freed before it is opened again).
class CControllerModbus {
 public:
  enum State : int32_t { StateDisconnected = 0, StateConnected = 1, StateFailed = 2, StateFlushing = 3 };
  static constexpr int32_t kProtocolTcp = 0;
  static constexpr int32_t kProtocolRtu = 1;
  static constexpr std::size_t kParameterQueueCapacity = 400;
  static constexpr std::size_t kMeasurementQueueCapacity = 100;
  static constexpr std::size_t kPriorityQueueCapacity = 50;
  static constexpr int kRetryCount = 10;
  static constexpr int kTimeoutMs = 1000;
  static constexpr int kJobDoneWaitMs = 1000;
  static constexpr int kStopWaitMs = 5000;
  // Input register read after opening a serial port, to see that a filter answers.
  static constexpr int kConnectionCheckReference = 10;

  // Makes the master for a protocol (tests plug in their own; the default makes the real
  // TCP or RTU master).
  using MasterFactory = std::function<std::unique_ptr<MbusMasterFunctions>(int32_t protocol)>;

  CControllerModbus(const CParameterManager& catalogue, UiPost& ui, Prompter& prompter);
  virtual ~CControllerModbus();
  CControllerModbus(const CControllerModbus&) = delete;
  CControllerModbus& operator=(const CControllerModbus&) = delete;

  void SetLanguage(int32_t language) { language_ = language; }
  int32_t Language() const { return language_; }
  void SetMasterFactory(MasterFactory factory) { masterFactory_ = std::move(factory); }
  const CParameterManager& Catalogue() const { return catalogue_; }
  UiPost& Ui() { return ui_; }
  Prompter& GetPrompter() { return prompter_; }

  // Connection settings (user-interface thread).
  void SetSerial(const std::string& port, int32_t bitRate, int16_t dataBits, int16_t stopBits,
                 const std::string& parity);
  void SetHost(const std::string& host);
  void SetComPort(const std::string& port) { comPort = port; }
  void SetSlaveId(int32_t id) { slaveId = id; }
  void SetModem(int32_t value) { modem = value; }

  bool Connect();
  void Disconnect();
  bool IsConnected() const { return state_.load() == StateConnected; }
  int32_t GetState() const { return state_.load(); }

  void StartWorker();
  void StopWorker();

  // Queues: false when not connected or full; the job then stays with the caller.
  bool AddParameterJob(std::unique_ptr<CJobAbstract>& job);
  bool AddMeasurementJob(std::unique_ptr<CJobAbstract>& job);
  bool AddPriorityJob(std::unique_ptr<CJobAbstract>& job);
  void ClearParameterQueue() { parameterQueue_.Clear(); }
  void ClearMeasurementQueue() { measurementQueue_.Clear(); }
  bool IsParameterQueueEmpty() const { return parameterQueue_.IsEmpty(); }
  bool IsPriorityQueueEmpty() const { return priorityQueue_.IsEmpty(); }
  bool IsMeasurementQueueEmpty() const { return measurementQueue_.IsEmpty(); }

  // Register operations (any thread; they throw CModbusException).
  virtual void ReadFileRecord(int fileNumber, int recordNumber, int recordLength,
                              std::span<uint8_t> destination);
  void ReadDeviceIdentification(std::span<uint8_t> destination);
  void ReadRegisters(uint32_t reference, int32_t dataType, PARAMVALUE* records, int count);
  PARAMVALUE ReadValue(uint32_t reference, int32_t dataType);
  void WriteValue(uint32_t reference, int32_t dataType, int32_t value);
  void WriteRawValue(uint32_t reference, int32_t dataType, uint32_t bits);
  PARAMVALUE ReadParameter(uint32_t id);
  void WriteParameter(const CParameterValue& value);

  // Connection settings as they stand (for saving them).
  std::string comPort;
  int32_t baudRate = 0;
  int16_t dataBits = 0;
  int16_t stopBits = 0;
  std::string parity;
  std::string host;
  int32_t modem = 0;
  int32_t protocol = kProtocolTcp;
  int32_t slaveId = 1;

 private:
  void WorkerLoop();
  void Wake();
  bool AddJob(CJobQueue& queue, std::unique_ptr<CJobAbstract>& job);
  void PostState(int32_t state);
  struct Link {
    std::mutex exchange;
    std::unique_ptr<MbusMasterFunctions> master;
  };
  std::shared_ptr<Link> CurrentLink();
  // Applies the failure rule to a master result code.
  void Check(int result);
  [[noreturn]] void ThrowNotConnected();
  std::unique_ptr<MbusMasterFunctions> MakeMaster(int32_t protocol);

  const CParameterManager& catalogue_;
  UiPost& ui_;
  Prompter& prompter_;
  int32_t language_ = 9;
  MasterFactory masterFactory_;

  CJobQueue parameterQueue_{kParameterQueueCapacity};
  CJobQueue measurementQueue_{kMeasurementQueueCapacity};
  CJobQueue priorityQueue_{kPriorityQueueCapacity};
  std::atomic<int32_t> state_{StateDisconnected};
  std::atomic<bool> running_{false};

  std::mutex linkMutex_;           // guards the two pointers below
  std::shared_ptr<Link> link_;     // the current connection's
  std::weak_ptr<Link> endedLink_;  // an ended connection's, while an operation still holds it

  std::thread worker_;
  std::thread::id workerId_;
  std::mutex signalMutex_;
  std::condition_variable signal_;
  bool wakeRequested_ = false;
  bool jobDone_ = false;
  bool workerStopped_ = false;
};

}  // namespace quenvar
