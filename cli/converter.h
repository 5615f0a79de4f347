#pragma once
// The conversion of one input of tarvik-cli: recognises or takes its form,
// derives the plain address, checks it under --strict, and writes the
// requested form (or all five) as output lines. With --extract the input is
// free text, and every link in it is one input.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/link_output.h"
#include "cli/options.h"
#include "cli/output.h"
#include "conversion/link_schemes.h"
#include "reading/charsets.h"

namespace tarvik::cli {

class Converter {
 public:
  Converter(const Options& options, reading::Charsets& charsets);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Appends the output lines for `input` to `out`, each ending in "\n".
  // Returns the number of inputs that failed the --strict checks (or could
  // not be converted at all); each wrote one empty line, and a message
  // "line N: REASON" (N = `number`) ending in "\n" went to `messages`.
  uint64_t Convert(std::string_view input, long long number, Output& out, Output& messages);
  // The end of the inputs; nothing is held back.
  uint64_t Finish(Output& out, Output& messages);

 private:
  bool ConvertOne(std::string_view input, Output& out, std::string& reason);
  bool Decode(ConverterField form, std::string_view text, std::string& plain, std::string& reason);
  bool PlainForOutput(std::string_view& address, std::string& reason);
  bool BytesForLinks(std::string_view plain_input, std::string_view& bytes, std::string& reason);
  void Write(std::string_view plain_shown, std::string_view payload, Output& out);

  const Options& options_;
  reading::Charsets& charsets_;
  std::string scratch_;
  std::string plain_;
  std::string inner_;
  std::string shown_;
  LinkWriter links_;
};

// Undoes HTML character references: &amp; &lt; &gt; &quot; &apos; &nbsp; and
// numeric ones (&#38; &#x26;). Anything else stays as it is.
std::string UnescapeHtml(std::string_view text);

// Removes blanks, tabs and line breaks at both ends.
std::string_view Trim(std::string_view text);

// The link form that `text` starts with, ignoring case, or Plain.
ConverterField FormOf(std::string_view text);

// Whether `text`, after the FlashGet cut at "&", is a whole, well-formed link
// of `form` with its markers in place; if not, why not.
bool CheckLink(ConverterField form, std::string_view text, std::string& reason);

}  // namespace tarvik::cli
