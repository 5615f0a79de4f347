#pragma once
// The conversion of one input of tarvik-cli: recognises or takes its form,
// derives the plain address, checks it under --strict, and writes the
// requested form (or all five) as output lines. With --extract the input is
// free text, and every link in it is one input.

#include <memory>
#include <string>
#include <string_view>

#include "cli/charset.h"
#include "cli/options.h"
#include "conversion/link_schemes.h"

namespace tarvik::cli {

class Converter {
 public:
  explicit Converter(const Options& options);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Appends the output lines for `input` to `out`, each ending in "\n".
  // Returns the number of inputs that failed the --strict checks; each wrote
  // one empty line, and a message "line N: REASON" (N = `number`) ending in
  // "\n" went to `errors`.
  int Convert(std::string_view input, long long number, std::string& out, std::string& errors);

 private:
  bool ConvertOne(std::string_view input, std::string& out, std::string& reason);
  bool Decode(ConverterField form, std::string_view text, std::string& plain, std::string& reason);
  bool PlainForOutput(std::string_view& address, std::string& reason);
  bool BytesForLinks(std::string_view plain_input, std::string& bytes, std::string& reason);
  void Write(std::string_view plain_shown, const std::string& payload, std::string& out);

  const Options& options_;
  std::unique_ptr<CharsetConverter> gbk_to_utf8_;
  std::unique_ptr<CharsetConverter> utf8_to_gbk_;
  std::string scratch_;
  std::string plain_;
  std::string inner_;
  std::string shown_;
  LinkBuilder links_;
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
