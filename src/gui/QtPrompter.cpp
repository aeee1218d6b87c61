/*
 * Shows message boxes on the thread that owns the prompter and marshals calls from other threads.
 * A call on the owning thread opens the box directly. A call from elsewhere queues a lambda to the
 * owner and blocks on the condition variable. It wakes when the lambda records the answer or when
 * Shutdown sets closed_. The shared PendingBox carries the answer, so the queued lambda may
 * outlive a caller that Shutdown has released.
 */
#include "gui/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <memory>

namespace quenvar {
namespace {

struct PendingBox {
  bool done = false;
  PromptAnswer answer = PromptAnswer::Ok;
};

}  // namespace

// OkCancel gives Cancel, YesNo gives No, and Ok gives Ok.
PromptAnswer QtPrompter::Refusal(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::OkCancel:
      return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
      return PromptAnswer::No;
    case PromptButtons::Ok:
      break;
  }
  return PromptAnswer::Ok;
}

PromptAnswer QtPrompter::Show(const std::string& text, const std::string& caption, PromptIcon icon,
                              PromptButtons buttons) {
  if (QThread::currentThread() == thread()) return ShowNow(text, caption, icon, buttons);

  auto pending = std::make_shared<PendingBox>();
  {
    std::lock_guard lock(mutex_);
    // After Shutdown, nothing is queued at all.
    if (closed_) return Refusal(buttons);
  }
  QMetaObject::invokeMethod(
      this,
      [this, pending, text, caption, icon, buttons] {
        // closed_ is checked again on the owning thread, because Shutdown may have run while the
        // call waited in the queue.
        bool closed = false;
        {
          std::lock_guard lock(mutex_);
          closed = closed_;
        }
        const PromptAnswer answer = closed ? Refusal(buttons) : ShowNow(text, caption, icon, buttons);
        // answer and done are written under the mutex the caller waits on, so the wait predicate
        // sees both together.
        std::lock_guard lock(mutex_);
        pending->answer = answer;
        pending->done = true;
        answered_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups. Shutdown may release the caller while the box
  // is still open, and the caller then gets the refusal.
  answered_.wait(lock, [&] { return pending->done || closed_; });
  return pending->done ? pending->answer : Refusal(buttons);
}

void QtPrompter::Shutdown() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

PromptAnswer QtPrompter::ShowNow(const std::string& text, const std::string& caption,
                                 PromptIcon icon, PromptButtons buttons) {
  QMessageBox::Icon boxIcon = QMessageBox::Information;
  switch (icon) {
    case PromptIcon::Error: boxIcon = QMessageBox::Critical; break;
    case PromptIcon::Warning: boxIcon = QMessageBox::Warning; break;
    case PromptIcon::Question: boxIcon = QMessageBox::Question; break;
    case PromptIcon::Information: boxIcon = QMessageBox::Information; break;
  }
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  if (buttons == PromptButtons::OkCancel) shown = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == PromptButtons::YesNo) shown = QMessageBox::Yes | QMessageBox::No;
  // An empty caption shows the program's name, as message boxes without a title do.
  const QString title = caption.empty() ? QStringLiteral("Quenvar") : QString::fromStdString(caption);
  QMessageBox box(boxIcon, title, QString::fromStdString(text), shown, QApplication::activeWindow());
  // Any result other than Cancel, Yes or No maps to Ok.
  switch (box.exec()) {
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return PromptAnswer::Ok;
  }
}

}  // namespace quenvar
