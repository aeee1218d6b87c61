#pragma once

#include "params/CParameterDescription.h"
#include "params/CParameterException.h"
#include "params/CTreeItem.h"
#include "params/TreeControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenvar {

class IniFile;

// The parameter catalogue: the folder tree of parameter descriptions read from an INI file.
// Loaded once, then only read (from any thread).
class CParameterManager {
 public:
  // Bounds that keep a hostile or broken catalogue from exhausting memory or the stack.
  static constexpr int kMaxDepth = 64;
  static constexpr std::size_t kMaxItems = 200000;
  static constexpr std::size_t kMaxValueTexts = 1000000;
  static constexpr int32_t kMaxValueTextsPerParameter = 65536;

  CParameterManager() = default;
  CParameterManager(const CParameterManager&) = delete;
  CParameterManager& operator=(const CParameterManager&) = delete;

  // Language of names and texts: 9 English, any other value German.
  void SetLanguage(int32_t language) { language_ = language; }
  int32_t Language() const { return language_; }

  // Reads the catalogue from `path`, or from "Parameters.ini" when `path` names no file.
  // Returns false when neither exists; the tree then holds the single "-error-" entry that
  // an empty file gives. Problems found on the way are listed by Problems().
  bool Load(const std::string& path);

  const std::string& CataloguePath() const { return cataloguePath_; }
  // Everything Load had to repair or leave out, as messages in the catalogue's language.
  const std::vector<std::string>& Problems() const { return problems_; }

  CParameterDescription GetParameter(uint32_t id) const;
  CParameterDescription GetParameter(const std::string& name) const;
  bool HasParameter(uint32_t id) const;
  // Pointer into the tree (valid while the catalogue lives), or null.
  const CParameterDescription* FindParameter(uint32_t id) const;
  int32_t GetDataType(const std::string& name) const;
  uint32_t GetId(const std::string& name) const;
  const std::string& GetName(uint32_t id) const;

  void GetFolderParameters(const std::string& folder,
                           std::vector<const CParameterDescription*>& list) const;
  void GetFolderOwnParameters(const std::string& folder,
                              std::vector<const CParameterDescription*>& list) const;
  void GetAllIds(std::vector<uint32_t>& ids) const;
  void GetMeasuredValueNames(std::vector<std::string>& names) const;
  void FillTree(TreeControl& tree, TreeControl::Handle parent) const;
  // Index 2·n of the first of the catalogue file's first ⌈limit/2⌉ lines (n from 0) that
  // contains `text`, or 0 when none does. A match on the first line also gives 0.
  int FileContains(const std::string& text, int limit) const;

  // Ids of 200 and above named by folders, in reading order: what parameter sets may send.
  const std::vector<uint32_t>& TransferIds() const { return transferIds_; }
  // The root of the folder tree (null before Load).
  const CTreeItem* Root() const { return root_.get(); }

 private:
  struct LoadContext;
  std::unique_ptr<CTreeItem> ReadSection(LoadContext& context, const std::string& section,
                                         int depth);
  std::unique_ptr<CTreeItem> ReadParameter(LoadContext& context, const std::string& section);
  [[noreturn]] void ThrowNotFound(const std::string& what) const;

  std::unique_ptr<CTreeItem> root_;
  std::string cataloguePath_;
  std::string folderNameKey_ = "FolderName";
  std::string parameterNameKey_ = "ParameterName";
  std::string valueTextStem_ = "Text";
  std::string helpTextKey_ = "HelpText";
  std::vector<uint32_t> transferIds_;
  int32_t language_ = 9;
  std::vector<std::string> problems_;
};

}  // namespace quenvar
