#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "CatalogueFiles.h"
#include "EventLog.h"
#include "FactoryValues.h"
#include "MeasuredValues.h"
#include "TraceChannelSource.h"
#include "TraceRecorder.h"
#include "modbus/MbusSlaveDevice.h"
#include "params/CParameterManager.h"
#include "params/PARAMVALUE.h"

namespace quenvar::sim {

// The filter as its Modbus slave shows it. Every parameter of the catalogue lies at its
// register reference with its data type: measured values are live, the others hold what
// the factory put there or what was last written. Beside them: the connection-check input
// registers 10-11 (seconds since start, low half first), the trace recorder, the event log
// in files 1 and 20-31, the catalogue text in files 2-9 and the identification objects.
//
// Refusals: a register no parameter occupies reads as zero and takes writes without
// keeping them, unless `strict` is set, which answers it with exception 2. A write to a
// parameter that may not be written (read-only, constant, a device text), into the middle of
// a 32-bit value, or to the trace buffers is exception 2; an enumerated value outside its
// value texts, or a trace setting out of its range, is exception 3.
class FilterModel : public MbusSlaveDevice, public TraceChannelSource {
 public:
  struct Config {
    std::string cataloguePath;
    // The catalogue text served in files 2-9; empty: the served catalogue's.
    std::string deviceCataloguePath;
    // Identification; by default the served catalogue's "DeviceId" keys.
    std::optional<std::string> vendor;
    std::optional<std::string> product;
    std::optional<std::string> revision;
    bool strict = false;
    int unit = 1;
    int tracePauseMs = 300;
    int events = 400;
  };

  // Seconds since the start of the simulation.
  using Clock = std::function<double()>;

  static constexpr std::uint32_t kConnectionCheckRegister = 10;
  static constexpr std::size_t kMaxCatalogueBytes = 16u << 20;

  // Null, with `error` set, when a catalogue cannot be read. Without a clock the model runs
  // on the monotonic clock from now on.
  static std::unique_ptr<FilterModel> Create(const Config& config, std::string* error, Clock clock = {});

  FilterModel(const FilterModel&) = delete;
  FilterModel& operator=(const FilterModel&) = delete;

  std::uint8_t ReadHoldingRegisters(std::uint16_t address, std::span<std::uint16_t> values) override;
  std::uint8_t ReadInputRegisters(std::uint16_t address, std::span<std::uint16_t> values) override;
  std::uint8_t WriteRegisters(std::uint16_t address, std::span<const std::uint16_t> values) override;
  std::uint8_t WriteCoil(std::uint16_t address, bool on) override;
  std::uint8_t ReadFileRecord(std::uint16_t fileNumber, std::uint16_t recordNumber,
                              std::span<std::uint16_t> values) override;
  std::string IdentificationObject(int objectId) override;

  std::optional<std::int32_t> ChannelType(std::uint32_t id) const override;
  double Sample(std::uint32_t id, double t) const override;

  const CParameterManager& Catalogue() const { return catalogue_; }
  const MeasuredValues& Measured() const { return measured_; }
  const EventLog& Events() const { return events_; }
  const CatalogueFiles& CatalogueText() const { return catalogueFiles_; }
  // Catalogue entries that could not be placed in the registers.
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  struct Slot {
    const CParameterDescription* description = nullptr;
    PARAMVALUE stored;
  };
  // Up to ten registers of one parameter (a device text is the longest).
  struct SlotRegisters {
    std::uint16_t words[10] = {};
    int count = 0;
  };

  struct Identity {
    std::string vendor;
    std::string product;
    std::string revision;
  };

  FilterModel(const Config& config, Identity identity, const std::string& catalogueText, Clock clock);
  void PlaceParameters();
  double Now() const { return clock_(); }
  std::optional<double> SettingValue(std::uint32_t id) const;
  SlotRegisters RegistersOf(const Slot& slot, double now) const;
  std::uint8_t Unoccupied() const;
  std::uint8_t CheckParameterWrite(const Slot& slot, std::uint32_t first, std::span<const std::uint16_t> values,
                                   std::uint32_t reference) const;

  Clock clock_;
  std::int64_t startInstant_;
  bool strict_;
  CParameterManager catalogue_;
  // Before the parts below, which look settings up through them.
  std::vector<Slot> slots_;
  std::unordered_map<std::uint32_t, std::size_t> byId_;
  Identity identity_;
  FactoryValues factory_;
  MeasuredValues measured_;
  TraceRecorder trace_;
  EventLog events_;
  CatalogueFiles catalogueFiles_;
  // Slot index by holding register reference (1-65536), and by coil reference.
  std::vector<std::int32_t> registerOwner_;
  std::unordered_map<std::uint32_t, std::size_t> coilOwner_;
  std::vector<std::string> problems_;
};

}  // namespace quenvar::sim
