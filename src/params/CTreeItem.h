#pragma once

#include "params/TreeControl.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class CParameterDescription;

// A folder or a parameter of the catalogue's folder tree.
class CTreeItem {
 public:
  virtual ~CTreeItem() = default;

  virtual const CTreeItem* FindItem(std::string_view name) const = 0;
  virtual const CParameterDescription* FindByName(std::string_view name) const = 0;
  virtual const CParameterDescription* FindById(uint32_t id) const = 0;
  virtual void CollectDescriptions(std::vector<const CParameterDescription*>& list) const = 0;
  virtual void CollectIds(std::vector<uint32_t>& ids) const = 0;
  // Names, or "%3d %s" of id and name when `withId` is set.
  virtual void CollectNames(std::vector<std::string>& names, bool withId) const = 0;
  virtual void CollectOwnDescriptions(std::vector<const CParameterDescription*>& list) const = 0;
  virtual const std::string& GetName() const = 0;
  virtual TreeControl::Handle InsertInto(TreeControl& tree, TreeControl::Handle parent,
                                         TreeControl::Handle preceding) const = 0;
  virtual bool IsLeaf() const = 0;
};

}  // namespace quenvar
