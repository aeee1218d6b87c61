#pragma once

#include "platform/View.h"

#include <string>
#include <vector>

namespace quenvar {

// The document side of the document/view pairs: a title and the views that show it.
// Used on the user-interface thread only.
class Document {
 public:
  virtual ~Document() = default;

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  void AddView(View* view);
  void RemoveView(View* view);
  const std::vector<View*>& Views() const { return views_; }
  // Tells every view except `sender` about a change.
  void UpdateAllViews(uintptr_t hint, View* sender = nullptr);

 private:
  std::string title_;
  std::vector<View*> views_;
};

}  // namespace quenvar
