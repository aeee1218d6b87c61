#pragma once

#include "platform/UiPost.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace quenvar {

// A UiPost whose messages wait in a queue until the owner drains them: the user-interface
// loop of the command-line tool, and the tests.
class QueuedUiPost : public UiPost {
 public:
  struct Message {
    uint32_t message;
    uintptr_t first;
    uintptr_t second;
    bool operator==(const Message&) const = default;
  };

  void Post(uint32_t message, uintptr_t first, uintptr_t second) override;
  // Takes every message posted so far.
  std::vector<Message> Drain();
  // Waits up to `timeout` for the next message.
  std::optional<Message> Next(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Message> messages_;
};

}  // namespace quenvar
