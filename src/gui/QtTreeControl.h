#pragma once

#include "params/TreeControl.h"

#include <QIcon>

class QTreeWidget;

namespace quenvar {

// The catalogue's folder tree into a QTreeWidget. Image 0 is the folder, image 1 the
// selected (open) folder; handles are the items' addresses.
class QtTreeControl : public TreeControl {
 public:
  explicit QtTreeControl(QTreeWidget& tree);

  Handle InsertItem(Handle parent, Handle insertAfter, const std::string& text, int image,
                    int selectedImage, std::intptr_t data) override;

 private:
  QTreeWidget& tree_;
  QIcon icons_[2];
};

}  // namespace quenvar
