/*
 * Implements the leaf end of every tree walk: each lookup compares against the leaf's single
 * description, and each collection appends it, so a folder's recursion stops here.
 */
#include "params/CTreeLeaf.h"

#include "platform/NumberFormat.h"

namespace quenvar {

const CTreeItem* CTreeLeaf::FindItem(std::string_view name) const {
  // FindItem compares names exactly, while FindByName below ignores case.
  return description_.name == name ? this : nullptr;
}

const CParameterDescription* CTreeLeaf::FindByName(std::string_view name) const {
  return EqualsIgnoringCase(description_.name, name) ? &description_ : nullptr;
}

const CParameterDescription* CTreeLeaf::FindById(uint32_t id) const {
  return description_.id == id ? &description_ : nullptr;
}

void CTreeLeaf::CollectDescriptions(std::vector<const CParameterDescription*>& list) const {
  list.push_back(&description_);
}

void CTreeLeaf::CollectIds(std::vector<uint32_t>& ids) const { ids.push_back(description_.id); }

void CTreeLeaf::CollectNames(std::vector<std::string>& names, bool withId) const {
  if (withId)
    names.push_back(FormatNumber("%3d %s", static_cast<int>(description_.id),
                                 description_.name.c_str()));
  else
    names.push_back(description_.name);
}

void CTreeLeaf::CollectOwnDescriptions(std::vector<const CParameterDescription*>& list) const {
  list.push_back(&description_);
}

TreeControl::Handle CTreeLeaf::InsertInto(TreeControl&, TreeControl::Handle,
                                          TreeControl::Handle preceding) const {
  // Leaves put nothing into the tree control. Returning `preceding` unchanged makes the parent
  // insert the next sibling after the same item as before.
  return preceding;
}

}  // namespace quenvar
