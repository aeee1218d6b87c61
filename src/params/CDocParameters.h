#pragma once

#include "params/CParameterValue.h"
#include "platform/Document.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace quenvar {

class CControllerModbus;
class CParameterManager;

// The last known value of every catalogue parameter, and the set of parameters that some view
// shows, which it asks the controller to read again. Values are written by the communication
// worker and read by the user interface under one lock; the visible set belongs to the
// user-interface thread.
class CDocParameters : public Document {
 public:
  CDocParameters(const CParameterManager& catalogue, CControllerModbus& controller);

  virtual void AddVisibleParameter(uint32_t id);
  virtual void RemoveVisibleParameter(uint32_t id);
  virtual void SetValue(uint32_t id, int32_t dataType, const uint8_t bits[4]);
  virtual void RequestVisibleUpdate();

  // A copy of the value; throws CParameterException when the document has none for `id`.
  CParameterValue GetValue(uint32_t id) const;
  bool HasValue(uint32_t id) const;
  // True once a value was read from or sent to the filter since the document was made new.
  bool IsValueKnown(uint32_t id) const;

  // Fills the values anew with zeros of each parameter's type.
  bool OnNewDocument();
  void DeleteContents();
  // The document is never read from a file.
  bool OnOpenDocument(const std::string&) { return false; }

  const std::vector<uint32_t>& Ids() const { return ids_; }
  bool IsVisible(uint32_t id) const { return visibleCount_.count(id) != 0; }
  uint32_t VisibleCount(uint32_t id) const;

 private:
  const CParameterManager& catalogue_;
  CControllerModbus& controller_;
  mutable std::mutex valuesMutex_;
  std::map<uint32_t, CParameterValue> values_;
  std::set<uint32_t> knownIds_;
  std::vector<uint32_t> ids_;
  std::map<uint32_t, CParameterValue> visibleValues_;
  std::map<uint32_t, uint32_t> visibleCount_;
};

}  // namespace quenvar
