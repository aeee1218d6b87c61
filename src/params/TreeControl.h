#pragma once

#include <cstdint>
#include <string>

namespace quenvar {

// What the catalogue needs of a tree control to show its folders: the GUI's tree widget
// implements it.
class TreeControl {
 public:
  using Handle = std::uintptr_t;
  // Insert as the last child of the parent.
  static constexpr Handle kInsertAtEnd = ~Handle{0};
  // The invisible root of the control.
  static constexpr Handle kRoot = 0;

  virtual ~TreeControl() = default;
  virtual Handle InsertItem(Handle parent, Handle insertAfter, const std::string& text, int image,
                            int selectedImage, std::intptr_t data) = 0;
};

}  // namespace quenvar
