/*
 * Sets up the main window: it puts the schematic view in the centre and restores the stored
 * placement. While that happens, adjusting_ is set so the restored size is not corrected. Every
 * later user resize is corrected through KeepAspect, and adjusting_ keeps the frame's own
 * corrective resize from being corrected again. Closing stores the placement through the base
 * class and then ends the application.
 */
#include "gui/CSchematicFrame.h"

#include "gui/CMorvelApp.h"
#include "gui/CViewSchematic.h"
#include "gui/WindowPlacement.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include <cmath>

namespace quenvar {

CSchematicFrame::CSchematicFrame(CMorvelApp& app) : CMainFrame(app, "CViewSchematic") {
  setCentralWidget(new CViewSchematic(app, this));
  adjusting_ = true;
  resize(1200, 706);
  WindowPlacement::Restore(app.GetProfile(), ViewClass(), *this);
  adjusting_ = false;
}

QSize CSchematicFrame::KeepAspect(QSize before, QSize after) {
  const bool widthChanged = after.width() != before.width();
  const bool heightChanged = after.height() != before.height();
  const auto heightFor = [](int width) { return static_cast<int>(std::lround(width / kAspectRatio)); };
  const auto widthFor = [](int height) { return static_cast<int>(std::lround(height * kAspectRatio)); };
  if (widthChanged && !heightChanged) return {after.width(), heightFor(after.width())};
  if (heightChanged && !widthChanged) return {widthFor(after.height()), after.height()};
  if (!widthChanged && !heightChanged) return after;
  // When both sides changed, for example to 1000 by 500: 1000 is at least 1.7 times 500, which is
  // 850, so the width is kept and the height becomes lround(1000 / 1.7), which is 588.
  if (after.width() >= kAspectRatio * after.height()) return {after.width(), heightFor(after.width())};
  return {widthFor(after.height()), after.height()};
}

void CSchematicFrame::resizeEvent(QResizeEvent* event) {
  CMainFrame::resizeEvent(event);
  // Maximised and full-screen sizes are left alone, and so is the first resize, whose old size is
  // invalid.
  if (adjusting_ || isMaximized() || isFullScreen() || !event->oldSize().isValid()) return;
  const QSize wanted = KeepAspect(event->oldSize(), event->size());
  if (wanted == event->size()) return;
  adjusting_ = true;
  resize(wanted);
  adjusting_ = false;
}

void CSchematicFrame::closeEvent(QCloseEvent* event) {
  CMainFrame::closeEvent(event);
  // The application is told only after the base class has stored this frame's placement.
  App().OnMainFrameClosing();
}

}  // namespace quenvar
