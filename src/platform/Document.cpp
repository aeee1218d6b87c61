#include "platform/Document.h"

#include <algorithm>

namespace quenvar {

void Document::AddView(View* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void Document::RemoveView(View* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void Document::UpdateAllViews(uintptr_t hint, View* sender) {
  // A view may close itself while handling the update: walk a copy.
  const std::vector<View*> views = views_;
  for (View* view : views)
    if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end())
      view->OnUpdate(hint);
}

}  // namespace quenvar
