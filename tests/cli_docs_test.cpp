// The man page and the bash completion, which cannot read the program's
// tables, against them: every option, output form and charset is there, and
// nothing else.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tarvik::cli {
namespace {

// Holds the two documents to the tables of cli/options.h. Each test reads its document under
// TARVIK_SOURCE_DIR, builds the expected text from kOptions, kOutputForms and kCharsetNames, and
// reports a difference by name or text. The completion's word lists are cut out with Between,
// evened out with Words and compared whole, so order counts as well as content. The man page is
// searched for each expected piece, with Roff supplying its escaped option names.
std::string Contents(const std::string& path) {
  std::ifstream file(std::string(TARVIK_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text between the first `start` at or after `from` and the next `end`.
std::string_view Between(std::string_view text, std::string_view start, std::string_view end,
                         size_t from = 0) {
  const size_t begin = text.find(start, from);
  // A missing start gives an empty view, as does a `from` of npos when the caller's own search
  // failed; the comparison with a filled list then fails.
  if (begin == text.npos) return {};
  const size_t stop = text.find(end, begin + start.size());
  // With no end found, stop is npos and the count stays larger than what is left, so substr clips
  // it to the rest of the text.
  return text.substr(begin + start.size(), stop - begin - start.size());
}

std::string Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string words;
  // Reading by words turns line breaks and runs of blanks into single blanks, so a list may be
  // wrapped in the document and still compare equal.
  for (std::string word; in >> word;)
    words += (words.empty() ? "" : " ") + word;
  return words;
}

std::string FormNames(bool with_field) {
  std::string names;
  for (const OutputFormRow& row : kOutputForms) {
    if (row.field.has_value() == with_field)
      names += (names.empty() ? "" : " ") + std::string(row.name);
  }
  return names;
}

// A name as the man page writes it: each "-" escaped.
std::string Roff(std::string_view name) {
  std::string escaped;
  for (const char c : name)
    escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

TEST(Completion, OffersEveryOptionFormAndCharset) {
  const std::string completion = Contents("cli/tarvik-cli.bash-completion");
  EXPECT_EQ(Words(Between(completion, "local forms='", "'")), FormNames(true));
  EXPECT_EQ(Words(Between(completion, "compgen -W \"$forms ", "\"")), FormNames(false));
  std::string charsets;
  for (const reading::CharsetName& row : kCharsetNames)
    charsets += (charsets.empty() ? "" : " ") + std::string(row.option);
  // Other lists open with the same "compgen -W '", so the search begins at the branch for
  // --charset.
  EXPECT_EQ(Words(Between(completion, "compgen -W '", "'", completion.find("--charset)"))),
            charsets);
  std::string options;
  for (const OptionRow& row : kOptions) {
    // Below kCharsetOption a value is the short option's own character; from there on the option
    // has a long name only.
    if (row.value < kCharsetOption) options += " -" + std::string(1, static_cast<char>(row.value));
    options += " --" + std::string(row.name);
  }
  // The start marker already takes in the first dash, so the expected text drops its leading blank
  // and one dash: " -f --from" is compared as "f --from".
  EXPECT_EQ(Words(Between(completion, "compgen -W '-", "'")), options.substr(2));
}

TEST(ManPage, DescribesEveryOptionFormAndCharset) {
  const std::string page = Contents("cli/tarvik-cli.1");
  for (const OptionRow& row : kOptions) {
    const std::string entry = row.value < kCharsetOption
                                  ? ".BR \\-" + std::string(1, static_cast<char>(row.value)) +
                                        " \", \" \\-\\-" + Roff(row.name)
                                  : ".BR \\-\\-" + Roff(row.name);
    // The line break in front ties the entry to the start of a line, so a mention within a
    // sentence does not count.
    EXPECT_NE(page.find("\n" + entry), std::string::npos) << row.name;
  }
  // "FORM is plain, thunder, flashget, qqdl or rayfile."
  std::string forms;
  std::vector<std::string_view> field_forms;
  for (const OutputFormRow& row : kOutputForms) {
    if (row.field) field_forms.push_back(row.name);
  }
  for (size_t i = 0; i < field_forms.size(); ++i) {
    forms += i == 0 ? "" : i + 1 < field_forms.size() ? ", " : " or ";
    forms += "\\fB" + std::string(field_forms[i]) + "\\fR";
  }
  EXPECT_NE(page.find("\\fIFORM\\fR is " + forms + "."), std::string::npos) << forms;
  // --to names each form that only it writes, and the five labels of "all".
  const std::string_view to = Between(page, ".BR \\-t \", \" \\-\\-to", "\n.TP");
  for (const OutputFormRow& row : kOutputForms) {
    // A form with a field is looked for as its label, "thunder:", and one without by its bare
    // name, "uri".
    const std::string name(row.field ? std::string(row.name) + ":" : row.name);
    EXPECT_NE(to.find("\\fB" + name + "\\fR"), std::string::npos) << name;
  }
  const std::string_view charset = Between(page, ".BR \\-\\-charset", "\n.TP");
  for (const reading::CharsetName& row : kCharsetNames)
    EXPECT_NE(charset.find("\\fB" + std::string(row.option) + "\\fR"), std::string::npos)
        << row.option;
}

}  // namespace
}  // namespace tarvik::cli
