/*
 * Declares a folder of the parameter tree that owns its children and keeps two names, one to show
 * and one for its section. Lookups and tree insertion visit the children in the order AddChild
 * received them.
 */
#pragma once

#include "params/CTreeItem.h"

#include <memory>
#include <string>
#include <vector>

namespace quenvar {

// A folder of the tree: subfolders first, then its own parameters, in file order.
class CTreeNode : public CTreeItem {
 public:
  // A lookup through FindItem accepts either name. Only the display name is shown and returned by
  // GetName.
  CTreeNode(std::string displayName, std::string sectionName)
      : displayName_(std::move(displayName)), sectionName_(std::move(sectionName)) {}

  // Takes ownership. The order of calls fixes the order of lookups, collections and tree
  // insertion.
  void AddChild(std::unique_ptr<CTreeItem> child) { children_.push_back(std::move(child)); }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  // The index must lie in 0..ChildCount()−1; it is not checked.
  const CTreeItem& Child(int index) const { return *children_[static_cast<std::size_t>(index)]; }
  const std::string& SectionName() const { return sectionName_; }

  const CTreeItem* FindItem(std::string_view name) const override;
  const CParameterDescription* FindByName(std::string_view name) const override;
  const CParameterDescription* FindById(uint32_t id) const override;
  void CollectDescriptions(std::vector<const CParameterDescription*>& list) const override;
  void CollectIds(std::vector<uint32_t>& ids) const override;
  void CollectNames(std::vector<std::string>& names, bool withId) const override;
  void CollectOwnDescriptions(std::vector<const CParameterDescription*>& list) const override;
  const std::string& GetName() const override { return displayName_; }
  TreeControl::Handle InsertInto(TreeControl& tree, TreeControl::Handle parent,
                                 TreeControl::Handle preceding) const override;
  bool IsLeaf() const override { return false; }

 private:
  std::string displayName_;
  std::string sectionName_;
  // Children are held through unique_ptr, so their addresses stay fixed when the vector grows.
  std::vector<std::unique_ptr<CTreeItem>> children_;
};

}  // namespace quenvar
