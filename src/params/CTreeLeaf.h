/*
 * Wraps one CParameterDescription as a leaf of the folder tree and holds it by value. The pointers
 * returned by FindByName, FindById and the Collect methods therefore point into the leaf itself.
 * Because folders own leaves through unique_ptr, the leaf never moves while the tree lives.
 */
#pragma once

#include "params/CParameterDescription.h"
#include "params/CTreeItem.h"

namespace quenvar {

// A parameter in the folder tree. It owns its description; pointers to it stay valid as long
// as the tree.
class CTreeLeaf : public CTreeItem {
 public:
  // The description is taken by value and moved in, so the caller can hand over a temporary
  // without a second copy.
  explicit CTreeLeaf(CParameterDescription description) : description_(std::move(description)) {}

  const CParameterDescription& Description() const { return description_; }

  const CTreeItem* FindItem(std::string_view name) const override;
  const CParameterDescription* FindByName(std::string_view name) const override;
  const CParameterDescription* FindById(uint32_t id) const override;
  void CollectDescriptions(std::vector<const CParameterDescription*>& list) const override;
  void CollectIds(std::vector<uint32_t>& ids) const override;
  void CollectNames(std::vector<std::string>& names, bool withId) const override;
  void CollectOwnDescriptions(std::vector<const CParameterDescription*>& list) const override;
  const std::string& GetName() const override { return description_.name; }
  TreeControl::Handle InsertInto(TreeControl& tree, TreeControl::Handle parent,
                                 TreeControl::Handle preceding) const override;
  bool IsLeaf() const override { return true; }

 private:
  // The only state of a leaf; its address is the one every lookup hands out.
  CParameterDescription description_;
};

}  // namespace quenvar
