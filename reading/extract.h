#pragma once
// Finds the links in free text (an HTML page, a forum post, a log), fed line
// by line: in attribute values and in text, percent-encoded, and broken
// across two lines where a mail or forum wrapped the Base64 text. Linear in
// the length of the text.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "conversion/converter_field.h"
#include "reading/forms.h"

namespace tarvik::reading {

struct FoundLink {
  // The link as it stands in the text (HTML references undone), the two
  // halves joined when it was broken across lines. Read it with Reader.
  std::string text;
  // The line it starts on.
  long long line = 0;
  // Whether it was joined from two lines.
  bool joined = false;
};

class Extractor {
 public:
  // `only`: find links of this form only.
  explicit Extractor(std::optional<ConverterField> only = std::nullopt);

  // Appends to `found` the links that line `number` completes. A link that
  // runs to the end of the line unfinished may go on in the next line, so it
  // is held until that line (or Finish) comes.
  void Feed(std::string_view line, long long number, std::vector<FoundLink>& found);
  void Finish(std::vector<FoundLink>& found);

 private:
  std::optional<ConverterField> only_;
  std::optional<FoundLink> held_;
  Form held_form_;
  std::string unescaped_;
};

// Remembers the addresses seen, so that each distinct one is given once.
class DistinctAddresses {
 public:
  // Whether `bytes` was not seen before; remembers it.
  bool Insert(std::string_view bytes);

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace tarvik::reading
