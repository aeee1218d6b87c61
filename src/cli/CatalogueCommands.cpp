/*
 * Implements the catalogue-only commands of the terminal tool: printing the parameter tree,
 * describing one parameter, and converting a value between raw bits and text. Describe and Convert
 * first resolve their argument through ResolveId, which takes a decimal id or a name and reports
 * catalogue errors to the error stream. Messages come from the string table in the language given
 * at construction. A missing argument gives exit code 2, an unresolved parameter 1.
 */
#include "cli/CatalogueCommands.h"

#include "params/CParameterManager.h"
#include "params/CParameterValue.h"
#include "params/CTreeLeaf.h"
#include "params/CTreeNode.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

#include <cctype>

namespace quenvar {
namespace {

// Prints a node as its name with a trailing slash and a leaf as id, tab and name, indenting two
// spaces per level. For example, a leaf two levels below the root is indented four spaces.
void PrintItem(std::ostream& out, const CTreeItem& item, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  if (item.IsLeaf()) {
    const auto& d = static_cast<const CTreeLeaf&>(item).Description();
    out << indent << d.id << '\t' << d.name << '\n';
    return;
  }
  const auto& node = static_cast<const CTreeNode&>(item);
  out << indent << node.GetName() << "/\n";
  for (int i = 0; i < node.ChildCount(); ++i) PrintItem(out, node.Child(i), depth + 1);
}

// Accepts 1 to 10 digits whose value fits in 32 bits. The length limit keeps stoull in range, and
// "4294967296" fails the final check, so ResolveId treats it as a name.
bool IsNumber(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::stoull(s) <= 0xFFFFFFFFull;
}

// Parses up to eight hex digits after an optional 0x or 0X, e.g. "0x1A" gives 26. A bare "0x" is
// not stripped and fails on the 'x'. On failure, value may already hold part of the digits.
bool ParseHex32(std::string text, uint32_t& value) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Each digit shifts in four bits; letters are case-folded, so 'F' and 'f' both give 15.
    value = value << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  return true;
}

}  // namespace

int CatalogueCommands::Tree() {
  if (const CTreeItem* root = catalogue_.Root()) PrintItem(out_, *root, 0);
  return 0;
}

bool CatalogueCommands::ResolveId(const std::string& idOrName, uint32_t& id) {
  try {
    // A numeric argument is checked through GetParameter and yields the catalogue's own id; any
    // other text is looked up by name with GetId.
    id = IsNumber(idOrName) ? catalogue_.GetParameter(static_cast<uint32_t>(std::stoul(idOrName))).id
                            : catalogue_.GetId(idOrName);
    return true;
  } catch (const CParameterException& e) {
    err_ << e.Message() << '\n';
    return false;
  }
}

int CatalogueCommands::Describe(const std::vector<std::string>& args) {
  if (args.empty()) {
    err_ << FormatNumber(Strings::Get(StringId::CliMissingArgument, language_).c_str(), "describe")
         << '\n';
    return 2;
  }
  uint32_t id;
  if (!ResolveId(args[0], id)) return 1;
  const CParameterDescription d = catalogue_.GetParameter(id);
  std::string values;
  // Joins the value texts with "|", e.g. {"Off","On"} gives "Off|On"; an empty list prints an
  // empty field.
  for (std::size_t i = 0; i < d.valueTexts.size(); ++i) values += (i ? "|" : "") + d.valueTexts[i];
  out_ << "id: " << d.id << '\n'
       << "name: " << d.name << '\n'
       << "unit: " << d.unit << '\n'
       << "address: " << d.modbusAddress << '\n'
       << "type: " << d.dataType << '\n'
       << "precision: " << d.precision << '\n'
       << "access: " << AccessType::ToWord(d.accessType) << '\n'
       << "help: " << d.helpText << '\n'
       << "values: " << values << '\n';
  return 0;
}

int CatalogueCommands::Convert(const std::vector<std::string>& args) {
  // Needs the parameter, the mode word and the value, e.g. "17 --raw 0x3F800000" or "17 --text
  // On".
  if (args.size() < 3 || (args[1] != "--raw" && args[1] != "--text")) {
    err_ << FormatNumber(Strings::Get(StringId::CliMissingArgument, language_).c_str(), "convert")
         << '\n';
    return 2;
  }
  uint32_t id;
  if (!ResolveId(args[0], id)) return 1;
  CParameterValue value(id, catalogue_.GetParameter(id).dataType);
  int exitCode = 0;
  if (args[1] == "--raw") {
    uint32_t raw;
    if (!ParseHex32(args[2], raw)) {
      err_ << FormatNumber(Strings::Get(StringId::CliBadHex, language_).c_str(), args[2].c_str())
           << '\n';
      return 2;
    }
    // Raw bits go into the payload as given, without any check against the parameter's type.
    value.value.SetPayloadBits(raw);
  } else if (!value.SetFromText(catalogue_, args[2])) {
    err_ << FormatNumber(Strings::Get(StringId::CliTextRejected, language_).c_str(),
                         args[2].c_str(), id)
         << '\n';
    // A rejected text still prints the line below, showing the value as constructed, and the
    // command exits with 1.
    exitCode = 1;
  }
  out_ << FormatNumber("raw=0x%08X", value.value.GetPayloadBits())
       << " text=" << value.ToText(catalogue_) << '\n';
  return exitCode;
}

}  // namespace quenvar
