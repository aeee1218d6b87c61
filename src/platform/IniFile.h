#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quenvar {

// An INI file with the semantics of the Windows private-profile functions: section and key
// names match without regard to case, an absent key yields the caller's default, integers are
// read from the leading digits, text values are cut to 254 characters, and writing one key
// keeps every other line of the file as it was. The file is parsed once on load.
//
// Files may be UTF-8 or Windows-1252; texts in and out of this class are UTF-8. Lines added by
// a write use the encoding and line ending the file already has (Windows-1252 and CRLF for a
// new file).
class IniFile {
 public:
  static constexpr std::size_t kMaxValueChars = 254;
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  IniFile() = default;
  explicit IniFile(std::string path);

  // Loads `path`. A missing file gives an empty profile (every key absent) and Exists() false;
  // so does a file that cannot be read, with Error() telling why.
  static IniFile Load(const std::string& path);
  // Parses text already in memory (for tests and for data that did not come from a file).
  static IniFile FromBytes(std::string path, std::string_view bytes);

  const std::string& Path() const { return path_; }
  bool Exists() const { return exists_; }
  const std::string& Error() const { return error_; }

  bool HasSection(std::string_view section) const;
  bool HasKey(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const;
  int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
  // Key names of a section in file order (first occurrence of each).
  std::vector<std::string> Keys(std::string_view section) const;

  // Sets one key, adding the section at the end of the file when it is missing.
  void SetString(std::string_view section, std::string_view key, std::string_view value);
  void SetInt(std::string_view section, std::string_view key, int32_t value);

  // Writes the file atomically (temporary file and rename). Returns false and sets `error`
  // when it fails; the file on disk is then unchanged.
  bool Save(std::string* error = nullptr) const;
  std::string ToBytes() const;

  // Reads the leading integer of a value as the profile functions do: optional blanks and sign,
  // then decimal digits; no digits give 0; wraps modulo 2^32.
  static int32_t ParseLeadingInt(std::string_view text);

 private:
  // Names compare without regard to ASCII case; lookups by string_view allocate nothing.
  struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  template <typename T>
  using NoCaseMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;

  struct Section {
    std::size_t headerLine = 0;  // line of "[name]"
    std::size_t lastLine = 0;    // last line belonging to the section
    NoCaseMap<std::size_t> keyLines;
    std::vector<std::string> keyOrder;
  };

  void Parse(std::string_view bytes);
  void Reindex();
  // The line as UTF-8; `scratch` holds it when it had to be converted.
  std::string_view Decode(const std::string& raw, std::string& scratch) const;
  std::string Encode(std::string_view utf8) const;
  // The value of a key as it stands in the file (UTF-8, quotes removed), or false.
  bool FindValue(std::string_view section, std::string_view key, std::string& value) const;

  std::string path_;
  bool exists_ = false;
  std::string error_;
  bool utf8_ = false;
  bool ascii_ = true;  // the whole file: no line needs converting
  bool bom_ = false;
  bool finalNewline_ = true;
  std::string lineEnding_ = "\r\n";
  std::vector<std::string> lines_;  // raw bytes without line ending
  NoCaseMap<Section> sections_;  // name -> the first section of that name
};

}  // namespace quenvar
