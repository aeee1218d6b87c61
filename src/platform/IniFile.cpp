/*
 * Holds an INI file as its raw lines plus an index from section names to the lines of their keys;
 * Reindex rebuilds the index after parsing and after any write that moves lines. Reads decode the
 * indexed line to UTF-8 and split off the value. Writes encode a whole "key=value" line in the
 * file's own encoding, then either replace the key's line in place or insert a line and reindex.
 * ToBytes joins the lines again with the byte order mark, line ending and final newline found when
 * parsing.
 */
#include "platform/IniFile.h"

#include "platform/FileIo.h"
#include "platform/TextEncoding.h"

#include <cstdio>

namespace quenvar {
namespace {

// '\n' is not a blank here because lines are already split at it; ParseLeadingInt tests for it
// separately.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits "key=value" into trimmed parts; false when the line holds no '='.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// "[name]" gives the trimmed name; false for any other line.
bool SectionHeader(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  const auto close = line.find(']');
  // A header without ']' takes the rest of the line as its name, so "[ab" gives "ab"; anything
  // after ']' is ignored.
  name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
  return true;
}

}  // namespace

std::size_t IniFile::NoCaseHash::operator()(std::string_view s) const {
  // Each byte is lowercased before it is mixed in, so names that differ only in ASCII case hash
  // alike, as NoCaseEqual requires.
  std::size_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
  return h;
}

bool IniFile::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile IniFile::Load(const std::string& path) {
  IniFile ini(path);
  // A missing file is not an error: the profile is empty, exists_ stays false and error_ stays
  // empty.
  if (!FileExists(path)) return ini;
  auto bytes = ReadWholeFile(path, kMaxFileBytes);
  if (!bytes) {
    ini.error_ = "cannot read " + path;
    return ini;
  }
  ini.exists_ = true;
  ini.Parse(*bytes);
  return ini;
}

IniFile IniFile::FromBytes(std::string path, std::string_view bytes) {
  IniFile ini(std::move(path));
  ini.exists_ = true;
  ini.Parse(bytes);
  return ini;
}

void IniFile::Parse(std::string_view bytes) {
  // A UTF-8 byte order mark is removed from the text and remembered, so ToBytes writes it back; it
  // also marks the file as UTF-8.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bom_ = true;
    bytes.remove_prefix(3);
  }
  ascii_ = IsAscii(bytes);
  // A pure-ASCII file without the mark counts as not UTF-8, so non-ASCII text written to it later
  // goes out as Windows-1252.
  utf8_ = bom_ || (!ascii_ && IsValidUtf8(bytes));
  const auto firstNewline = bytes.find('\n');
  // The first line ending found decides the one used on output; a file with no newline keeps the
  // default CRLF.
  if (firstNewline != std::string_view::npos)
    lineEnding_ = (firstNewline > 0 && bytes[firstNewline - 1] == '\r') ? "\r\n" : "\n";
  finalNewline_ = bytes.empty() || bytes.back() == '\n';
  lines_.clear();
  std::size_t start = 0;
  // A final newline does not create an empty last line, because the loop stops when start reaches
  // the end: "a\r\nb\r\n" gives the lines "a" and "b".
  while (start < bytes.size()) {
    auto end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    start = end + 1;
  }
  Reindex();
}

void IniFile::Reindex() {
  sections_.clear();
  Section* current = nullptr;
  bool currentIsFirst = false;
  std::string scratch;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view decoded = Decode(lines_[i], scratch);
    std::string_view name;
    if (SectionHeader(decoded, name)) {
      auto [it, inserted] = sections_.try_emplace(std::string(name));
      current = &it->second;
      // A repeated header leaves currentIsFirst false, so the lines under it are neither indexed
      // nor counted in the first section's lastLine.
      currentIsFirst = inserted;
      if (inserted) {
        current->headerLine = i;
        current->lastLine = i;
      }
      continue;
    }
    // Keys of a repeated section are not seen: the first section of a name wins.
    if (!current || !currentIsFirst) continue;
    // Blank lines do not move lastLine, so a key added later goes right after the section's last
    // non-blank line, ahead of any blank lines before the next section.
    if (!Trim(decoded).empty()) current->lastLine = i;
    std::string_view key, value;
    if (!SplitKeyLine(decoded, key, value) || key.empty()) continue;
    // For a duplicate key the first line wins, and keyOrder lists each key once, in file order.
    auto [it, inserted] = current->keyLines.try_emplace(std::string(key), i);
    if (inserted) current->keyOrder.emplace_back(key);
  }
}

std::string_view IniFile::Decode(const std::string& raw, std::string& scratch) const {
  // When the file as a whole is neither UTF-8 nor pure ASCII, a line that holds only ASCII is
  // still passed through unconverted.
  if (utf8_ || ascii_ || IsAscii(raw)) return raw;
  scratch = Windows1252ToUtf8(raw);
  return scratch;
}

std::string IniFile::Encode(std::string_view utf8) const {
  return utf8_ ? std::string(utf8) : Utf8ToWindows1252(utf8);
}

bool IniFile::HasSection(std::string_view section) const {
  return sections_.find(Trim(section)) != sections_.end();
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  auto s = sections_.find(Trim(section));
  return s != sections_.end() && s->second.keyLines.find(Trim(key)) != s->second.keyLines.end();
}

bool IniFile::FindValue(std::string_view section, std::string_view key, std::string& value) const {
  auto s = sections_.find(Trim(section));
  if (s == sections_.end()) return false;
  auto k = s->second.keyLines.find(Trim(key));
  if (k == s->second.keyLines.end()) return false;
  std::string scratch;
  std::string_view keyPart, valuePart;
  // The line was indexed because it holds '=', so this split cannot fail.
  SplitKeyLine(Decode(lines_[k->second], scratch), keyPart, valuePart);
  // Matching quotes around a value are not part of it.
  if (valuePart.size() >= 2 && (valuePart.front() == '"' || valuePart.front() == '\'') &&
      valuePart.back() == valuePart.front())
    valuePart = valuePart.substr(1, valuePart.size() - 2);
  value.assign(valuePart);
  return true;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
  std::string value;
  // The default also passes through the zero-byte cut and the length cap below.
  if (!FindValue(section, key, value)) value.assign(defaultValue);
  // The profile functions hand out C strings: a zero byte ends the text.
  if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  // The byte size is compared first because UTF-8 text never has more characters than bytes; only
  // longer texts are counted, so a 300-byte text of 150 two-byte characters is kept whole.
  if (value.size() > kMaxValueChars && Utf8Length(value) > kMaxValueChars)
    value = Utf8Prefix(value, kMaxValueChars);
  return value;
}

int32_t IniFile::ParseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n')) ++i;
  bool negative = false;
  // The sign is read once: "-12abc" gives -12 and "+7" gives 7.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  // Negation and the digit loop wrap in unsigned arithmetic: "4294967297" gives 1, and "-1"
  // becomes 0xFFFFFFFF, which is -1 as int32_t.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t IniFile::GetInt(std::string_view section, std::string_view key,
                        int32_t defaultValue) const {
  std::string value;
  if (!FindValue(section, key, value)) return defaultValue;
  // A key that is present but holds no digits gives 0, not the default.
  return ParseLeadingInt(value);
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  auto s = sections_.find(Trim(section));
  if (s == sections_.end()) return {};
  return s->second.keyOrder;
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string line = Encode(std::string(Trim(key)) + "=" + std::string(value));
  // Writing non-ASCII text into an all-ASCII file clears ascii_, so Decode starts converting
  // Windows-1252 lines back to UTF-8 instead of passing them through.
  if (!IsAscii(line) || !IsAscii(section)) ascii_ = false;
  auto s = sections_.find(Trim(section));
  if (s == sections_.end()) {
    // A missing section is added at the end of the file, with its key right after the header.
    lines_.push_back(Encode("[" + std::string(Trim(section)) + "]"));
    lines_.push_back(line);
  } else {
    auto k = s->second.keyLines.find(Trim(key));
    if (k != s->second.keyLines.end()) {
      lines_[k->second] = line;
      return;  // no line moved: the index stays valid
    }
    // The new key goes right after the section's last non-blank line; this shifts every later
    // line, which is why the index is rebuilt below.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(s->second.lastLine + 1), line);
  }
  // After a line is added the file ends with a line ending, even if it had none before.
  finalNewline_ = true;
  Reindex();
}

void IniFile::SetInt(std::string_view section, std::string_view key, int32_t value) {
  SetString(section, key, std::to_string(value));
}

std::string IniFile::ToBytes() const {
  std::string out;
  if (bom_) out = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    // Every line but the last gets the line ending; the last gets one only when finalNewline_ is
    // set.
    if (i + 1 < lines_.size() || finalNewline_) out += lineEnding_;
  }
  return out;
}

bool IniFile::Save(std::string* error) const {
  // The file is written to path_, the path given at construction or load.
  return WriteFileAtomically(path_, ToBytes(), error);
}

}  // namespace quenvar
