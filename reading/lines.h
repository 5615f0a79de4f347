#pragma once
// A pasted text or a file as lines, the way every reader of several inputs
// takes them: a line ends at LF, a CR before the LF goes with it, and the
// last line needs no LF. An empty text has no line, and the LF that ends a
// text starts none.

#include <string_view>

namespace tarvik::reading {

// Calls `line(text, number)` for each line of `text` in order, numbered from
// 1; `text` of each is a view into `text`.
template <typename LineFunction>
void ForEachLine(std::string_view text, LineFunction&& line) {
  long long number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == text.npos) end = text.size();
    std::string_view one = text.substr(at, end - at);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one, ++number);
    at = end + 1;
  }
}

}  // namespace tarvik::reading
