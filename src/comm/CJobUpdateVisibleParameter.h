#pragma once

#include "comm/CJobAbstract.h"
#include "params/CParameterValue.h"

namespace quenvar {

class CDocParameters;

// Reads one parameter into the parameters document and tells its views.
class CJobUpdateVisibleParameter : public CJobAbstract {
 public:
  CJobUpdateVisibleParameter(CDocParameters& document, uint32_t id, const CParameterValue& value)
      : document_(document), id_(id), value_(value) {}
  void Execute(CControllerModbus& controller) override;
  uint32_t Id() const { return id_; }

 private:
  CDocParameters& document_;
  uint32_t id_;
  CParameterValue value_;  // kept as handed over; the read takes the catalogue's type
};

}  // namespace quenvar
