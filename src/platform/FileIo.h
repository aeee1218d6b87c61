#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quenvar {

// Reads a whole file; nullopt when it cannot be opened or is larger than `maxBytes`.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so that a
// failure midway leaves the previous version intact. On failure returns false and sets `error`.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

bool FileExists(const std::string& path);

}  // namespace quenvar
