#pragma once

#include "platform/Prompter.h"

#include <mutex>
#include <ostream>

namespace quenvar {

// A Prompter for the terminal: writes "CAPTION: TEXT" (or "TEXT" without a caption) as one
// line and answers with the first button.
class StreamPrompter : public Prompter {
 public:
  explicit StreamPrompter(std::ostream& out) : out_(out) {}
  PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                    PromptButtons buttons) override;

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace quenvar
