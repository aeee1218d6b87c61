#pragma once

#include "comm/CJobAbstract.h"

#include <functional>
#include <utility>

namespace quenvar {

// Marks a point in a queue: tells its creator when the worker reaches it (true) or when it is
// dropped unexecuted, as by a disconnect (false). The jobs queued before it have then ended.
class CJobNotify : public CJobAbstract {
 public:
  explicit CJobNotify(std::function<void(bool executed)> notify) : notify_(std::move(notify)) {}
  ~CJobNotify() override {
    if (notify_) notify_(false);
  }
  void Execute(CControllerModbus&) override {
    auto notify = std::move(notify_);
    notify_ = nullptr;
    if (notify) notify(true);
  }

 private:
  std::function<void(bool)> notify_;
};

}  // namespace quenvar
