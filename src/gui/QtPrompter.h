#pragma once

#include "platform/Prompter.h"

#include <QObject>

#include <condition_variable>
#include <mutex>

namespace quenvar {

// Message boxes on the Qt main thread. A caller on another thread waits until the box is
// closed, or until Shutdown(), so that stopping the worker never waits on a box nobody
// will show.
class QtPrompter : public QObject, public Prompter {
  Q_OBJECT
 public:
  QtPrompter() = default;

  PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                    PromptButtons buttons = PromptButtons::Ok) override;
  // Releases every waiting caller with the box's refusing answer; later calls return it at once.
  void Shutdown();
  // The answer a box gives when it is closed without a choice.
  static PromptAnswer Refusal(PromptButtons buttons);

 private:
  PromptAnswer ShowNow(const std::string& text, const std::string& caption, PromptIcon icon,
                       PromptButtons buttons);

  std::mutex mutex_;
  std::condition_variable answered_;
  bool closed_ = false;
};

}  // namespace quenvar
