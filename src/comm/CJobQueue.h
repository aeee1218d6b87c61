#pragma once

#include "comm/CJobAbstract.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace quenvar {

// A bounded queue of jobs, locked for every change. It owns the jobs it holds.
class CJobQueue {
 public:
  explicit CJobQueue(std::size_t capacity) : capacity_(capacity) {}
  CJobQueue(const CJobQueue&) = delete;
  CJobQueue& operator=(const CJobQueue&) = delete;

  // Takes the job when the queue has room; otherwise leaves it with the caller.
  bool Add(std::unique_ptr<CJobAbstract>& job);
  // The oldest job, or null when the queue is empty.
  std::unique_ptr<CJobAbstract> RemoveHead();
  // Deletes every job held.
  void Clear();

  // Hints only: another thread may change the count right after.
  bool IsEmpty() const { return count_.load() == 0; }
  bool IsFull() const { return count_.load() >= capacity_; }
  std::size_t Count() const { return count_.load(); }
  std::size_t Capacity() const { return capacity_; }

 private:
  const std::size_t capacity_;
  mutable std::mutex lock_;
  std::deque<std::unique_ptr<CJobAbstract>> jobs_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace quenvar
