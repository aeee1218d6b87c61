#pragma once

namespace quenvar {

class CControllerModbus;

// One exchange with the filter, created on the user-interface thread, queued, executed once
// on the communication worker and then deleted there.
class CJobAbstract {
 public:
  virtual ~CJobAbstract() = default;
  virtual void Execute(CControllerModbus& controller) { (void)controller; }
};

}  // namespace quenvar
