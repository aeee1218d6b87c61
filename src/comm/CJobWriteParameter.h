#pragma once

#include "comm/CJobAbstract.h"
#include "params/CParameterValue.h"

namespace quenvar {

// Writes one parameter value to the filter.
class CJobWriteParameter : public CJobAbstract {
 public:
  explicit CJobWriteParameter(const CParameterValue& value) : value_(value) {}
  void Execute(CControllerModbus& controller) override;

 private:
  CParameterValue value_;
};

}  // namespace quenvar
