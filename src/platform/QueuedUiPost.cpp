/*
 * Queues messages from any thread for one consumer, first in first out. Post appends under the
 * mutex and then wakes waiters; Drain takes everything without waiting.
 */
#include "platform/QueuedUiPost.h"

namespace quenvar {

void QueuedUiPost::Post(uint32_t message, uintptr_t first, uintptr_t second) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, first, second});
  }
  posted_.notify_all();
}

std::vector<QueuedUiPost::Message> QueuedUiPost::Drain() {
  std::lock_guard lock(mutex_);
  std::vector<Message> out(messages_.begin(), messages_.end());
  messages_.clear();
  return out;
}

std::optional<QueuedUiPost::Message> QueuedUiPost::Next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate also catches messages posted before the wait began, and it ignores spurious
  // wakeups.
  if (!posted_.wait_for(lock, timeout, [&] { return !messages_.empty(); })) return std::nullopt;
  Message m = messages_.front();
  messages_.pop_front();
  return m;
}

}  // namespace quenvar
