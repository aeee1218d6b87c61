/*
 * Copies the handler into a queued lambda that runs on the receiver's thread; once the receiver
 * has been destroyed, nothing is queued.
 */
#include "gui/QtUiPost.h"

#include <QMetaObject>

namespace quenvar {

void QtUiPost::Post(uint32_t message, uintptr_t first, uintptr_t second) {
  QObject* receiver = receiver_.data();
  if (!receiver) return;
  Handler handler = handler_;
  QMetaObject::invokeMethod(
      receiver, [handler, message, first, second] { handler(message, first, second); },
      Qt::QueuedConnection);
}

}  // namespace quenvar
