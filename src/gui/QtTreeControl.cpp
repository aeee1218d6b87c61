/*
 * Adapts the catalogue's tree-building calls to a QTreeWidget. Handles are item pointers cast to
 * integers, and each item keeps its data value in column 0 under Qt::UserRole. The image indices
 * choose between the style's closed and open folder icons, which are fetched once in the
 * constructor.
 */
#include "gui/QtTreeControl.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace quenvar {

QtTreeControl::QtTreeControl(QTreeWidget& tree) : tree_(tree) {
  icons_[0] = tree.style()->standardIcon(QStyle::SP_DirClosedIcon);
  icons_[1] = tree.style()->standardIcon(QStyle::SP_DirOpenIcon);
}

TreeControl::Handle QtTreeControl::InsertItem(Handle parent, Handle insertAfter,
                                              const std::string& text, int image,
                                              int selectedImage, std::intptr_t data) {
  auto* parentItem = reinterpret_cast<QTreeWidgetItem*>(parent);
  auto* after = reinterpret_cast<QTreeWidgetItem*>(insertAfter);
  QTreeWidgetItem* item = nullptr;
  // A zero or kInsertAtEnd anchor appends under the parent; a null parent handle puts the item at
  // the top level.
  if (insertAfter == kInsertAtEnd || insertAfter == 0) {
    item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(&tree_);
  } else {
    item = parentItem ? new QTreeWidgetItem(parentItem, after) : new QTreeWidgetItem(&tree_, after);
  }
  item->setText(0, QString::fromStdString(text));
  item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  QIcon icon;
  // Any index other than 1 gives the closed folder, so an out-of-range value such as 5 never reads
  // past the two icons.
  const auto pick = [this](int index) { return icons_[index == 1 ? 1 : 0]; };
  // Both pixmaps go into one icon, so the item shows the selected image while it is selected.
  icon.addPixmap(pick(image).pixmap(16, 16), QIcon::Normal);
  icon.addPixmap(pick(selectedImage).pixmap(16, 16), QIcon::Selected);
  item->setIcon(0, icon);
  return reinterpret_cast<Handle>(item);
}

}  // namespace quenvar
