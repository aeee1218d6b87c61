#pragma once

#include "gui/ConnectionStateView.h"
#include "platform/View.h"

#include <QFrame>
#include <QTimer>

namespace quenvar {

class CMorvelApp;

// The overview of the parameters document in the main window: for now an empty picture area
// that keeps the shown values fresh while a connection exists.
class CViewSchematic : public QFrame, public View, public ConnectionStateView {
  Q_OBJECT
 public:
  static constexpr int kRefreshPeriodMs = 2000;

  CViewSchematic(CMorvelApp& app, QWidget* parent);
  ~CViewSchematic() override;

  void OnUpdate(uintptr_t hint) override;
  void OnConnectionState(int32_t state) override;
  bool IsRefreshing() const { return refresh_.isActive(); }

 private:
  void OnRefreshTimer();

  CMorvelApp& app_;
  QTimer refresh_;
};

}  // namespace quenvar
