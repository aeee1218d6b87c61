/*
 * Implements the folder side of the tree walks. Each lookup asks the children in order and returns
 * the first hit, giving a depth-first search in which the earliest match in file order wins when
 * names or ids repeat. Collections append in that same order, and InsertInto mirrors the folder
 * structure into a tree control.
 */
#include "params/CTreeNode.h"

namespace quenvar {

const CTreeItem* CTreeNode::FindItem(std::string_view name) const {
  // A folder matches on either its display name or its section name, and it is checked before its
  // children. FindByName and FindById below never match a folder itself.
  if (sectionName_ == name || displayName_ == name) return this;
  for (const auto& child : children_)
    if (const CTreeItem* found = child->FindItem(name)) return found;
  return nullptr;
}

const CParameterDescription* CTreeNode::FindByName(std::string_view name) const {
  for (const auto& child : children_)
    if (const CParameterDescription* found = child->FindByName(name)) return found;
  return nullptr;
}

const CParameterDescription* CTreeNode::FindById(uint32_t id) const {
  for (const auto& child : children_)
    if (const CParameterDescription* found = child->FindById(id)) return found;
  return nullptr;
}

void CTreeNode::CollectDescriptions(std::vector<const CParameterDescription*>& list) const {
  for (const auto& child : children_) child->CollectDescriptions(list);
}

void CTreeNode::CollectIds(std::vector<uint32_t>& ids) const {
  for (const auto& child : children_) child->CollectIds(ids);
}

void CTreeNode::CollectNames(std::vector<std::string>& names, bool withId) const {
  for (const auto& child : children_) child->CollectNames(names, withId);
}

void CTreeNode::CollectOwnDescriptions(std::vector<const CParameterDescription*>& list) const {
  // Only direct leaves are collected; subfolders and their parameters are skipped.
  for (const auto& child : children_)
    if (child->IsLeaf()) child->CollectOwnDescriptions(list);
}

TreeControl::Handle CTreeNode::InsertInto(TreeControl& tree, TreeControl::Handle parent,
                                          TreeControl::Handle preceding) const {
  const TreeControl::Handle item = tree.InsertItem(parent, preceding, displayName_, 0, 1, 0);
  TreeControl::Handle after = TreeControl::kInsertAtEnd;
  // The children go under this folder's new item. Each child is placed after the handle the
  // previous child returned, starting at the end.
  for (const auto& child : children_) after = child->InsertInto(tree, item, after);
  // Returning this folder's item lets the caller place the next sibling after it.
  return item;
}

}  // namespace quenvar
