#pragma once

#include <cstdint>

namespace quenvar {

// Messages the communication worker posts to the user-interface thread.
namespace UiMessage {
// First parameter the document (Document*), second the update hint.
inline constexpr uint32_t DocumentUpdate = 0x8000;
// First parameter the connection state, second 0.
inline constexpr uint32_t ConnectionState = 0x8030;
}  // namespace UiMessage

// Hands a message to the user-interface thread without waiting for it to be handled.
class UiPost {
 public:
  virtual ~UiPost() = default;
  virtual void Post(uint32_t message, uintptr_t first, uintptr_t second) = 0;
};

}  // namespace quenvar
