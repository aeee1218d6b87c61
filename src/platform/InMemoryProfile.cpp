/*
 * Keeps profile values in a map keyed by the lowercased section and key, with every read and write
 * under one mutex. Integers use the same text storage and are read back with the INI file's
 * leading-integer parser.
 */
#include "platform/InMemoryProfile.h"

#include "platform/IniFile.h"

namespace quenvar {

std::string InMemoryProfile::MakeKey(std::string_view section, std::string_view key) {
  std::string k;
  // Only ASCII letters are lowered, so names match regardless of case; the newline separator keeps
  // section "ab" with key "c" apart from section "a" with key "bc", as long as names hold no
  // newline.
  for (char c : section) k += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  k += '\n';
  for (char c : key) k += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return k;
}

int32_t InMemoryProfile::GetInt(std::string_view section, std::string_view key,
                                int32_t defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(MakeKey(section, key));
  // A stored text such as "12abc" reads as 12, and one with no digits reads as 0.
  return it == values_.end() ? defaultValue : IniFile::ParseLeadingInt(it->second);
}

std::string InMemoryProfile::GetString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(MakeKey(section, key));
  return it == values_.end() ? std::string(defaultValue) : it->second;
}

bool InMemoryProfile::WriteInt(std::string_view section, std::string_view key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool InMemoryProfile::WriteString(std::string_view section, std::string_view key,
                                  std::string_view value) {
  std::lock_guard lock(mutex_);
  values_[MakeKey(section, key)] = std::string(value);
  // Storing in memory cannot fail, so the result is always true.
  return true;
}

}  // namespace quenvar
