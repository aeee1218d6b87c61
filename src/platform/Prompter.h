#pragma once

#include <string>

namespace quenvar {

enum class PromptIcon { Error, Warning, Information, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Shows a message box and returns the user's answer. May be called from any thread; a caller
// off the user-interface thread waits until the box is closed.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                            PromptButtons buttons = PromptButtons::Ok) = 0;
};

}  // namespace quenvar
