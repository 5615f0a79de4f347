#pragma once
// The ways a link's Base64 text gets mangled on its way to the user, and how
// each is undone: one row each. A new mangled form is a new row, and two
// places outside the table must let it through: the reader runs the repairs
// only when one of their triggers stands past the point where the decoder
// stopped (a mangling that the decoder reads through unstopped goes
// unrepaired), and the extraction (RunInText in extract.cpp) ends a link found
// in free text at the first character it does not take as Base64 text. Of the
// triggers it takes "-", "_" and the escapes of "+", "/" and "="; it undoes
// HTML references before it looks and joins a link broken at a line's end;
// a blank or any other escape ends the link.

#include <string>
#include <string_view>
#include <vector>

#include "reading/warnings.h"

namespace tarvik::reading {

struct Repair {
  // Said to the user when the repair changed the Base64 text.
  WarningCode warning;
  // The characters it looks for: a text with none of them needs no look.
  std::string_view triggers;
  // Undoes the mangling in the text behind a link's prefix.
  void (*undo)(std::string& text);
};

// In the order they are undone: HTML references and percent escapes first,
// since they can spell the characters that the later rows look at.
extern const Repair kRepairs[];

// The character that a percent escape of "+", "/" or "=" at `at` of `text`
// stands for ("%2B", "%2f", "%3D"), or 0 when none starts there.
char EscapedBase64At(std::string_view text, size_t at);

// The Base64 text at the start of `text`: alphabet characters, then the
// padding characters.
std::string_view Base64Run(std::string_view text);

// Whether `text` holds a character that some row looks for.
bool NeedsRepair(std::string_view text);

// Undoes every row's mangling in `text` (the text behind a link's prefix),
// adding to `warnings` the warning of each row that changed its Base64 text.
void RepairBase64(std::string& text, std::vector<WarningCode>& warnings);

}  // namespace tarvik::reading
