#pragma once

#include <string>

class QWidget;

namespace quenvar {

class Profile;

// A frame's rectangle in the profile section named after its view's class, keys "x", "y",
// "cx", "cy". The size is the window's own, without the window manager's decoration.
class WindowPlacement {
 public:
  // Stores the rectangle unless the window is minimised.
  static void Store(Profile& profile, const std::string& section, const QWidget& window);
  // Moves the window to the stored rectangle when both sizes are non-zero, keeping the
  // corner on screen coordinates of at least 0. Returns whether it did.
  static bool Restore(const Profile& profile, const std::string& section, QWidget& window);
};

}  // namespace quenvar
