#pragma once
// What the reading layer tells the user: a code with its arguments, and one
// table of messages per language keyed by that code. Front ends show
// messages from these tables and act on codes, never on message text, so a
// reworded message changes no behaviour and no translation goes missing.

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace tarvik::reading {

enum class WarningCode : unsigned char {
  // Repairs and unwrapping.
  PercentEncodedLink,
  HtmlReferences,
  PercentEscapes,
  LineBreaks,
  Blanks,
  UrlSafeAlphabet,
  SecondLink,
  TextAround,
  SentenceEnd,    // {0} the punctuation taken off
  TextAfterName,  // {0} the text taken off
  AddressReferences,
  // The Base64 text after its repairs.
  StrayCharacter,  // {0} the character as shown, {1} its position from 1
  CutShort,
  LacksPadding,
  StrayBits,
  EndUnsure,  // where a link found in a text ends
  // The payload and the address.
  MarkersMissing,  // {0} the front marker, {1} the back marker
  EmptyAddress,
  NoAddress,
  ZeroByte,
  NotAnAddress,
  BrokenPrefix,   // {0} the prefix the text lacks
  NotSchemeLink,  // {0} the scheme's name, {1} its prefix
  NotUtf8,
  NotInCharset,  // {0} the charset asked for
  NeitherUtf8NorGbk,
  NoCharsetForm,       // {0} the charset asked for
  NoConverter,         // {0} the charset the system cannot convert
  CharsetUnsure,       // {0} the charset chosen, {1} the others as plausible
  CharsetByHost,       // {0} the charset chosen, {1} the others as plausible
  CharsetImplausible,  // {0} the charset chosen
  RayFileCannotCarry,
  TooDeep,             // {0} how many links deep links are read
  ControlCharacter,    // {0} its code point ("U+001B")
  DirectionControl,    // {0} its code point
  InvisibleCharacter,  // {0} its code point
  EndBlanks,           // {0} the code point of the first taken off
  TabsOrLineBreaks,    // {0} the code point of the first taken out
  // What downloaders are handed.
  FileNameCut,  // {0} the longest name, in bytes
  kCount
};

inline constexpr size_t kWarningCodeCount = static_cast<size_t>(WarningCode::kCount);

// How much a warning weighs. A note tells of a guess that the address itself
// supports (a charset that the host's country names its files in): the
// result is shown with it, and --strict accepts it. Under --strict, every
// warning is an error.
enum class Severity : unsigned char { Note, Warning };

// The severity of `code`, a column of its English row.
Severity SeverityOf(WarningCode code);

// How a line of messages in English labels `code`: "note: " or "warning: ".
std::string_view LabelOf(WarningCode code);

struct Warning {
  Warning() = default;
  Warning(WarningCode warning_code) : code(warning_code) {}
  Warning(WarningCode warning_code, std::array<std::string, 2> arguments)
      : code(warning_code), args(std::move(arguments)) {}

  WarningCode code = WarningCode::kCount;
  // What the message names, in the order of its placeholders ({0}, {1}):
  // language-neutral texts such as a prefix, a marker or a number.
  std::array<std::string, 2> args;

  bool operator==(const Warning& other) const { return code == other.code && args == other.args; }
  bool operator!=(const Warning& other) const { return !(*this == other); }
};

enum class Language : unsigned char { English, Chinese, kCount };

inline constexpr Language kLanguages[] = {Language::English, Language::Chinese};
static_assert(std::size(kLanguages) == static_cast<size_t>(Language::kCount));

// The message of `code` in `language`, with its placeholders ({0}, {1}).
std::string_view MessageTemplate(WarningCode code, Language language);

// Appends the message for `warning` in `language` to `out`.
void AppendMessage(std::string& out, const Warning& warning, Language language);

// The message for `warning` in `language`.
std::string MessageOf(const Warning& warning, Language language = Language::English);

}  // namespace tarvik::reading
