#pragma once
// HTML character references, as links copied from page sources carry them.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::reading {

// Undoes HTML character references: &amp; &lt; &gt; &quot; &apos; &nbsp; (as
// a blank), &shy; &ZeroWidthSpace; and numeric ones (&#38; &#x26;). Anything
// else stays as it is.
std::string UnescapeHtml(std::string_view text);
// The same into `out`, which is replaced and keeps its storage.
void UnescapeHtml(std::string_view text, std::string& out);

// Appends `code` (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, uint32_t code);

}  // namespace tarvik::reading
