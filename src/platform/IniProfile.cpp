/*
 * Keeps settings in one INI file. Reads are answered from a copy loaded at construction. Each
 * write reloads the file from disk, applies its keys, creates missing parent directories and
 * saves, and the reloaded copy replaces the cached one only after a successful save. One mutex
 * guards the copy and the error text, and it stays held through the disk work of a write.
 */
#include "platform/IniProfile.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace quenvar {
namespace {

// Creates each prefix that ends before a '/', then the full path: "/a/b" gives mkdir("/a") and
// then mkdir("/a/b"). Starting at 1 skips the empty prefix of an absolute path.
void MakeDirectories(const std::string& dir) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == '/') ::mkdir(dir.substr(0, pos).c_str(), 0755);
  }
}

}  // namespace

// path_ is declared before file_ in the class, so it is already set when IniFile::Load reads it;
// reordering those members would break this.
IniProfile::IniProfile(std::string path) : path_(std::move(path)), file_(IniFile::Load(path_)) {}

std::string IniProfile::DefaultPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  return base + "/Dravenhof/Quenvar.conf";
}

std::string IniProfile::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

int32_t IniProfile::GetInt(std::string_view section, std::string_view key,
                           int32_t defaultValue) const {
  std::lock_guard lock(mutex_);
  return file_.GetInt(section, key, defaultValue);
}

std::string IniProfile::GetString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  return file_.GetString(section, key, defaultValue);
}

bool IniProfile::WriteInt(std::string_view section, std::string_view key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniProfile::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
  return WriteStrings(section, {{std::string(key), std::string(value)}});
}

bool IniProfile::WriteStrings(std::string_view section, const KeyValues& values) {
  std::lock_guard lock(mutex_);
  // Another program (the command-line tool, a second window) may have written the file since
  // it was read: write into what is on disk now, so that its keys are kept.
  IniFile updated = IniFile::Load(path_);
  // If the file cannot be read, the write falls back to the cached copy, so it still goes through.
  if (!updated.Error().empty()) updated = file_;
  for (const auto& [key, value] : values) updated.SetString(section, key, value);
  if (auto slash = path_.rfind('/'); slash != std::string::npos && slash > 0)
    MakeDirectories(path_.substr(0, slash));
  std::string error;
  if (!updated.Save(&error)) {
    lastError_ = error;
    return false;
  }
  lastError_.clear();
  file_ = std::move(updated);
  return true;
}

}  // namespace quenvar
