/*
 * Saves a window's position and size as x, y, cx and cy in a profile section, and restores them
 * from it.
 */
#include "gui/WindowPlacement.h"

#include "platform/Profile.h"

#include <QWidget>

#include <algorithm>
#include <string>

namespace quenvar {

void WindowPlacement::Store(Profile& profile, const std::string& section, const QWidget& window) {
  // A minimised window stores nothing, so the last saved placement stays.
  if (window.isMinimized()) return;
  // A maximised window keeps the rectangle it returns to.
  const QRect normal = window.isMaximized() || window.isFullScreen() ? window.normalGeometry()
                                                                     : window.geometry();
  // For a maximised or full-screen window, both corner and size come from the normal geometry, so
  // restoring gives the window's unmaximised placement.
  const QPoint corner = window.isMaximized() || window.isFullScreen() ? normal.topLeft() : window.pos();
  profile.WriteStrings(section, {{"x", std::to_string(corner.x())},
                                 {"y", std::to_string(corner.y())},
                                 {"cx", std::to_string(normal.width())},
                                 {"cy", std::to_string(normal.height())}});
}

bool WindowPlacement::Restore(const Profile& profile, const std::string& section, QWidget& window) {
  const int x = profile.GetInt(section, "x", 0);
  const int y = profile.GetInt(section, "y", 0);
  const int cx = profile.GetInt(section, "cx", 0);
  const int cy = profile.GetInt(section, "cy", 0);
  // A missing or zero size means nothing was stored; returning false leaves the window's placement
  // unchanged.
  if (cx == 0 || cy == 0) return false;
  // Negative coordinates are clamped, so a stored x of -8 restores at 0.
  window.move(std::max(x, 0), std::max(y, 0));
  window.resize(cx, cy);
  return true;
}

}  // namespace quenvar
