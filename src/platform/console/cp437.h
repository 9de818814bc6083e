// Code page 437: every byte is a glyph. Converts between the program's
// single-byte text and the Unicode the terminal and the test dumps use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::cp437 {

// The Unicode code point drawn for a byte (0 is drawn as a blank).
char32_t ToUnicode(std::uint8_t byte);
// The byte whose glyph is the code point, if any.
std::optional<std::uint8_t> FromUnicode(char32_t cp);

// CP437 bytes to UTF-8.
std::string ToUtf8(std::string_view bytes);
// UTF-8 to CP437 bytes; nullopt if the text is not valid UTF-8 or holds a
// character that code page 437 cannot show.
std::optional<std::string> FromUtf8(std::string_view utf8);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace vq::cp437
