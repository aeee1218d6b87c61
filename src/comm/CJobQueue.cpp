/*
 * Implements the bounded job queue: every change to the deque is made under the lock, and the
 * atomic count is refreshed after each so the lock-free hints follow it.
 */
#include "comm/CJobQueue.h"

namespace quenvar {

bool CJobQueue::Add(std::unique_ptr<CJobAbstract>& job) {
  if (!job) return false;
  std::lock_guard lock(lock_);
  // A full queue returns before the move, so the caller's pointer still holds the job.
  if (jobs_.size() >= capacity_) return false;
  jobs_.push_back(std::move(job));
  count_.store(jobs_.size());
  return true;
}

std::unique_ptr<CJobAbstract> CJobQueue::RemoveHead() {
  std::lock_guard lock(lock_);
  if (jobs_.empty()) return nullptr;
  std::unique_ptr<CJobAbstract> job = std::move(jobs_.front());
  jobs_.pop_front();
  count_.store(jobs_.size());
  return job;
}

void CJobQueue::Clear() {
  std::deque<std::unique_ptr<CJobAbstract>> removed;
  {
    std::lock_guard lock(lock_);
    removed.swap(jobs_);
    count_.store(0);
  }
  // Jobs are destroyed outside the lock: a job's destructor may do anything.
}

}  // namespace quenvar
