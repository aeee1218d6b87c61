#pragma once

#include "gui/CMainFrame.h"

#include <QSize>

namespace quenvar {

// The overview frame, the application's main window. Its picture keeps the ratio
// width : height = 1.7 while the user resizes it; closing it ends the program.
class CSchematicFrame : public CMainFrame {
  Q_OBJECT
 public:
  static constexpr double kAspectRatio = 1.7;

  explicit CSchematicFrame(CMorvelApp& app);

  // The size that keeps the ratio after a resize from `before` to `after`: a change of the
  // width alone sets the height, of the height alone the width; when both changed the
  // height follows when the width is at least 1.7 times the height, else the width.
  static QSize KeepAspect(QSize before, QSize after);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool adjusting_ = false;
};

}  // namespace quenvar
