#pragma once

#include <cstdint>

namespace quenvar {

// A window that shows a document and is told when it changes. Hints: a parameter id,
// 0 (redraw everything), or one of the documents' own codes.
class View {
 public:
  virtual ~View() = default;
  virtual void OnUpdate(uintptr_t hint) = 0;
};

}  // namespace quenvar
