#pragma once

#include <string>
#include <utility>

namespace quenvar {

// A failed exchange with the filter: a master result code and the text to show.
class CModbusException {
 public:
  CModbusException(int code, std::string message) : code_(code), message_(std::move(message)) {}
  virtual ~CModbusException() = default;
  int Code() const { return code_; }
  const std::string& Message() const { return message_; }

 private:
  int code_;
  std::string message_;
};

}  // namespace quenvar
