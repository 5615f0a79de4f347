#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/converter.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/system_charsets.h"
#include "conversion/link_schemes.h"
#include "reading/charsets.h"

namespace tarvik::cli {
namespace {

using F = ConverterField;

Options Parse(std::vector<std::string_view> arguments) {
  const ParsedArguments parsed = ParseArguments(arguments);
  EXPECT_EQ(parsed.error, "");
  return parsed.options;
}

struct Case {
  std::vector<std::string_view> arguments;
  std::string input;
  std::string output;
  std::string errors = "";
};

void Check(const Case& c) {
  const Options options = Parse(c.arguments);
  SystemCharsets charsets;
  Converter converter(options, charsets);
  StringOutput out;
  StringOutput errors;
  const uint64_t failures = converter.Convert(c.input, 7, out, errors);
  EXPECT_EQ(out.text, c.output) << c.input;
  EXPECT_EQ(errors.text, c.errors) << c.input;
  EXPECT_EQ(failures, c.errors.empty() ? 0u : 1u) << c.input;
}

TEST(Converter, RecognisesFormsByPrefix) {
  const Case cases[] = {
      {{}, "thunder://QUFodHRwOi8vYS5iL2NaWg==", "http://a.b/c\n"},
      {{}, "  THUNDER://QUFodHRwOi8vYS5iL2NaWg==\t", "http://a.b/c\n"},
      {{}, "FlashGet://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=&123", "http://a.b/c\n"},
      {{}, "qqdl://aHR0cDovL2EuYi9j", "http://a.b/c\n"},
      {{}, "fs2you://YS5iL2M=", "http://a.b/c\n"},
      {{}, " http://a.b/c ", "http://a.b/c\n"},
      {{}, "", "\n"},
      {{"--to", "thunder"}, "http://a.b/c", "thunder://QUFodHRwOi8vYS5iL2NaWg==\n"},
      {{"--to", "rayfile"}, "qqdl://aHR0cDovL2EuYi9j", "fs2you://YS5iL2M=\n"},
      {{"--to", "all"},
       "fs2you://YS5iL2M=",
       "plain: http://a.b/c\nthunder: thunder://QUFodHRwOi8vYS5iL2NaWg==\n"
       "flashget: flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=\n"
       "qqdl: qqdl://aHR0cDovL2EuYi9j\nrayfile: fs2you://YS5iL2M=\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(Converter, FromTakesInputsAsTheDialogDoes) {
  const Case cases[] = {
      // Any ten bytes are the prefix; nothing is trimmed.
      {{"--from", "thunder"}, "XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==", "http://a.b/c\n"},
      {{"--from", "thunder"}, "thunder://QUFodHRwOi8vYS5iL2NaWg== ", "http://a.b/c\n"},
      {{"--from", "thunder"}, "thun", "\n"},
      {{"--from", "rayfile"}, "", "http://\n"},
      {{"--from", "plain", "--to", "qqdl"}, " a", "qqdl://IGE=\n"},
      // Without --from the same text is a plain address.
      {{}, "XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==", "XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(Converter, UnwrapsLinksInsideLinksAFewLevelsDeep) {
  std::string link = "http://a.b/c";
  std::vector<std::string> levels{link};
  for (const F form : {F::Qqdl, F::Thunder, F::FlashGet, F::Qqdl, F::Thunder}) {
    link = BuildLink(form, link);
    levels.push_back(link);
  }
  Check({{}, levels[3], "http://a.b/c\n"});
  Check({{}, levels[4], "http://a.b/c\n"});
  // Four levels at most: the fifth stays wrapped once.
  Check({{}, levels[5], levels[1] + "\n"});
  // The dialog unwraps nothing.
  Check({{"--from", "flashget"}, levels[3], levels[2] + "\n"});
}

TEST(Converter, StrictRejectsMalformedLinksWithAReason) {
  const Case cases[] = {
      {{"--strict"},
       "thunder://QUFodHRwOi8vYS5iL2NkZQ==",
       "\n",
       "line 7: markers AA ... ZZ missing\n"},
      {{"--strict"},
       "thunder://QUFodHRwOi8vYS5iL2NaWg",
       "\n",
       "line 7: Base64 text is cut short\n"},
      {{"--strict"},
       "qqdl://aHR0cDov L2EuYi9j",
       "\n",
       "line 7: Base64 text has a stray character at position 9\n"},
      {{"--strict"},
       "qqdl://QR==",
       "\n",
       "line 7: Base64 text has stray bits before its padding\n"},
      {{"--strict"}, "thunder://QUFaWg==", "\n", "line 7: empty address\n"},
      {{"--strict"}, "fs2you://", "\n", "line 7: empty address\n"},
      {{"--strict"}, "  ", "\n", "line 7: empty address\n"},
      {{"--strict", "--from", "qqdl"},
       "xqdl://aHR0cDovL2EuYi9j",
       "\n",
       "line 7: not a qqdl link (no qqdl://)\n"},
      {{"--strict", "--to", "all"}, "qqdl://", "\n", "line 7: empty address\n"},
      // Well-formed links pass, a FlashGet tail included.
      {{"--strict"}, "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=&1", "http://a.b/c\n"},
      {{"--strict"}, "qqdl://aHR0cDovL2EuYi9j", "http://a.b/c\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// One line per input, whatever the address holds.
TEST(Converter, WritesLineBreaksInAnAddressAsUrlEscapes) {
  const Case cases[] = {
      {{}, "qqdl://aHR0cDovL2EKYg1j", "http://a%0Ab%0Dc\n"},
      {{"--to", "all"},
       "qqdl://aHR0cDovL2EKYg1j",
       "plain: http://a%0Ab%0Dc\nthunder: thunder://QUFodHRwOi8vYQpiDWNaWg==\n"
       "flashget: flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hCmINY1tGTEFTSEdFVF0=\nqqdl: "
       "qqdl://aHR0cDovL2EKYg1j\nrayfile: fs2you://YQpiDWM=\n"},
      {{"--strict"}, "qqdl://aHR0cDovL2EKYg1j", "\n", "line 7: address holds a line break\n"},
      {{"--from", "plain"}, "a\nb", "a%0Ab\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(Converter, ExtractConvertsEveryLinkInFreeText) {
  const Case cases[] = {
      {{"--extract"},
       "<a href=\"flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=&amp;abc\">get</a>, "
       "or Thunder://QUFodHRwOi8vYS5iL2NkZVpa.",
       "http://a.b/c\nhttp://a.b/cde\n"},
      {{"--extract"}, "no links here, just http://a.b/c", ""},
      {{"--extract", "--from", "qqdl"},
       "qqdl://aHR0cDovL2EuYi9j thunder://QUFodHRwOi8vYS5iL2NaWg==",
       "http://a.b/c\n"},
      {{"--extract", "--to", "qqdl"}, "[url]fs2you://YS5iL2M=[/url]", "qqdl://aHR0cDovL2EuYi9j\n"},
      {{"--extract", "--strict"}, "x thunder://QUFaWg== y", "\n", "line 7: empty address\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// "http://a.b/你好.txt" in GBK and in UTF-8.
const std::string kGbkLink = "qqdl://aHR0cDovL2EuYi/E47rDLnR4dA==";
const std::string kUtf8Link = "qqdl://aHR0cDovL2EuYi/kvaDlpb0udHh0";
const std::string kUtf8Address = "http://a.b/\xE4\xBD\xA0\xE5\xA5\xBD.txt";
const std::string kGbkAddress = "http://a.b/\xC4\xE3\xBA\xC3.txt";

TEST(Converter, CharsetDecidesTheBytesOfTheAddress) {
  const Case cases[] = {
      {{}, kGbkLink, kUtf8Address + "\n"},
      {{}, kUtf8Link, kUtf8Address + "\n"},
      {{"--to", "qqdl"}, kUtf8Address, kUtf8Link + "\n"},
      {{"--charset", "raw"}, kGbkLink, kGbkAddress + "\n"},
      {{"--charset", "gbk"}, kGbkLink, kUtf8Address + "\n"},
      {{"--charset", "gbk", "--to", "qqdl"}, kUtf8Address, kGbkLink + "\n"},
      {{"--charset", "utf-8"}, kUtf8Link, kUtf8Address + "\n"},
      // Link to link: the payload's bytes are kept.
      {{"--to", "thunder"}, kGbkLink, BuildLink(F::Thunder, kGbkAddress) + "\n"},
      // Forced and wrong: left as it is, or rejected under --strict.
      {{"--charset", "utf-8"}, kGbkLink, kGbkAddress + "\n"},
      {{"--charset", "utf-8", "--strict"}, kGbkLink, "\n", "line 7: address is not valid UTF-8\n"},
      {{"--charset", "gbk", "--strict", "--to", "qqdl"},
       "http://a.b/\xF0\x9F\x98\x80",
       "\n",
       "line 7: address has no GBK form\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

TEST(UnescapeHtml, UndoesCharacterReferences) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"a&amp;b", "a&b"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&#38;&#x26;&#X26;", "&&&"},
      {"&#20320;", "\xE4\xBD\xA0"},
      {"&amp", "&amp"},
      {"&#;&#x;&bogus;", "&#;&#x;&bogus;"},
      {"&#xD800;", "&#xD800;"},
      {"&&amp;", "&&"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnescapeHtml(c.html), c.text) << c.html;
}

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"http://a.b/c", true},
      {"\xE4\xBD\xA0", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC4\xE3\xBA\xC3", false},  // GBK
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE4\xBD", false},          // cut short
      {"\x80", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reading::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
}  // namespace tarvik::cli
