#pragma once

#include "platform/UiPost.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quenvar {

// Hands the worker's messages to the Qt main thread as queued calls. Messages still queued
// when the receiver is destroyed are dropped.
class QtUiPost : public UiPost {
 public:
  using Handler = std::function<void(uint32_t message, uintptr_t first, uintptr_t second)>;

  QtUiPost(QObject* receiver, Handler handler) : receiver_(receiver), handler_(std::move(handler)) {}

  void Post(uint32_t message, uintptr_t first, uintptr_t second) override;

 private:
  QPointer<QObject> receiver_;
  Handler handler_;
};

}  // namespace quenvar
