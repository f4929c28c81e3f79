#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glyphgrid {

enum class EntryKind : std::uint8_t { Group, Comment, Key };

// Bytes [offset, offset + size) of the text that a store keeps its lines in.
struct TextSpan {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One non-blank line of a preference file; its texts are spans of the store's text.
struct PreferenceEntry {
    EntryKind kind = EntryKind::Key;
    TextSpan name;   // group name, comment text or key name
    TextSpan value;  // a key's value; empty for the other kinds
};

inline std::string_view textOf(std::string_view text, TextSpan span) noexcept {
    return text.substr(span.offset, span.size);
}

// True when a and b are equal bytes with only A-Z folded to a-z.
bool namesMatch(std::string_view a, std::string_view b) noexcept;

// Appends the entries of text in line order, as spans of text. Text must be shorter than
// 4 GiB. Throws std::bad_alloc.
void parseEntries(std::string_view text, std::vector<PreferenceEntry>& entries);

// Reads bytes as ISO-8859-1 and returns them as UTF-8. Throws std::bad_alloc.
std::string latin1ToUtf8(std::string_view bytes);

// The whole file: the UTF-8 mark and CR LF when utf8Header, then one CR LF line per entry
// (spans of text), in the forms that the options of PreferenceFile choose. Throws std::bad_alloc.
std::string buildText(std::string_view text, const std::vector<PreferenceEntry>& entries,
                      bool utf8Header, std::uint32_t options);

// The leading number of text as atoi reads it (0 without digits); digit strings beyond the
// 32-bit range saturate to INT32_MIN / INT32_MAX.
std::int32_t parseInt(std::string_view text) noexcept;

}  // namespace glyphgrid
