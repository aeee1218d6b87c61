/*
 * Serves the simulated filter over Modbus. Create reads the catalogue files and builds the model,
 * then PlaceParameters gives every catalogue description a slot, reachable by parameter id and by
 * its coil or register references. Reads turn a slot into registers at the current clock time,
 * with live values from the measurement model and the rest from the stored value. Writes are
 * checked across the whole request before any slot or trace setting changes. The trace recorder,
 * event log and catalogue files take the registers and file numbers kept for them.
 */
#include "FilterModel.h"

#include <algorithm>
#include <chrono>

#include "modbus/MbusExceptionCode.h"
#include "params/DataType.h"
#include "platform/CalendarTime.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"

namespace quenvar::sim {

namespace {

// The highest protocol address, 65535, is reference 65536. registerOwner_ has one more entry than
// that, so it is indexed by the reference itself and entry 0 is never set.
constexpr std::uint32_t kMaxReference = 65536;

// Empty when the lookup finds nothing or names a file that does not exist; Create treats empty as
// not found.
std::string Located(const std::string& path) {
  const std::string found = ProgramPaths::FindDataFile(path);
  return found.empty() || !FileExists(found) ? std::string() : found;
}

}  // namespace

// Every failure returns null and, when `error` is given, the reason. An empty device catalogue
// path reuses the served catalogue's file, and each identification text in the config replaces
// only its own DeviceId key.
std::unique_ptr<FilterModel> FilterModel::Create(const Config& config, std::string* error, Clock clock) {
  const auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return std::unique_ptr<FilterModel>();
  };
  const std::string cataloguePath = Located(config.cataloguePath);
  if (cataloguePath.empty()) return fail("catalogue not found: " + config.cataloguePath);
  const std::string devicePath =
      config.deviceCataloguePath.empty() ? cataloguePath : Located(config.deviceCataloguePath);
  if (devicePath.empty()) return fail("device catalogue not found: " + config.deviceCataloguePath);
  const std::optional<std::string> text = ReadWholeFile(devicePath, kMaxCatalogueBytes);
  if (!text) return fail("cannot read the device catalogue " + devicePath);

  const IniFile ini = IniFile::Load(cataloguePath);
  if (!ini.Error().empty()) return fail(ini.Error());
  Identity identity{config.vendor.value_or(ini.GetString("DeviceId", "VendorName", "")),
                    config.product.value_or(ini.GetString("DeviceId", "ProductCode", "")),
                    config.revision.value_or(ini.GetString("DeviceId", "Revision", ""))};
  if (!clock) {
    // The start is captured here, so Now() reads about 0 at creation.
    const auto start = std::chrono::steady_clock::now();
    clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  }
  std::unique_ptr<FilterModel> model(new FilterModel(config, std::move(identity), *text, std::move(clock)));
  // PlaceParameters walks the loaded catalogue tree, so it must follow Load.
  if (!model->catalogue_.Load(cataloguePath)) return fail("cannot read the catalogue " + cataloguePath);
  model->PlaceParameters();
  return model;
}

// Members are built in declaration order, so slots_ and byId_ exist, still empty, before measured_
// is given its lookup. Every setting lookup made here falls back to its default, which makes the
// event log's operating hours measured value 4 at time 0: 18342. A negative event count becomes 0.
FilterModel::FilterModel(const Config& config, Identity identity, const std::string& catalogueText, Clock clock)
    : clock_(std::move(clock)),
      startInstant_(CurrentInstant()),
      strict_(config.strict),
      identity_(std::move(identity)),
      factory_(identity_.product, config.unit),
      measured_([this](std::uint32_t id) { return SettingValue(id); }, startInstant_),
      trace_(*this, config.tracePauseMs),
      events_(std::max(config.events, 0), startInstant_,
              static_cast<std::int64_t>(measured_.Value(4, 0).value_or(0))),
      catalogueFiles_(catalogueText),
      registerOwner_(kMaxReference + 1, -1) {}

// A repeated id keeps its first description. A coil needs one free reference in 1-65536. A
// register value needs RegisterCountOf references, all in range, unowned and outside the trace
// recorder; otherwise it goes to problems_ and is not served. A type that is neither a coil nor
// has registers still gets a slot, reachable by id only.
void FilterModel::PlaceParameters() {
  std::vector<const CParameterDescription*> descriptions;
  if (catalogue_.Root()) catalogue_.Root()->CollectDescriptions(descriptions);
  slots_.reserve(descriptions.size());
  for (const CParameterDescription* description : descriptions) {
    const std::string name = "parameter " + std::to_string(description->id);
    if (byId_.count(description->id) != 0) {
      problems_.push_back(name + " appears more than once; the first is served");
      continue;
    }
    const std::uint32_t first = description->modbusAddress;
    if (description->dataType == DataType::Coil) {
      if (first < 1 || first > kMaxReference || coilOwner_.count(first) != 0) {
        problems_.push_back(name + ": coil " + std::to_string(first) + " is taken or out of range");
        continue;
      }
      coilOwner_[first] = slots_.size();
    } else {
      const int count = RegisterCountOf(description->dataType);
      if (count > 0) {
        // A two-register value at 65536 would end at 65537, which is past the last reference.
        if (first < 1 || first + static_cast<std::uint32_t>(count) - 1 > kMaxReference) {
          problems_.push_back(name + ": register " + std::to_string(first) + " is out of range");
          continue;
        }
        bool taken = false;
        // All references are checked before any is claimed, so a refused parameter leaves no
        // partial ownership.
        for (std::uint32_t r = first; r < first + static_cast<std::uint32_t>(count); ++r) {
          taken = taken || registerOwner_[r] >= 0 || TraceRecorder::Occupies(r);
        }
        if (taken) {
          problems_.push_back(name + ": register " + std::to_string(first) + " is taken; not served");
          continue;
        }
        for (std::uint32_t r = first; r < first + static_cast<std::uint32_t>(count); ++r) {
          registerOwner_[r] = static_cast<std::int32_t>(slots_.size());
        }
      }
    }
    Slot slot;
    slot.description = description;
    slot.stored.dataType = description->dataType;
    // Ids unknown to the factory values start at 0; SetDouble stores the number in the slot's data
    // type.
    slot.stored.SetDouble(factory_.Initial(description->id).value_or(0));
    byId_[description->id] = slots_.size();
    slots_.push_back(slot);
  }
}

// The stored value, not the live one. measured_ reads settings through this; it is nullopt for ids
// that were never placed.
std::optional<double> FilterModel::SettingValue(std::uint32_t id) const {
  const auto found = byId_.find(id);
  if (found == byId_.end()) return std::nullopt;
  return slots_[found->second].stored.GetDouble();
}

std::optional<std::int32_t> FilterModel::ChannelType(std::uint32_t id) const {
  const auto found = byId_.find(id);
  if (found == byId_.end()) return std::nullopt;
  return slots_[found->second].description->dataType;
}

// Prefers the measurement model's waveform or value, then the stored setting, then 0.
double FilterModel::Sample(std::uint32_t id, double t) const {
  if (const std::optional<double> sample = measured_.Sample(id, t)) return *sample;
  return SettingValue(id).value_or(0);
}

// A device text is the measured text, else the factory text, else empty. It is cut or zero-padded
// to 20 bytes and packed two per register, first byte high: "Off" gives 0x4F66, 0x6600 and eight
// zero registers. Other types start from the stored value and take a live measurement when there
// is one.
FilterModel::SlotRegisters FilterModel::RegistersOf(const Slot& slot, double now) const {
  SlotRegisters out;
  const CParameterDescription& description = *slot.description;
  if (description.dataType == DataType::DeviceText) {
    std::string text = measured_.Text(description.id, now).value_or(factory_.Text(description.id).value_or(""));
    text.resize(20, '\0');
    for (int i = 0; i < 10; ++i) {
      out.words[i] = static_cast<std::uint16_t>((static_cast<std::uint8_t>(text[2 * i]) << 8) |
                                                static_cast<std::uint8_t>(text[2 * i + 1]));
    }
    out.count = 10;
    return out;
  }
  PARAMVALUE value = slot.stored;
  if (description.accessType == AccessType::WriteOnly) {
    // Nothing to read back from a command.
    value.SetPayloadBits(0);
  } else if (const std::optional<double> measured = measured_.Value(description.id, now)) {
    value.SetDouble(*measured);
  }
  out.count = value.ToRegisters(out.words);
  return out;
}

// Without strict mode an unoccupied register is no error: reads give 0 and writes are dropped.
std::uint8_t FilterModel::Unoccupied() const {
  return strict_ ? MbusExceptionCode::IllegalDataAddress : MbusExceptionCode::None;
}

// References past 65536 count as unoccupied, and trace recorder registers are read one at a time.
// A read may start inside a value: a two-register value at 500, read from 501, yields its second
// register.
std::uint8_t FilterModel::ReadHoldingRegisters(std::uint16_t address, std::span<std::uint16_t> values) {
  const double now = Now();
  std::int32_t cachedSlot = -1;
  SlotRegisters cached;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t reference = address + 1u + static_cast<std::uint32_t>(i);
    values[i] = 0;
    if (TraceRecorder::Occupies(reference)) {
      trace_.Read(reference, values.subspan(i, 1), now);
      continue;
    }
    const std::int32_t owner = reference <= kMaxReference ? registerOwner_[reference] : -1;
    if (owner < 0) {
      if (const std::uint8_t code = Unoccupied()) return code;
      continue;
    }
    const Slot& slot = slots_[static_cast<std::size_t>(owner)];
    // A value is worked out once per request, so that its two halves belong together.
    if (owner != cachedSlot) {
      cached = RegistersOf(slot, now);
      cachedSlot = owner;
    }
    const std::uint32_t offset = reference - slot.description->modbusAddress;
    values[i] = offset < static_cast<std::uint32_t>(cached.count) ? cached.words[offset] : 0;
  }
  return MbusExceptionCode::None;
}

// Only references 10 and 11 hold data: the whole seconds since start, split in halves. After 70000
// s, register 10 holds 4464 and register 11 holds 1.
std::uint8_t FilterModel::ReadInputRegisters(std::uint16_t address, std::span<std::uint16_t> values) {
  const std::uint32_t heartbeat = static_cast<std::uint32_t>(Now());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t reference = address + 1u + static_cast<std::uint32_t>(i);
    if (reference == kConnectionCheckRegister) {
      values[i] = static_cast<std::uint16_t>(heartbeat);
    } else if (reference == kConnectionCheckRegister + 1) {
      values[i] = static_cast<std::uint16_t>(heartbeat >> 16);
    } else if (const std::uint8_t code = Unoccupied()) {
      return code;
    } else {
      values[i] = 0;
    }
  }
  return MbusExceptionCode::None;
}

// Gives exception 2 when access or data type forbids writing, or when the request does not cover
// the whole value. For example, a two-register value at 500 fails if written as 500 alone or
// starting at 501. An enumerated value is decoded from its registers and must index one of its
// value texts, else exception 3.
std::uint8_t FilterModel::CheckParameterWrite(const Slot& slot, std::uint32_t first,
                                              std::span<const std::uint16_t> values,
                                              std::uint32_t reference) const {
  const CParameterDescription& description = *slot.description;
  if (!AccessType::AllowsWrite(description.accessType) || !IsRegisterWritable(description.dataType)) {
    return MbusExceptionCode::IllegalDataAddress;
  }
  // A value is written whole or not at all.
  const std::uint32_t count = static_cast<std::uint32_t>(RegisterCountOf(description.dataType));
  const std::uint32_t last = first + static_cast<std::uint32_t>(values.size()) - 1;
  if (reference != description.modbusAddress || reference + count - 1 > last) {
    return MbusExceptionCode::IllegalDataAddress;
  }
  if (description.HasValueTexts()) {
    PARAMVALUE value;
    value.dataType = description.dataType;
    value.FromRegisters(&values[reference - first], static_cast<int>(count));
    const std::int64_t index = value.GetInt64();
    if (index < 0 || index >= description.GetNrOfValues()) return MbusExceptionCode::IllegalDataValue;
  }
  return MbusExceptionCode::None;
}

// The first pass walks the request parameter by parameter, refusing trace buffers and, in strict
// mode, unoccupied registers; the recorder then checks its settings. Only after both succeed does
// the second pass store values, and trace settings are written last, with the request's time.
std::uint8_t FilterModel::WriteRegisters(std::uint16_t address, std::span<const std::uint16_t> values) {
  const double now = Now();
  const std::uint32_t first = address + 1u;
  const std::uint32_t last = first + static_cast<std::uint32_t>(values.size()) - 1;
  // Everything is checked before anything changes.
  for (std::uint32_t reference = first; reference <= last;) {
    const bool traceSetting =
        reference >= TraceRecorder::kFirstSettingRegister && reference <= TraceRecorder::kLastSettingRegister;
    if (TraceRecorder::Occupies(reference) && !traceSetting) return MbusExceptionCode::IllegalDataAddress;
    const std::int32_t owner = reference <= kMaxReference ? registerOwner_[reference] : -1;
    if (owner < 0 || traceSetting) {
      if (!TraceRecorder::Occupies(reference)) {
        if (const std::uint8_t code = Unoccupied()) return code;
      }
      ++reference;
      continue;
    }
    const Slot& slot = slots_[static_cast<std::size_t>(owner)];
    if (const std::uint8_t code = CheckParameterWrite(slot, first, values, reference)) return code;
    reference += static_cast<std::uint32_t>(RegisterCountOf(slot.description->dataType));
  }
  // The overlap of the request with the trace setting registers; when there is none, traceFirst
  // exceeds traceLast and the recorder is left out.
  const std::uint32_t traceFirst = std::max(first, TraceRecorder::kFirstSettingRegister);
  const std::uint32_t traceLast = std::min(last, TraceRecorder::kLastSettingRegister);
  std::span<const std::uint16_t> traceValues;
  if (traceFirst <= traceLast) {
    traceValues = values.subspan(traceFirst - first, traceLast - traceFirst + 1);
    if (const std::uint8_t code = trace_.CheckWrite(traceFirst, traceValues)) return code;
  }

  for (std::uint32_t reference = first; reference <= last;) {
    const std::int32_t owner = reference <= kMaxReference ? registerOwner_[reference] : -1;
    if (owner < 0 || TraceRecorder::Occupies(reference)) {
      ++reference;
      continue;
    }
    Slot& slot = slots_[static_cast<std::size_t>(owner)];
    const int count = RegisterCountOf(slot.description->dataType);
    // Commands act and are gone; they keep no value.
    if (slot.description->accessType != AccessType::WriteOnly) {
      slot.stored.FromRegisters(&values[reference - first], count);
    }
    reference += static_cast<std::uint32_t>(count);
  }
  if (!traceValues.empty()) trace_.Write(traceFirst, traceValues, now);
  return MbusExceptionCode::None;
}

// Switching off a writable coil is accepted and changes nothing; an unknown coil follows the
// strict rule.
std::uint8_t FilterModel::WriteCoil(std::uint16_t address, bool on) {
  const auto found = coilOwner_.find(address + 1u);
  if (found == coilOwner_.end()) return Unoccupied();
  const CParameterDescription& description = *slots_[found->second].description;
  if (!AccessType::AllowsWrite(description.accessType)) return MbusExceptionCode::IllegalDataAddress;
  // The filter's coils are there for the trace recorder: switching one on fires it.
  if (on) trace_.ForceTrigger(Now());
  return MbusExceptionCode::None;
}

// Event log file numbers are tried before catalogue files; any other number is exception 2.
std::uint8_t FilterModel::ReadFileRecord(std::uint16_t fileNumber, std::uint16_t recordNumber,
                                         std::span<std::uint16_t> values) {
  if (EventLog::HasFile(fileNumber)) {
    events_.Read(fileNumber, recordNumber, values);
  } else if (CatalogueFiles::HasFile(fileNumber)) {
    catalogueFiles_.Read(fileNumber, recordNumber, values);
  } else {
    return MbusExceptionCode::IllegalDataAddress;
  }
  return MbusExceptionCode::None;
}

// Objects 0, 1 and 2 give vendor, product code and revision; any other id gives an empty string.
std::string FilterModel::IdentificationObject(int objectId) {
  switch (objectId) {
    case 0:
      return identity_.vendor;
    case 1:
      return identity_.product;
    case 2:
      return identity_.revision;
    default:
      return {};
  }
}

}  // namespace quenvar::sim
