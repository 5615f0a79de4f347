#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/converter.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/output_forms.h"
#include "conversion/kept_storage.h"
#include "platform/system_charsets.h"
#include "conversion/link_schemes.h"
#include "reading/charsets.h"
#include "tests/counting_new.h"
#include "tests/worked_examples.h"

namespace tarvik::cli {
namespace {

using F = ConverterField;

// A converter keeps a reference to its options: one made from a temporary
// would read a destroyed object.
static_assert(std::is_constructible_v<Converter, const Options&, reading::Charsets&> &&
              !std::is_constructible_v<Converter, Options, reading::Charsets&>);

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

// Converts `c.input` as input 7. Each message that is no warning nor note is
// one input that failed.
void Check(const Case& c) {
  uint64_t failures = 0;
  for (size_t at = 0; at < c.errors.size(); at = c.errors.find('\n', at) + 1) {
    const bool told = c.errors.compare(at, 17, "line 7: warning: ") == 0 ||
                      c.errors.compare(at, 14, "line 7: note: ") == 0;
    failures += told ? 0u : 1u;
  }
  const Options options = Parse(c.arguments);
  platform::SystemCharsets charsets;
  Converter converter(options, charsets);
  StringOutput out;
  StringOutput messages;
  uint64_t failed = converter.Convert(c.input, 7, out, messages);
  failed += converter.Finish(out, messages);
  EXPECT_EQ(out.text, c.output) << c.input;
  EXPECT_EQ(messages.text, c.errors) << c.input;
  EXPECT_EQ(failed, failures) << c.input;
}

TEST(Converter, RecognisesFormsByPrefix) {
  using testing::Worked;
  const std::string plain = Worked(F::Plain) + "\n";
  const Case cases[] = {
      {{}, Worked(F::Thunder), plain},
      {{}, "  THUNDER://QUFodHRwOi8vYS5iL2NaWg==\t", plain},
      {{}, "FlashGet://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=&123", plain},
      {{}, Worked(F::Qqdl), plain},
      {{}, Worked(F::RayFile), plain},
      {{}, " http://a.b/c ", plain},
      {{}, "", "\n"},
      {{"--to", "thunder"}, Worked(F::Plain), Worked(F::Thunder) + "\n"},
      {{"--to", "rayfile"}, Worked(F::Qqdl), Worked(F::RayFile) + "\n"},
      {{"--to", "all"},
       Worked(F::RayFile),
       "plain: " + Worked(F::Plain) + "\nthunder: " + Worked(F::Thunder) +
           "\nflashget: " + Worked(F::FlashGet) + "\nqqdl: " + Worked(F::Qqdl) +
           "\nrayfile: " + Worked(F::RayFile) + "\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// Everyday inputs go straight to the form written when nothing needs
// converting; with --charset utf-8, which reads ASCII alike, every input
// takes the full way. The two write the same for any ASCII input.
TEST(Converter, EverydayInputsGoStraightToWhatTheFullWayWrites) {
  const std::string inputs[] = {
      testing::Worked(F::Plain),
      testing::Worked(F::Thunder),
      testing::Worked(F::FlashGet),
      testing::Worked(F::Qqdl),
      testing::Worked(F::RayFile),
      "http://a.b/c\rd",
      "http://a.b/c\td.",
      "ftp://a.b/c",
      BuildLink(F::Qqdl, "http://a.b/c\rd"),
      BuildLink(F::Thunder, "http://a.b/c\x01"),
      BuildLink(F::Thunder, testing::Worked(F::Qqdl)),
      "thunder://QUFodHRwOi8vYS5iL2NaWh==",  // stray bits
      "thunder://QUFodHRwOi8vYS5iL2NaWg",
      "THUNDER://QUFodHRwOi8vYS5iL2NaWg==",
      " http://a.b/c",
      "a.b/c",
      "",
      // Requests and names.
      "http://a.b/%E5%BD%B1 x.txt",
      "http://a.b/100%.zip?x=1#y",
      "http://a.b/down.php?id=1",
      "http://a.b/" + std::string(300, 'x') + ".zip",
      BuildLink(F::Qqdl, "http://a.b/" + std::string(300, 'x') + ".zip"),
      BuildLink(F::Thunder, "http://a.b/con.txt"),
  };
  const std::string_view tos[] = {"plain",   "thunder", "flashget", "qqdl",
                                  "rayfile", "uri",     "aria2",    "all"};
  const std::string_view froms[] = {"", "plain", "thunder", "qqdl"};
  for (const std::string_view to : tos)
    for (const std::string_view from : froms) {
      for (const bool strict : {false, true}) {
        std::vector<std::string_view> arguments = {"--to", to};
        if (strict) arguments.push_back("--strict");
        if (!from.empty()) arguments.insert(arguments.end(), {"--from", from});
        const Options options = Parse(arguments);
        arguments.insert(arguments.end(), {"--charset", "utf-8"});
        const Options full_way = Parse(arguments);
        platform::SystemCharsets charsets;
        Converter converter(options, charsets);
        Converter full_converter(full_way, charsets);
        for (const std::string& input : inputs) {
          // Taken as another form, an input reads as no text, which each
          // charset tells of in its own way.
          const std::string prefix = from == "plain" ? "http" : std::string(from) + "://";
          if (!from.empty() && input.compare(0, prefix.size(), prefix) != 0) continue;
          StringOutput out;
          StringOutput messages;
          StringOutput full_out;
          StringOutput full_messages;
          const std::string where = input + " to " + std::string(to) + " from " + std::string(from);
          EXPECT_EQ(converter.Convert(input, 1, out, messages),
                    full_converter.Convert(input, 1, full_out, full_messages))
              << where;
          EXPECT_EQ(out.text, full_out.text) << where;
          EXPECT_EQ(messages.text, full_messages.text) << where;
        }
      }
    }
}

TEST(Converter, FromTakesInputsAsTheDialogDoes) {
  const Case cases[] = {
      // Any ten bytes are the prefix; nothing is trimmed.
      {{"--from", "thunder"}, "XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==", "http://a.b/c\n"},
      {{"--from", "thunder"},
       "thunder://QUFodHRwOi8vYS5iL2NaWg== ",
       "http://a.b/c\n",
       "line 7: warning: Base64 text could not be decoded whole: stray 0x20 at position 25\n"},
      {{"--from", "thunder"}, "thun", "\n", "line 7: warning: markers AA ... ZZ missing\n"},
      {{"--from", "rayfile"}, "", "http://\n", "line 7: warning: empty address\n"},
      {{"--from", "plain", "--to", "qqdl"},
       " a",
       "qqdl://IGE=\n",
       "line 7: warning:  a: not a link or address\nline 7: warning: address starts or ends with "
       "blanks or controls (U+0020): left out of the request, as browsers do\n"},
      // Without --from the same text is no address, and fails.
      {{},
       "XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==",
       "\n",
       "line 7: XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==: not a link or address\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// A text that holds no link and no address fails in every form: an empty
// line, and the reason, never the text written as if it were an address.
TEST(Converter, WritesNoAddressForATextThatHoldsNone) {
  for (const OutputFormRow& row : kOutputForms) {
    const std::string_view to = row.name;
    Check({{"--to", to}, "hello", "\n", "line 7: hello: not a link or address\n"});
    Check({{"--to", to}, "url]x[/url", "\n", "line 7: url]x[/url: not a link or address\n"});
    Check({{"--to", to},
           "thunder:/QUFodHRwOi8vYS5iL2NaWg==",
           "\n",
           "line 7: not a link: its prefix is not thunder://\n"});
  }
}

// A link or address after a label or inside a sentence is read, and said to
// be taken out of its text.
TEST(Converter, TakesALinkOrAddressOutOfTheTextAroundIt) {
  const std::string taken =
      "line 7: warning: the link or address was taken out of the text "
      "around it\n";
  const Case cases[] = {
      {{},
       "\xE6\xAD\xA3\xE7\x89\x87\xEF\xBC\x9Athunder://QUFodHRwOi8vYS5iL2NaWg==",
       "http://a.b/c\n",
       taken},  // 正片：
      {{"--to", "aria2"},
       "\xE4\xB8\x8B\xE8\xBD\xBD\xEF\xBC\x9Ahttp://a.b/c.zip "
       "\xE5\xAF\x86\xE7\xA0\x81 1234",
       "http://a.b/c.zip\n  out=c.zip\n",
       taken},  // 下载：... 密码 1234
      {{"--to", "uri"},
       "see http://a.b/m.zip.",
       "http://a.b/m.zip\n",
       taken + "line 7: warning: address ended in '.': taken off as the punctuation of a "
               "sentence\n"},
      {{},
       "get qqdl://aHR0cDovL2EuYi9j or thunder://QUFodHRwOi8vYS5iL2RaWg==",
       "http://a.b/c\n",
       taken + "line 7: warning: text holds more than one link: the first is read\n"},
      {{"--strict"},
       "get qqdl://aHR0cDovL2EuYi9j",
       "\n",
       "line 7: the link or address was taken out of the text around it\n"},
      // Markup comes off in silence.
      {{"--to", "aria2"},
       "[url]thunder://QUFodHRwOi8vYS5iL2NaWg==[/url]",
       "http://a.b/c\n  out=c\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// An input that is no address but names a file gets a hint; a file's name
// that is read otherwise (here as a broken link) gets none.
TEST(Converter, SuggestsReadingAFileThatTheInputNames) {
  const std::string names[] = {"tarvik-hint-test.txt", "qqdl:tarvik-hint-test.txt"};
  for (const std::string& name : names) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    std::fclose(file);
  }
  const std::string hint =
      names[0] + ": not a link or address; to read a file, use -i " + names[0] + "\n";
  Check({{}, names[0], "\n", "line 7: " + hint});
  Check({{}, names[1], "\n", "line 7: not a link: its prefix is not qqdl://\n"});
  Check({{"--strict"}, names[0], "\n", "line 7: " + hint});
  Check({{"--from", "plain"}, names[0], names[0] + "\n", "line 7: warning: " + hint});
  for (const std::string& name : names)
    std::remove(name.c_str());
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
  // Four levels at most: the fifth stays wrapped once, and is said to be.
  Check({{},
         levels[5],
         levels[1] + "\n",
         "line 7: warning: address is itself a link still, after 4 links: it is read no deeper\n"});
  // The dialog unwraps nothing.
  Check({{"--from", "flashget"}, levels[3], levels[2] + "\n"});
}

TEST(Converter, StrictRejectsMalformedLinksWithAReason) {
  const Case cases[] = {
      // The four links that can carry the address, and why the fifth cannot.
      {{"--strict", "--to", "all"},
       "https://a.b/c",
       "plain: https://a.b/c\nthunder: thunder://QUFodHRwczovL2EuYi9jWlo=\n"
       "flashget: flashget://W0ZMQVNIR0VUXWh0dHBzOi8vYS5iL2NbRkxBU0hHRVRd\n"
       "qqdl: qqdl://aHR0cHM6Ly9hLmIvYw==\nrayfile: \n",
       "line 7: a RayFile link cannot carry this address: it always restores http://\n"},
      {{"--strict", "--to", "rayfile"},
       "https://a.b/c",
       "\n",
       "line 7: a RayFile link cannot carry this address: it always restores http://\n"},
      {{"--strict"},
       "thunder://QUFodHRwOi8vYS5iL2NkZQ==",
       "\n",
       "line 7: markers AA ... ZZ missing\n"},
      {{"--strict"},
       "thunder://QUFodHRwOi8vYS5iL2NaWg",
       "\n",
       "line 7: Base64 text lacks its padding\n"},
      {{"--strict"},
       "qqdl://aHR0cDov*L2EuYi9j",
       "\n",
       "line 7: Base64 text could not be decoded whole: stray '*' at position 9\n"},
      {{"--strict"},
       "qqdl://aHR0cDov L2EuYi9j",
       "\n",
       "line 7: Base64 text held blanks, read as '+'\n"},
      {{"--strict", "--to", "rayfile"},
       "https://a.b/c",
       "\n",
       "line 7: a RayFile link cannot carry this address: it always restores http://\n"},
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

// One line per input, whatever the address holds: taken as the dialog takes
// it, an address keeps its line breaks, written as their escapes.
TEST(Converter, WritesLineBreaksInAnAddressAsUrlEscapes) {
  const std::string told =
      "line 7: warning: address holds tabs or line breaks (U+000A): left out of the request, as "
      "browsers do\n";
  const Case cases[] = {
      {{"--from", "qqdl"}, "qqdl://aHR0cDovL2EKYg1j", "http://a%0Ab%0Dc\n", told},
      {{"--from", "qqdl", "--to", "all"},
       "qqdl://aHR0cDovL2EKYg1j",
       "plain: http://a%0Ab%0Dc\nthunder: thunder://QUFodHRwOi8vYQpiDWNaWg==\n"
       "flashget: flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hCmINY1tGTEFTSEdFVF0=\nqqdl: "
       "qqdl://aHR0cDovL2EKYg1j\nrayfile: fs2you://YQpiDWM=\n",
       told},
      {{"--from", "qqdl", "--to", "uri"}, "qqdl://aHR0cDovL2EKYg1j", "http://abc\n", told},
      {{"--from", "plain"},
       "a\nb",
       "a%0Ab\n",
       "line 7: warning: a%0Ab: not a link or address\n" + told},
      // A message shows a direction control as its escape: raw, it would
      // turn the rest of the message around.
      {{"--from", "plain"},
       "see \xE2\x80\xAE"
       "fdp.exe",
       "see \xE2\x80\xAE"
       "fdp.exe\n",
       "line 7: warning: see %E2%80%AEfdp.exe: not a link or address\n"
       "line 7: warning: address holds a direction control (U+202E)\n"},
      {{},
       "see \xE2\x80\xAE"
       "fdp.exe",
       "\n",
       "line 7: see %E2%80%AEfdp.exe: not a link or address\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// No terminal takes any of an address or a message for a command.
TEST(Converter, WritesControlCharactersAsUrlEscapes) {
  const std::string escape = "http://evil.example/\x1B[2K\x08http://good.example/x.exe";
  const std::string escaped = "http://evil.example/%1B[2K%08http://good.example/x.exe";
  const std::string told = "line 7: warning: address holds a control character (U+001B)\n";
  const Case cases[] = {
      {{}, BuildLink(F::Qqdl, escape), escaped + "\n", told},
      {{}, escape, escaped + "\n", told},
      {{"--to", "uri"}, escape, "http://evil.example/%1B[2K%08http://good.example/x.exe\n", told},
      // The euro sign leaves UTF-8 the only reading (GBK would read the C1
      // control and the blank as two Chinese characters).
      {{"--to", "all"},
       BuildLink(F::Qqdl, "http://a.b/\x7F\xC2\x9B\xC2\xA0\xE2\x82\xAC"),
       "plain: http://a.b/%7F%C2%9B\xC2\xA0\xE2\x82\xAC\n"
       "thunder: thunder://QUFodHRwOi8vYS5iL3/Cm8Kg4oKsWlo=\n"
       "flashget: flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvf8KbwqDigqxbRkxBU0hHRVRd\n"
       "qqdl: qqdl://aHR0cDovL2EuYi9/wpvCoOKCrA==\nrayfile: fs2you://YS5iL3/Cm8Kg4oKs\n",
       "line 7: warning: name read as UTF-8, though no charset reads it well\n"
       "line 7: warning: address holds a control character (U+007F)\n"},
      {{"--from", "plain"},
       "a\x1B]0;x\x07\x9B",
       "a%1B]0;x%07\x9B\n",
       "line 7: warning: a%1B]0;x%07\x9B: not a link or address\n" + told},
      {{"--strict"}, escape, "\n", "line 7: address holds a control character (U+001B)\n"},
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
      // What is not written is told of.
      {{"--extract", "--strict"}, "x thunder://QUFaWg== y", "", "line 7: empty address\n"},
      {{"--extract"},
       "x thunder://QUFaWg== y",
       "",
       "line 7: warning: empty address\nline 7: no address, not written\n"},
      {{"--extract"},
       "cut: thunder://QUFodHRwOi8vYS5i",
       "",
       "line 7: warning: markers AA ... ZZ missing\n"
       "line 7: link is incomplete, not written: its address may be cut\n"},
      // One download per address: in href and text, and in two schemes.
      {{"--extract"},
       "<a href=\"qqdl://aHR0cDovL2EuYi9j\">qqdl://aHR0cDovL2EuYi9j</a> or "
       "thunder://QUFodHRwOi8vYS5iL2NaWg== or fs2you://YS5iL2Q=",
       "http://a.b/c\nhttp://a.b/d\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// "http://a.b/中文.txt" in GBK and in UTF-8.
const std::string kGbkLink = "qqdl://aHR0cDovL2EuYi/W0M7ELnR4dA==";
const std::string kUtf8Link = "qqdl://aHR0cDovL2EuYi/kuK3mlocudHh0";
const std::string kUtf8Address = "http://a.b/\xE4\xB8\xAD\xE6\x96\x87.txt";
const std::string kGbkAddress = "http://a.b/\xD6\xD0\xCE\xC4.txt";
const std::string kUtf8Name = "\xE4\xB8\xAD\xE6\x96\x87.txt";

TEST(Converter, WritesExactRequestsAndReadableNamesForDownloaders) {
  const Case cases[] = {
      {{"--to", "uri"}, kGbkLink, "http://a.b/%D6%D0%CE%C4.txt\n"},
      {{"--to", "uri"}, kUtf8Link, "http://a.b/%E4%B8%AD%E6%96%87.txt\n"},
      {{"--to", "uri", "--charset", "gbk"}, kUtf8Address, "http://a.b/%D6%D0%CE%C4.txt\n"},
      {{"--to", "aria2"}, kGbkLink, "http://a.b/%D6%D0%CE%C4.txt\n  out=" + kUtf8Name + "\n"},
      {{"--to", "aria2"},
       kUtf8Link,
       "http://a.b/%E4%B8%AD%E6%96%87.txt\n  out=" + kUtf8Name + "\n"},
      {{"--to", "aria2"}, "http://a.b/", "http://a.b/\n"},
      {{"--to", "aria2"}, "http://a.b/down.php?id=123", "http://a.b/down.php?id=123\n"},
      {{"--to", "aria2"},
       "http://a.b/invoice%E2%80%AEfdp.exe",
       "http://a.b/invoice%E2%80%AEfdp.exe\n  out=invoice_fdp.exe\n"},
      {{"--to", "aria2"}, "http://a.b/NUL.txt", "http://a.b/NUL.txt\n  out=_NUL.txt\n"},
      // A name written in escapes reads in its charset, in a link or an
      // address, and warns as it would in its bytes.
      {{"--to", "aria2"},
       BuildLink(F::Qqdl, "http://a.b/%D6%D0%CE%C4.txt"),
       "http://a.b/%D6%D0%CE%C4.txt\n  out=" + kUtf8Name + "\n"},
      {{"--to", "aria2"},
       "http://a.b/%D6%D0%CE%C4.txt",
       "http://a.b/%D6%D0%CE%C4.txt\n  out=" + kUtf8Name + "\n"},
      // GBK's common 影, not UTF-8's lone Cyrillic Ӱ; --charset utf-8 takes
      // the other.
      {{"--to", "aria2"},
       "http://a.b/%D3%B0.txt",
       "http://a.b/%D3%B0.txt\n  out=\xE5\xBD\xB1.txt\n"},
      {{"--to", "aria2", "--charset", "utf-8"},
       "http://a.b/%D3%B0.txt",
       "http://a.b/%D3%B0.txt\n  out=\xD3\xB0.txt\n"},
      {{"--to", "aria2"},
       BuildLink(F::Thunder, "http://a.b/%C4%E3%BA%C3.txt"),
       "http://a.b/%C4%E3%BA%C3.txt\n  out=\xE4\xBD\xA0\xE5\xA5\xBD.txt\n",
       "line 7: warning: name read as GBK; it may be Big5, EUC-JP, EUC-KR\n"},
      // The name reads as its address does: "né" in UTF-8 is also the GBK
      // bytes of "n茅", which a name read apart from its Chinese path takes.
      {{"--to", "aria2"},
       "qqdl://aHR0cDovL2EuYi/pn7PkuZDnlLXlvbEvbsOpLm1wMw==",
       "http://a.b/%E9%9F%B3%E4%B9%90%E7%94%B5%E5%BD%B1/n%C3%A9.mp3\n  out=n\xC3\xA9.mp3\n"},
      {{"--to", "aria2"},
       "http://a.b/" + std::string(300, 'x') + ".zip",
       "http://a.b/" + std::string(300, 'x') + ".zip\n  out=" + std::string(121, 'x') +
           "\xE2\x80\xA6" + std::string(121, 'x') + ".zip\n",
       "line 7: warning: file name cut in the middle to 249 bytes\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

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
      {{"--charset", "utf-8"},
       kGbkLink,
       kGbkAddress + "\n",
       "line 7: warning: address is not valid UTF-8\n"},
      {{"--charset", "utf-8", "--strict"}, kGbkLink, "\n", "line 7: address is not valid UTF-8\n"},
      {{"--charset", "gbk", "--strict", "--to", "qqdl"},
       "http://a.b/\xF0\x9F\x98\x80",
       "\n",
       "line 7: address has no GBK form\n"},
      // A charset unsure fails --strict; one that the host's country settled
      // is a note, which --strict writes and accepts.
      {{"--strict"},
       BuildLink(F::Qqdl, "http://a.b/\xC4\xE3\xBA\xC3.txt"),
       "\n",
       "line 7: name read as GBK; it may be Big5, EUC-JP, EUC-KR\n"},
      {{"--strict"},
       BuildLink(F::Qqdl, "http://dl.example.cn/\xC4\xE3\xBA\xC3.txt"),
       "http://dl.example.cn/你好.txt\n",
       "line 7: note: name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, "
       "EUC-KR\n"},
  };
  for (const Case& c : cases)
    Check(c);
}

// After one huge input, an everyday one leaves the converter holding no more
// than before the huge one, but for the storage that always stays: the
// memory of a 3 MiB line goes back, in every form it is read as and written
// to, the short way or the full way. (With --extract the batch remembers each
// distinct address it has seen, huge ones too.)
TEST(Converter, GivesBackWhatAHugeInputLeft) {
  struct Discard final : Output {
    void Overflow(std::string_view /*bytes*/) override {}
  };
  const auto huge = [](std::string_view piece) {
    std::string address = "http://example.com/";
    while (address.size() < (3u << 20))
      address += piece;
    return address + ".zip";
  };
  const std::string gbk_bytes = huge("\xB2\xE2");
  std::string unpadded = BuildLink(F::Qqdl, huge("f") + "ab");
  while (unpadded.back() == '=')
    unpadded.pop_back();
  const struct {
    std::string huge;
    std::string everyday;
  } inputs[] = {
      {huge("f"), "http://a.b/c.zip"},
      {BuildLink(F::Thunder, huge("f")), BuildLink(F::Thunder, "http://a.b/c.zip")},
      {huge("%B2%E2"), "http://a.b/%B2%E2.zip"},
      {BuildLink(F::Thunder, gbk_bytes), BuildLink(F::Thunder, "http://a.b/\xB2\xE2.zip")},
      {unpadded, "qqdl://aHR0cDovL2EuYi9j"},
  };
  platform::SystemCharsets charsets;
  for (const OutputFormRow& form : kOutputForms) {
    const Options options = Parse({"--to", form.name});
    Converter converter(options, charsets);
    Discard out;
    Discard messages;
    for (const auto& input : inputs) {
      converter.Convert(input.everyday, 1, out, messages);
      const size_t before = testing::g_live_bytes;
      converter.Convert(input.huge, 2, out, messages);
      converter.Convert(input.everyday, 3, out, messages);
      EXPECT_LT(testing::g_live_bytes, before + kAlwaysKeptBytes)
          << "--to " << form.name << ", " << input.everyday;
    }
  }
}

}  // namespace
}  // namespace tarvik::cli
