#pragma once

#include "platform/Prompter.h"

#include <deque>
#include <mutex>
#include <vector>

namespace quenvar {

// A Prompter for tests: records every box and answers from a script (then with the first
// button: Ok or Yes).
class ScriptedPrompter : public Prompter {
 public:
  struct Call {
    std::string text;
    std::string caption;
    PromptIcon icon;
    PromptButtons buttons;
  };

  PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                    PromptButtons buttons) override;
  void Answer(PromptAnswer answer);
  std::vector<Call> Calls() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::deque<PromptAnswer> answers_;
};

}  // namespace quenvar
