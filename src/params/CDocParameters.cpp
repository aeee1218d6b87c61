/*
 * Keeps parameter values keyed by id. OnNewDocument fills them from the catalogue and SetValue
 * updates them. Beside these it keeps a reference-counted set of visible ids, each with a snapshot
 * of its value taken when it became visible. RequestVisibleUpdate turns each snapshot into a job
 * for the controller. values_ and knownIds_ are used under valuesMutex_; visibleCount_,
 * visibleValues_ and ids_ are used without it.
 */
#include "params/CDocParameters.h"

#include "comm/CControllerModbus.h"
#include "comm/CJobUpdateVisibleParameter.h"
#include "params/CParameterManager.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

namespace quenvar {

CDocParameters::CDocParameters(const CParameterManager& catalogue, CControllerModbus& controller)
    : catalogue_(catalogue), controller_(controller) {}

// A second add only raises the count. An id without a value is not made visible at all, so a later
// remove for it finds nothing and returns.
void CDocParameters::AddVisibleParameter(uint32_t id) {
  if (auto count = visibleCount_.find(id); count != visibleCount_.end()) {
    ++count->second;
    return;
  }
  std::lock_guard lock(valuesMutex_);
  auto value = values_.find(id);
  if (value == values_.end()) return;
  visibleValues_[id] = value->second;
  visibleCount_[id] = 1;
}

void CDocParameters::RemoveVisibleParameter(uint32_t id) {
  auto count = visibleCount_.find(id);
  if (count == visibleCount_.end()) return;
  // The snapshot is dropped together with the last reference.
  if (--count->second == 0) {
    visibleCount_.erase(count);
    visibleValues_.erase(id);
  }
}

uint32_t CDocParameters::VisibleCount(uint32_t id) const {
  auto count = visibleCount_.find(id);
  return count == visibleCount_.end() ? 0 : count->second;
}

void CDocParameters::SetValue(uint32_t id, int32_t dataType, const uint8_t bits[4]) {
  CParameterValue value(id, dataType, bits);
  std::lock_guard lock(valuesMutex_);
  values_[id] = value;
  // knownIds_ separates values set here from the zero placeholders of OnNewDocument, which
  // HasValue counts as well.
  knownIds_.insert(id);
}

bool CDocParameters::IsValueKnown(uint32_t id) const {
  std::lock_guard lock(valuesMutex_);
  return knownIds_.count(id) != 0;
}

void CDocParameters::RequestVisibleUpdate() {
  for (const auto& [id, value] : visibleValues_) {
    // Each job carries the snapshot taken when the id became visible, not the current value in
    // values_.
    std::unique_ptr<CJobAbstract> job = std::make_unique<CJobUpdateVisibleParameter>(*this, id, value);
    controller_.AddParameterJob(job);  // a refused job is simply dropped
  }
}

CParameterValue CDocParameters::GetValue(uint32_t id) const {
  {
    std::lock_guard lock(valuesMutex_);
    auto value = values_.find(id);
    if (value != values_.end()) return value->second;
  }
  throw CParameterException(Strings::Get(StringId::ParameterNotFound, catalogue_.Language()) +
                            FormatNumber("%d", static_cast<int>(id)));
}

bool CDocParameters::HasValue(uint32_t id) const {
  std::lock_guard lock(valuesMutex_);
  return values_.count(id) != 0;
}

void CDocParameters::DeleteContents() {
  ids_.clear();
  std::lock_guard lock(valuesMutex_);
  values_.clear();
  knownIds_.clear();
}

bool CDocParameters::OnNewDocument() {
  DeleteContents();
  SetTitle(Strings::Get(StringId::DeviceParametersTitle, catalogue_.Language()));
  catalogue_.GetAllIds(ids_);
  // Built without the lock, so the worker waits only for the swap below.
  std::map<uint32_t, CParameterValue> fresh;
  for (uint32_t id : ids_) {
    const CParameterDescription* d = catalogue_.FindParameter(id);
    if (d) fresh[id] = CParameterValue(id, d->dataType);
  }
  std::lock_guard lock(valuesMutex_);
  values_ = std::move(fresh);
  knownIds_.clear();
  return true;
}

}  // namespace quenvar
