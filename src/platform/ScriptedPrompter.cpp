/*
 * Records each Show call and returns the next answer queued by Answer, first in first out. Every
 * method takes the one mutex, so calls from several threads are serialised.
 */
#include "platform/ScriptedPrompter.h"

namespace quenvar {

PromptAnswer ScriptedPrompter::Show(const std::string& text, const std::string& caption,
                                    PromptIcon icon, PromptButtons buttons) {
  std::lock_guard lock(mutex_);
  calls_.push_back({text, caption, icon, buttons});
  if (!answers_.empty()) {
    const PromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

void ScriptedPrompter::Answer(PromptAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<ScriptedPrompter::Call> ScriptedPrompter::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void ScriptedPrompter::Clear() {
  std::lock_guard lock(mutex_);
  // Only the record is cleared; answers still queued stay for later calls.
  calls_.clear();
}

}  // namespace quenvar
