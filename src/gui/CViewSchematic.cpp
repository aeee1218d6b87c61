/*
 * Keeps the schematic's parameter values fresh while a connection exists. The view registers with
 * the parameters document on construction and leaves it on destruction. A connected state requests
 * one visible update and, without a modem, starts the two-second timer. Each tick requests another
 * update only when the controller's parameter queue is empty. Any state from disconnected through
 * flushing stops the timer.
 */
#include "gui/CViewSchematic.h"

#include "gui/CMorvelApp.h"

namespace quenvar {

CViewSchematic::CViewSchematic(CMorvelApp& app, QWidget* parent) : QFrame(parent), app_(app) {
  setObjectName(QStringLiteral("overviewPicture"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  refresh_.setInterval(kRefreshPeriodMs);
  connect(&refresh_, &QTimer::timeout, this, &CViewSchematic::OnRefreshTimer);
  // DocParameters may be null here; the destructor makes the same check, so adding and removing
  // stay paired.
  if (CDocParameters* document = app_.DocParameters()) document->AddView(this);
}

CViewSchematic::~CViewSchematic() {
  if (CDocParameters* document = app_.DocParameters()) document->RemoveView(this);
}

void CViewSchematic::OnUpdate(uintptr_t) {}

void CViewSchematic::OnConnectionState(int32_t state) {
  if (state == CControllerModbus::StateConnected) {
    app_.DocParameters()->RequestVisibleUpdate();
    // Over a modem the periodic reads would cost too much.
    if (app_.Controller().modem == 0) refresh_.start();
  } else if (state >= CControllerModbus::StateDisconnected && state <= CControllerModbus::StateFlushing) {
    refresh_.stop();
  }
}

void CViewSchematic::OnRefreshTimer() {
  // A refresh still queued is never doubled.
  if (app_.Controller().IsParameterQueueEmpty()) app_.DocParameters()->RequestVisibleUpdate();
}

}  // namespace quenvar
