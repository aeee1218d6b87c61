#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// Text files exchanged with Windows installations are byte strings in either UTF-8 or
// Windows-1252. Internally every text is UTF-8.
bool IsValidUtf8(std::string_view bytes);
bool IsAscii(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become '?'.
std::string Utf8ToWindows1252(std::string_view utf8);
// Number of characters (code points) of valid UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);
// The first `count` characters of valid UTF-8 text.
std::string Utf8Prefix(std::string_view utf8, std::size_t count);

}  // namespace quenvar
