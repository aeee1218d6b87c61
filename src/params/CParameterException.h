#pragma once

#include <string>
#include <utility>

namespace quenvar {

// A failed catalogue lookup; thrown by value. The message is in the user's language.
class CParameterException {
 public:
  explicit CParameterException(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace quenvar
