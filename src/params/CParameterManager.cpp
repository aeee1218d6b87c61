/*
 * Reads the parameter catalogue, an INI file, into a tree of folders and parameter leaves, and
 * answers lookups on that tree. Load picks the key names for the language, finds the file or the
 * default catalogue, and walks the sections recursively from Rootfolder. The walk is bounded by
 * cycle, depth, item and value-text limits. Each irregularity is added to problems_ as a message
 * in the user's language instead of stopping the load. Lookups go through root_ and yield nothing,
 * or throw CParameterException, when there is no tree or no match.
 */
#include "params/CParameterManager.h"

#include "params/CTreeLeaf.h"
#include "params/CTreeNode.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramPaths.h"
#include "platform/Strings.h"

#include <climits>
#include <cstdlib>
#include <unordered_set>

namespace quenvar {
namespace {

constexpr const char* kDefaultCatalogue = "Parameters.ini";

// The id a section name stands for: its leading decimal digits (0 without any).
uint32_t LeadingId(const std::string& section) {
  // Example: "215_Flow" gives 215. A long run of digits wraps modulo 2^32.
  uint32_t id = 0;
  for (char c : section) {
    if (c < '0' || c > '9') break;
    id = id * 10u + static_cast<uint32_t>(c - '0');
  }
  return id;
}

std::string LowerAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  // When realpath fails, the path is kept as given.
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

// State of one Load walk: the folders on the current path, used for cycle detection, and running
// totals that cap the whole catalogue. budgetExhausted makes the too-large message appear only
// once.
struct CParameterManager::LoadContext {
  const IniFile& ini;
  std::unordered_set<std::string> openFolders;  // sections on the current path, lower case
  std::size_t items = 0;
  std::size_t valueTexts = 0;
  bool budgetExhausted = false;
};

bool CParameterManager::Load(const std::string& path) {
  // Everything from an earlier load is dropped first, including problems_ and the transfer ids.
  root_.reset();
  transferIds_.clear();
  problems_.clear();
  const bool english = language_ == kLanguageEnglish;
  folderNameKey_ = english ? "FolderName_en" : "FolderName";
  parameterNameKey_ = english ? "ParameterName_en" : "ParameterName";
  valueTextStem_ = english ? "Text_en" : "Text";
  helpTextKey_ = english ? "HelpText_en" : "HelpText";

  // A missing file falls back to the default catalogue, with a note of the replacement.
  // cataloguePath_ is emptied only if neither file is found.
  std::string found = ProgramPaths::FindDataFile(path);
  if (found.empty()) {
    found = ProgramPaths::FindDataFile(kDefaultCatalogue);
    if (!found.empty())
      problems_.push_back(FormatNumber(Strings::Get(StringId::CatalogueReplaced, language_).c_str(),
                                       path.c_str(), AbsolutePath(found).c_str()));
  }
  if (found.empty()) {
    problems_.push_back(
        FormatNumber(Strings::Get(StringId::CatalogueNotFound, language_).c_str(), path.c_str()));
    cataloguePath_.clear();
  } else {
    cataloguePath_ = AbsolutePath(found);
  }
  // Without a path, a default-constructed IniFile is read, and the tree below is built from it all
  // the same.
  const IniFile ini = cataloguePath_.empty() ? IniFile() : IniFile::Load(cataloguePath_);
  if (!ini.Error().empty())
    problems_.push_back(FormatNumber(
        Strings::Get(StringId::CatalogueUnreadable, language_).c_str(), cataloguePath_.c_str()));
  LoadContext context{ini, {}, 0, 0, false};
  root_ = ReadSection(context, "Rootfolder", 0);
  // True only for a found and readable file, even when it is the replacement catalogue. problems_
  // may still hold notes from the tree walk.
  return !cataloguePath_.empty() && ini.Error().empty();
}

std::unique_ptr<CTreeItem> CParameterManager::ReadSection(LoadContext& context,
                                                          const std::string& section, int depth) {
  const IniFile& ini = context.ini;
  ++context.items;
  const int32_t subfolders = ini.GetInt(section, "NrOfSubfolders", 0);
  const int32_t parameters = ini.GetInt(section, "NrOfParameters", 0);
  // A section with neither count is not a folder with entries. With a folder name it becomes an
  // empty folder node; otherwise it becomes a parameter.
  if (subfolders == 0 && parameters == 0) {
    std::string displayName = ini.GetString(section, folderNameKey_, "");
    if (displayName.empty()) return ReadParameter(context, section);
    return std::make_unique<CTreeNode>(std::move(displayName), section);
  }

  auto folder = std::make_unique<CTreeNode>(ini.GetString(section, folderNameKey_, ""), section);
  // A folder that names itself, directly or through others, would never end: the repeated
  // entry stays an empty folder. Too deep a nesting would overflow the stack: same treatment.
  const std::string key = LowerAscii(section);
  if (context.openFolders.count(key)) {
    problems_.push_back(FormatNumber(
        Strings::Get(StringId::CatalogueFolderCycle, language_).c_str(), section.c_str()));
    return folder;
  }
  if (depth >= kMaxDepth) {
    problems_.push_back(FormatNumber(Strings::Get(StringId::CatalogueTooDeep, language_).c_str(),
                                     section.c_str(), kMaxDepth));
    return folder;
  }
  // The key stays on the path only while this folder's children are read and is erased below. A
  // folder listed at two different places is therefore read twice, not taken as a cycle.
  context.openFolders.insert(key);
  auto readChild = [&](const std::string& childSection) {
    // items counts every section read, leaves included. Once kMaxItems is reached, every further
    // child is skipped, and the message names only the first one skipped.
    if (context.items >= kMaxItems) {
      if (!context.budgetExhausted)
        problems_.push_back(FormatNumber(
            Strings::Get(StringId::CatalogueTooLarge, language_).c_str(), childSection.c_str()));
      context.budgetExhausted = true;
      return false;
    }
    folder->AddChild(ReadSection(context, childSection, depth + 1));
    return true;
  };
  for (int32_t i = 1; i <= subfolders; ++i)
    if (!readChild(ini.GetString(section, "Folder" + std::to_string(i), "-Error-"))) break;
  // Checking budgetExhausted here skips the parameters entirely when a subfolder already used up
  // the budget.
  for (int32_t j = 1; j <= parameters && !context.budgetExhausted; ++j) {
    const std::string childSection = ini.GetString(section, "Parameter" + std::to_string(j), "-Error-");
    const uint32_t id = LeadingId(childSection);
    // Ids from 200 up are recorded in catalogue order. This happens before the child is read, so
    // an id is recorded even when the budget then refuses its section.
    if (id >= 200) transferIds_.push_back(id);
    if (!readChild(childSection)) break;
  }
  context.openFolders.erase(key);
  return folder;
}

std::unique_ptr<CTreeItem> CParameterManager::ReadParameter(LoadContext& context,
                                                            const std::string& section) {
  const IniFile& ini = context.ini;
  CParameterDescription d;
  d.id = LeadingId(section);
  d.name = ini.GetString(section, parameterNameKey_, "-error-");
  d.unit = ini.GetString(section, "Unit", "");
  if (language_ == kLanguageGerman) {
    if (d.unit == "degree Celsius")
      d.unit = "Grad Celsius";
    else if (d.unit == "degree")
      d.unit = "Grad";
  }
  d.modbusAddress = static_cast<uint32_t>(ini.GetInt(section, "ModbusAddress", 1));
  d.dataType = ini.GetInt(section, "DataType", 0);
  d.precision = ini.GetInt(section, "Precision", 0);
  int32_t values = ini.GetInt(section, "NrOfValues", 0);
  // Example: with 10 texts left in the whole budget, a parameter announcing more keeps 10, or
  // kMaxValueTextsPerParameter if that is smaller, and the message gives both counts. A negative
  // count adds no texts.
  if (values > kMaxValueTextsPerParameter ||
      context.valueTexts + static_cast<std::size_t>(values > 0 ? values : 0) > kMaxValueTexts) {
    const int32_t kept = static_cast<int32_t>(std::min<std::size_t>(
        kMaxValueTextsPerParameter, kMaxValueTexts - context.valueTexts));
    problems_.push_back(FormatNumber(
        Strings::Get(StringId::CatalogueTooManyValues, language_).c_str(), section.c_str(),
        values, kept));
    values = kept;
  }
  for (int32_t k = 1; k <= values; ++k)
    d.valueTexts.push_back(ini.GetString(section, valueTextStem_ + std::to_string(k), "-NoValue-"));
  context.valueTexts += d.valueTexts.size();
  const std::string accessWord = ini.GetString(section, "AccessType", "ro");
  d.accessType = AccessType::FromWord(accessWord);
  if (d.accessType == AccessType::Unknown)
    problems_.push_back(FormatNumber(
        Strings::Get(StringId::CatalogueUnknownAccess, language_).c_str(), section.c_str(),
        accessWord.c_str()));
  d.helpText = ini.GetString(section, helpTextKey_, "No help available");
  // The catalogue carries no limits, so both bounds are zero.
  d.minimum = d.maximum = 0.0f;
  return std::make_unique<CTreeLeaf>(std::move(d));
}

void CParameterManager::ThrowNotFound(const std::string& what) const {
  // Always throws, which is why callers may dereference their pointer right after calling it.
  throw CParameterException(Strings::Get(StringId::ParameterNotFound, language_) + what);
}

const CParameterDescription* CParameterManager::FindParameter(uint32_t id) const {
  return root_ ? root_->FindById(id) : nullptr;
}

CParameterDescription CParameterManager::GetParameter(uint32_t id) const {
  const CParameterDescription* d = FindParameter(id);
  if (!d) ThrowNotFound(FormatNumber("%d", static_cast<int>(id)));
  return *d;
}

CParameterDescription CParameterManager::GetParameter(const std::string& name) const {
  const CParameterDescription* d = root_ ? root_->FindByName(name) : nullptr;
  if (!d) ThrowNotFound(name);
  return *d;
}

bool CParameterManager::HasParameter(uint32_t id) const { return FindParameter(id) != nullptr; }

int32_t CParameterManager::GetDataType(const std::string& name) const {
  return GetParameter(name).dataType;
}

uint32_t CParameterManager::GetId(const std::string& name) const { return GetParameter(name).id; }

// The reference points into the tree and stays valid only until the next Load replaces root_.
const std::string& CParameterManager::GetName(uint32_t id) const {
  const CParameterDescription* d = FindParameter(id);
  if (!d) ThrowNotFound(FormatNumber("%d", static_cast<int>(id)));
  return d->name;
}

void CParameterManager::GetFolderParameters(const std::string& folder,
                                            std::vector<const CParameterDescription*>& list) const {
  const CTreeItem* item = root_ ? root_->FindItem(folder) : nullptr;
  // A name that resolves to a leaf, or to nothing, leaves list unchanged.
  if (item && !item->IsLeaf()) item->CollectDescriptions(list);
}

void CParameterManager::GetFolderOwnParameters(
    const std::string& folder, std::vector<const CParameterDescription*>& list) const {
  const CTreeItem* item = root_ ? root_->FindItem(folder) : nullptr;
  if (item && !item->IsLeaf()) item->CollectOwnDescriptions(list);
}

void CParameterManager::GetAllIds(std::vector<uint32_t>& ids) const {
  if (root_) root_->CollectIds(ids);
}

void CParameterManager::GetMeasuredValueNames(std::vector<std::string>& names) const {
  const CTreeItem* item = root_ ? root_->FindItem("MeasuredValues") : nullptr;
  if (!item)
    throw CParameterException(Strings::Get(StringId::SectionNotFound, language_) +
                              "MeasuredValues");
  // names is cleared only once the folder is found; the throw above leaves it as it was.
  names.clear();
  item->CollectNames(names, true);
}

void CParameterManager::FillTree(TreeControl& tree, TreeControl::Handle parent) const {
  if (root_) root_->InsertInto(tree, parent, TreeControl::kInsertAtEnd);
}

// Scans the catalogue line by line for text, reading at most IniFile::kMaxFileBytes. i grows by 2
// per line, so a match on the third line returns 4. With limit 6, only the first three lines are
// searched. An unreadable file returns 0.
int CParameterManager::FileContains(const std::string& text, int limit) const {
  if (cataloguePath_.empty()) return 0;
  const auto bytes = ReadWholeFile(cataloguePath_, IniFile::kMaxFileBytes);
  if (!bytes) return 0;
  std::size_t start = 0;
  for (int i = 0; i < limit && start < bytes->size(); i += 2) {
    std::size_t end = bytes->find('\n', start);
    if (end == std::string::npos) end = bytes->size();
    if (std::string_view(*bytes).substr(start, end - start).find(text) != std::string_view::npos)
      return i;
    start = end + 1;
  }
  return 0;
}

}  // namespace quenvar
