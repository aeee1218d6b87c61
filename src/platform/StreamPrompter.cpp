/*
 * Writes each prompt under a mutex, so prompts from several threads never share a line; std::endl
 * flushes it at once.
 */
#include "platform/StreamPrompter.h"

namespace quenvar {

PromptAnswer StreamPrompter::Show(const std::string& text, const std::string& caption, PromptIcon,
                                  PromptButtons buttons) {
  std::lock_guard lock(mutex_);
  if (!caption.empty()) out_ << caption << ": ";
  out_ << text << std::endl;
  return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

}  // namespace quenvar
