#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/system_charsets.h"
#include "conversion/link_schemes.h"
#include "reading/byte_classes.h"
#include "reading/everyday.h"
#include "reading/extract.h"
#include "reading/html.h"
#include "reading/reader.h"
#include "reading/request.h"
#include "reading/segment.h"
#include "reading/vector_level.h"
#include "reading/warnings.h"

namespace tarvik::reading {
namespace {

using F = ConverterField;
using Warnings = std::vector<std::string>;

// A reader keeps a reference to its options: one made from a temporary would
// read a destroyed object.
static_assert(std::is_constructible_v<Reader, const ReadOptions&, Charsets&> &&
              !std::is_constructible_v<Reader, ReadOptions, Charsets&>);

// An address whose links hold "+" and "/", the characters that get mangled.
const std::string kAddress = "http://a.b/c?x=~~~";
const std::string kLink = "thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg==";

// The messages of `reading`'s warnings, in English as the CLI writes them.
Warnings MessagesOf(const Reading& reading) {
  Warnings messages;
  for (const Warning& warning : reading.warnings)
    messages.push_back(MessageOf(warning));
  return messages;
}

std::string ErrorOf(const Reading& reading) {
  return reading.error ? MessageOf(*reading.error) : "";
}

struct Pasted {
  std::string input;
  std::string address;
  Warnings warnings;  // without --strict; with it, the first is the error
};

class ReaderTest : public ::testing::Test {
 protected:
  Reading Read(const std::string& input, ReadOptions options = {}) {
    options_ = options;
    Reader reader(options_, charsets_);
    Reading reading;
    reader.Read(input, reading);
    return reading;
  }

  // Checks `pasted` without and with --strict.
  void Check(const Pasted& pasted) {
    const Reading loose = Read(pasted.input);
    EXPECT_EQ(loose.bytes, pasted.address) << pasted.input;
    EXPECT_EQ(MessagesOf(loose), pasted.warnings) << pasted.input;
    EXPECT_TRUE(loose.ok()) << pasted.input;
    const Reading strict = Read(pasted.input, {std::nullopt, Charset::Auto, true});
    EXPECT_TRUE(strict.warnings.empty()) << pasted.input;
    EXPECT_EQ(ErrorOf(strict), pasted.warnings.empty() ? "" : pasted.warnings.front())
        << pasted.input;
  }

  ReadOptions options_;
  platform::SystemCharsets charsets_;
};

TEST_F(ReaderTest, TakesCosmeticWrappersOffInSilence) {
  const Pasted cases[] = {
      {kLink, kAddress, {}},
      {"THUNDER://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg==", kAddress, {}},
      {" \t" + kLink + " \r", kAddress, {}},
      {"\xEF\xBB\xBF" + kLink, kAddress, {}},               // byte-order mark
      {"\xE3\x80\x80" + kLink + "\xC2\xA0", kAddress, {}},  // ideographic, no-break space
      {"\"" + kLink + "\"", kAddress, {}},
      {"'" + kLink + "'", kAddress, {}},
      {"\xE2\x80\x9C" + kLink + "\xE2\x80\x9D", kAddress, {}},  // “…”
      {"(" + kLink + ")", kAddress, {}},
      {kLink + ").", kAddress, {}},
      {kLink + "\xEF\xBC\x8C", kAddress, {}},  // ，
      {kLink + "\xE3\x80\x82", kAddress, {}},  // 。
      {kLink + "/", kAddress, {}},
      {"qqdl://aHR0cDovL2EuYi9j/", "http://a.b/c", {}},
      {"flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=&amp;1", "http://a.b/c", {}},
      {"<http://a.b/c>", "http://a.b/c", {}},
      // An address loses what cannot be part of it as a link does.
      {"\xE2\x80\x9Chttp://a.b/c.zip\xE2\x80\x9D\xE3\x80\x82", "http://a.b/c.zip", {}},  // “…”。
      {"http://a.b/c.zip\xE3\x80\x82", "http://a.b/c.zip", {}},                          // 。
      {"\xE2\x80\x9Chttp://a.b/c.zip\xE2\x80\x9D.", "http://a.b/c.zip", {}},  // “…”.
      {"http://a.b/c.zip\xEF\xBC\x89\xEF\xBC\x8C", "http://a.b/c.zip", {}},   // ），
      {"http://a.b/c.zip\xE3\x80\x8D\xE3\x80\x80", "http://a.b/c.zip", {}},   // 」
      {"http://a.b/\xEF\xBC\x88"
       "1\xEF\xBC\x89",
       "http://a.b/\xEF\xBC\x88"
       "1\xEF\xBC\x89",
       {}},  // （1）
      {"http://a.b/wiki/X_(Y)", "http://a.b/wiki/X_(Y)", {}},
      {BuildLink(F::Qqdl, BuildLink(F::Thunder, kAddress)), kAddress, {}},
  };
  for (const Pasted& c : cases)
    Check(c);
}

// Markup around a link, from forums (BBCode), pages (an anchor copied from
// the source) and Markdown, comes off as quotes do.
TEST_F(ReaderTest, TakesMarkupOff) {
  const std::string thunder = "thunder://QUFodHRwOi8vYS5iL2NaWg==";  // http://a.b/c
  const std::string qqdl = "qqdl://aHR0cDovL2EuYi9k";                // http://a.b/d
  const std::string second = "text holds more than one link: the first is read";
  const Pasted cases[] = {
      {"[url]" + thunder + "[/url]", "http://a.b/c", {}},
      {"[URL]" + thunder + "[/URL]", "http://a.b/c", {}},
      {"[url=" + thunder + "]\xE8\xBF\x85\xE9\x9B\xB7\xE4\xB8\x8B\xE8\xBD\xBD[/url]",
       "http://a.b/c",
       {}},  // 迅雷下载
      {"[url=\"" + thunder + "\"]get[/url]", "http://a.b/c", {}},
      {"[url=" + thunder + "]" + thunder + "[/url]", "http://a.b/c", {}},
      {"[url=#]" + thunder + "[/url]", "http://a.b/c", {}},
      {"[url=" + thunder + "]" + qqdl + "[/url]", "http://a.b/c", {second}},
      {"[img]http://a.b/p.jpg[/img]", "http://a.b/p.jpg", {}},
      {"[url=http://a.b/e.zip]get[/url]", "http://a.b/e.zip", {}},
      {"[b][url]" + qqdl + "[/url][/b]", "http://a.b/d", {}},
      {"\"[url]" + qqdl + "[/url]\"", "http://a.b/d", {}},
      {"<a href=\"" + thunder + "\">get</a>", "http://a.b/c", {}},
      {"<A HREF='" + thunder + "' target=_blank>get</A>", "http://a.b/c", {}},
      {"<a href=\"javascript:;\" thunderhref=\"" + thunder + "\">get</a>", "http://a.b/c", {}},
      {"<a href=\"http://a.b/f.zip?x=1&amp;y=2\">f</a>", "http://a.b/f.zip?x=1&y=2", {}},
      {"<a href=\"#\">" + qqdl + "</a>", "http://a.b/d", {}},
      {"[get](" + thunder + ")", "http://a.b/c", {}},
      {"![p](http://a.b/p.jpg \"title\")", "http://a.b/p.jpg", {}},
      {"[get](<http://a.b/h.zip>)", "http://a.b/h.zip", {}},
      // Copied out of a page's source, without its tag.
      {"http://a.b/f.zip?x=1&amp;y=2",
       "http://a.b/f.zip?x=1&y=2",
       {"address held HTML character references (&amp;): undone"}},
      {"http://a.b/f.zip?x=1&y=2", "http://a.b/f.zip?x=1&y=2", {}},
      // Brackets that are no markup come off as before.
      {"[" + thunder + "]", "http://a.b/c", {}},
      {"[http://a.b/c]", "http://a.b/c", {}},
  };
  for (const Pasted& c : cases)
    Check(c);
}

// A pasted address may end in what the sentence around it put there; it
// seldom ends so itself, and a request never needs it: taken off, and said.
// A link's Base64 text holds none of these marks, so they come off it in
// silence.
TEST_F(ReaderTest, TakesASentencesPunctuationOffAnAddressAndSaysSo) {
  const auto ended = [](std::string marks) {
    return Warnings{"address ended in '" + marks + "': taken off as the punctuation of a sentence"};
  };
  const Pasted cases[] = {
      {"http://a.b/c.zip.", "http://a.b/c.zip", ended(".")},
      {"http://a.b/c.", "http://a.b/c", ended(".")},
      {"http://a.b/c.zip,", "http://a.b/c.zip", ended(",")},
      {"http://a.b/c.zip!?", "http://a.b/c.zip", ended("!?")},
      {"http://a.b/c.zip:", "http://a.b/c.zip", ended(":")},
      {"http://a.b/c.zip;", "http://a.b/c.zip", ended(";")},
      {"http://a.b/c)", "http://a.b/c", ended(")")},
      {"http://a.b/c.zip).", "http://a.b/c.zip", ended(").")},
      {"http://a.b/c]", "http://a.b/c", ended("]")},
      {"\"http://a.b/n.zip\",", "http://a.b/n.zip", ended("\",")},
      {"'http://a.b/n.zip'.", "http://a.b/n.zip", ended("'.")},
      // What is part of the address stays.
      {"http://a.b/wiki/X_(Y)", "http://a.b/wiki/X_(Y)", {}},
      {"http://[::1]/c.zip", "http://[::1]/c.zip", {}},
      {"http://a.b/?x=1&amp;",
       "http://a.b/?x=1&",
       {"address held HTML character references (&amp;): undone"}},
      {"http://a.b/it's", "http://a.b/it's", {}},
      {"http://a.b/(1)", "http://a.b/(1)", {}},
      // Prose glued to a file's name, beyond ASCII, is none of it.
      {"http://a.b/e.zip\xEF\xBC\x88\xE6\x8F\x90\xE5\x8F\x96\xE7\xA0\x81"
       "abcd\xEF\xBC\x89",
       "http://a.b/e.zip",
       {"text right after the file's name taken off as no part of it: "
        "\xEF\xBC\x88\xE6\x8F\x90\xE5\x8F\x96\xE7\xA0\x81"
        "abcd\xEF\xBC\x89"}},  // （提取码abcd）
      {"http://a.b/i.rar\xE4\xB8\x8B\xE8\xBD\xBD",
       "http://a.b/i.rar",
       {"text right after the file's name taken off as no part of it: "
        "\xE4\xB8\x8B\xE8\xBD\xBD"}},  // 下载
      // A name in another script, and a number before it, stay.
      {"http://a.b/\xE6\xB5\x8B\xE8\xAF\x95.zip", "http://a.b/\xE6\xB5\x8B\xE8\xAF\x95.zip", {}},
      {"http://a.b/\xE7\xAC\xAC"
       "1.5\xE9\x9B\x86",
       "http://a.b/\xE7\xAC\xAC"
       "1.5\xE9\x9B\x86",
       {}},
      {"http://a.b/a.zip\xE5\x8C\x85.rar", "http://a.b/a.zip\xE5\x8C\x85.rar", {}},
      {"http://a.b/v.html#\xE7\xAC\xAC", "http://a.b/v.html#\xE7\xAC\xAC", {}},
      // After a link, in silence.
      {"thunder://QUFodHRwOi8vYS5iL2NaWg==.", "http://a.b/c", {}},
      {"qqdl://aHR0cDovL2EuYi9j).", "http://a.b/c", {}},
      {"qqdl://aHR0cDovL2EuYi9j\xEF\xBC\x89\xE3\x80\x82", "http://a.b/c", {}},  // ）。
  };
  for (const Pasted& c : cases)
    Check(c);
}

// A "/" that follows a complete Base64 text is the browser's; one that
// completes it is the text's own.
TEST_F(ReaderTest, KeepsASlashThatIsPartOfTheBase64Text) {
  const Pasted cases[] = {
      {" qqdl://Pz8/", "???", {}},         // the full way
      {" qqdl://Pz8/Pz8/", "??????", {}},  // a "/" in the last group
      {" qqdl://Pz8//", "???", {}},        // the text's, then the browser's
      {" qqdl://Pz8/Pw==/", "????", {}},   // the browser's after padding
      {"qqdl://Pz8/", "???", {}},          // the short way
  };
  for (const Pasted& c : cases)
    Check(c);
}

TEST_F(ReaderTest, WarnsOfControlDirectionAndInvisibleCharacters) {
  const std::string escape = "http://evil.example/\x1B[2Khttp://good.example/x.exe";
  const std::string override =
      "http://a.b/invoice\xE2\x80\xAE"
      "fdp.exe";
  const std::string mixed =
      "http://a.b/\xC2\x9B"
      "1\x01"
      "2\xE2\x80\x8B"
      "3\xE2\x81\xA6\xC2\xAD\x1B.zip";
  const Pasted cases[] = {
      {BuildLink(F::Qqdl, escape), escape, {"address holds a control character (U+001B)"}},
      {escape, escape, {"address holds a control character (U+001B)"}},
      {BuildLink(F::Thunder, override), override, {"address holds a direction control (U+202E)"}},
      {override, override, {"address holds a direction control (U+202E)"}},
      {BuildLink(F::Qqdl,
                 "http://a.b/a\xE2\x80\x8B"
                 "b"),
       "http://a.b/a\xE2\x80\x8B"
       "b",
       {"address holds an invisible character (U+200B)"}},
      {BuildLink(F::Qqdl, mixed),
       mixed,
       {"address holds a control character (U+009B)",
        "address holds an invisible character (U+200B)",
        "address holds a direction control (U+2066)"}},
  };
  for (const Pasted& c : cases)
    Check(c);
}

// As browsers take a URL: C0 controls and blanks off its ends, tabs and line
// breaks out of it, each kind told at its first character.
TEST_F(ReaderTest, LeavesOutWhatBrowsersLeaveOutOfAnAddress) {
  const std::string ends = "address starts or ends with blanks or controls (U+00";
  const std::string inside = "address holds tabs or line breaks (U+00";
  const std::string as_browsers = "): left out of the request, as browsers do";
  const Pasted cases[] = {
      {"thunder://QUFodHRwOi8vYS5iL2MuemlwClpa", "http://a.b/c.zip", {ends + "0A" + as_browsers}},
      {BuildLink(F::Thunder, "http://a.b/c.zip\r\n"),
       "http://a.b/c.zip",
       {ends + "0D" + as_browsers}},
      {BuildLink(F::Qqdl, "http://a.b/c.zip "), "http://a.b/c.zip", {ends + "20" + as_browsers}},
      {BuildLink(F::FlashGet, " http://a.b/c.zip"),
       "http://a.b/c.zip",
       {ends + "20" + as_browsers}},
      {BuildLink(F::Qqdl, "http://a.b/c.zip\x1B"), "http://a.b/c.zip", {ends + "1B" + as_browsers}},
      {BuildLink(F::RayFile, "http://a.b/c\r\nd.zip"),
       "http://a.b/cd.zip",
       {inside + "0D" + as_browsers}},
      {BuildLink(F::Qqdl, "http://a.b/c\td.zip\n"),
       "http://a.b/cd.zip",
       {ends + "0A" + as_browsers, inside + "09" + as_browsers}},
      // Taken off, a blank no longer hides a link inside the link.
      {BuildLink(F::Qqdl, " " + BuildLink(F::Thunder, "http://a.b/c")),
       "http://a.b/c",
       {ends + "20" + as_browsers}},
      {"http://a.b/c\nd.zip", "http://a.b/cd.zip", {inside + "0A" + as_browsers}},
      {"http://a.b/c.zip\x01", "http://a.b/c.zip", {ends + "01" + as_browsers}},
      // Nothing left is said to be nothing.
      {BuildLink(F::Thunder, " \n"), "", {ends + "20" + as_browsers, "empty address"}},
  };
  for (const Pasted& c : cases)
    Check(c);
}

// Read raw, bytes that are no UTF-8 may hold what reads as a direction or an
// invisible character in UTF-8 ("C2 AD", a soft hyphen) as a piece of
// another charset's character: only their controls are told.
TEST_F(ReaderTest, TellsOnlyTheControlsOfRawBytesThatAreNoUtf8) {
  const struct {
    std::string address;
    Warnings warnings;
  } cases[] = {
      {"http://a.b/\xC2\xAD\xB2\xE2", {}},  // GBK, no UTF-8
      {"http://a.b/\xC2\xAD\xD3", {}},
      {"http://a.b/\xC2\xAD\xB2\xE2\x1B.zip", {"address holds a control character (U+001B)"}},
      {"http://a.b/\xC2\x95\xD3", {"address holds a control character (U+0095)"}},
      {"http://a.b/\xC2\xAD", {"address holds an invisible character (U+00AD)"}},  // UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessagesOf(Read(BuildLink(F::Qqdl, c.address), {std::nullopt, Charset::Raw, false})),
              c.warnings)
        << c.address;
  }
}

TEST_F(ReaderTest, RepairsMangledBase64TextAndSaysSo) {
  const Pasted cases[] = {
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1 fn5aWg==",
       kAddress,
       {"Base64 text held blanks, read as '+'"}},
      {"thunder://QUFodHRwOi8vYS5iL2M%2FeD1%2Bfn5aWg%3D%3D",
       kAddress,
       {"Base64 text held percent escapes (%2B, %2F, %3D)"}},
      {"thunder://QUFodHRwOi8vYS5iL2M_eD1-fn5aWg==",
       kAddress,
       {"Base64 text used the URL-safe alphabet ('-', '_')"}},
      {"thunder%3A%2F%2FQUFodHRwOi8vYS5iL2M%2FeD1%2Bfn5aWg%3D%3D",
       kAddress,
       {"link was percent-encoded"}},
      {"THUNDER%3a%2f%2fQUFodHRwOi8vYS5iL2M%2FeD1%2Bfn5aWg%3D%3D",
       kAddress,
       {"link was percent-encoded"}},
      {"thunder://QUFodHRwOi8vYS5iL2M&#47;eD1&#43;fn5aWg&#61;&#61;",
       kAddress,
       {"Base64 text held HTML character references"}},
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1\n+fn5aWg==",
       kAddress,
       {"Base64 text was broken across lines"}},
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg", kAddress, {"Base64 text lacks its padding"}},
      {"\"thunder://QUFodHRwOi8vYS5iL2M/eD1 fn5aWg\".",
       kAddress,
       {"Base64 text held blanks, read as '+'", "Base64 text lacks its padding"}},
      // A blank before another link parts two links: it is no "+".
      {kLink + " thunder://QUFodHRwOi8vYS5iL2RaWg==",
       kAddress,
       {"text holds more than one link: the first is read"}},
      {"qqdl://aHR0cDovL2EuYi9j \t fs2you://YS5iL2Q=",
       "http://a.b/c",
       {"text holds more than one link: the first is read"}},
  };
  for (const Pasted& c : cases)
    Check(c);
}

TEST_F(ReaderTest, WarnsOfWhatItCannotReadWhole) {
  const Pasted cases[] = {
      {"qqdl://aHR0cDovL2EuYi9j*aGk=",
       "http://a.b/c",
       {"Base64 text could not be decoded whole: stray '*' at position 17"}},
      {"qqdl://aHR0cDovL2EuYi9j\xE2\x80\xA6",
       "http://a.b/c",
       {"Base64 text could not be decoded whole: stray 0xE2 at position 17"}},
      {"qqdl://aHR0cDovL2EuYi9jZ",
       "http://a.b/c",
       {"Base64 text is cut short: its last character is left over"}},
      {"thunder://aHR0cDovL2EuYi9j", "tp://a.b", {"markers AA ... ZZ missing"}},
      {"thunder://QUFaWg==", "", {"empty address"}},
      {"qqdl://aHR0cDovL2EAYg==", "http://a", {"address holds a zero byte"}},
  };
  for (const Pasted& c : cases)
    Check(c);
}

// A text that is no link and no address has none to give: it is rejected,
// with or without --strict. Its bytes are still there, for the page's
// fields, which convert whatever is typed, as the dialog does.
TEST_F(ReaderTest, RejectsWhatIsNoLinkAndNoAddress) {
  const struct {
    std::string input;
    std::string error;
  } cases[] = {
      {"links.txt", "not a link or address"},
      {"C:\\Users\\me\\links.txt", "not a link or address"},
      {"d:/links.txt", "not a link or address"},
      {"a.b/c.zip", "not a link or address"},
      {"thunder:/QUFodHRwOi8vYS5iL2NaWg==", "not a link: its prefix is not thunder://"},
      {"FS2YOU:YS5iL2M=", "not a link: its prefix is not fs2you://"},
  };
  for (const auto& c : cases) {
    for (const bool strict : {false, true}) {
      const Reading reading = Read(c.input, {std::nullopt, Charset::Auto, strict});
      EXPECT_EQ(ErrorOf(reading), c.error) << c.input;
      EXPECT_TRUE(reading.warnings.empty()) << c.input;
      EXPECT_EQ(reading.bytes, c.input) << c.input;
    }
    // Taken as the dialog takes it, it is an address all the same.
    const Reading as_plain = Read(c.input, {F::Plain, Charset::Auto, false});
    EXPECT_TRUE(as_plain.ok()) << c.input;
    EXPECT_EQ(MessagesOf(as_plain), Warnings{c.error}) << c.input;
  }
}

TEST_F(ReaderTest, FromTakesTheTextExactlyAsTheDialogDoes) {
  const ReadOptions from_thunder{F::Thunder, Charset::Auto, false};
  // Any ten bytes are the prefix; nothing is trimmed or repaired.
  EXPECT_EQ(Read("XXXXXXXXXXQUFodHRwOi8vYS5iL2NaWg==", from_thunder).bytes, "http://a.b/c");
  const Reading blank = Read(" thunder://QUFodHRwOi8vYS5iL2NaWg==", from_thunder);
  EXPECT_EQ(blank.bytes, ParseLink(F::Thunder, " thunder://QUFodHRwOi8vYS5iL2NaWg=="));
  EXPECT_FALSE(blank.warnings.empty());
  EXPECT_EQ(Read("", {F::RayFile, Charset::Auto, false}).bytes, "http://");
  // The address keeps what browsers leave out of it, and says so.
  const Reading line_break = Read("thunder://QUFodHRwOi8vYS5iL2MuemlwClpa", from_thunder);
  EXPECT_EQ(line_break.bytes, "http://a.b/c.zip\n");
  EXPECT_EQ(MessagesOf(line_break),
            Warnings{"address starts or ends with blanks or controls (U+000A): left out of the "
                     "request, as browsers do"});
  EXPECT_EQ(ErrorOf(Read("xqdl://aHR0cDovL2EuYi9j", {F::Qqdl, Charset::Auto, true})),
            "not a qqdl link (no qqdl://)");
}

TEST_F(ReaderTest, UnwrapsFourLinksDeepAtMost) {
  std::vector<std::string> levels{"http://a.b/c"};
  for (const F form : {F::Qqdl, F::Thunder, F::FlashGet, F::Qqdl, F::Thunder})
    levels.push_back(BuildLink(form, levels.back()));
  EXPECT_EQ(Read(levels[4]).bytes, levels[0]);
  EXPECT_TRUE(Read(levels[4]).warnings.empty());
  // Deeper, what is given is a link still, and said to be.
  EXPECT_EQ(Read(levels[5]).bytes, levels[1]);
  EXPECT_EQ(MessagesOf(Read(levels[5])),
            std::vector<std::string>{
                "address is itself a link still, after 4 links: it is read no deeper"});
}

// Only RayFile restores a front of its own; the other links carry anything.
TEST_F(ReaderTest, SaysWhenRayFileCannotCarryTheAddress) {
  const struct {
    std::string address;
    bool carried;
  } cases[] = {{"http://a.b/c", true},
               {"HTTP://a.b/c", true},
               {"https://a.b/c", false},
               {"ftp://a.b/c", false},
               {"http:/", false}};
  for (const auto& c : cases) {
    for (const bool strict : {false, true}) {
      for (const F field : kAllFields) {
        ReadOptions options{std::nullopt, Charset::Auto, strict};
        Reader reader(options, charsets_);
        Reading reading;
        reader.Read(c.address, reading);
        const size_t known = reading.warnings.size();
        reader.CheckCarried(field, reading);
        const std::string said = strict ? ErrorOf(reading)
                                 : reading.warnings.size() == known
                                     ? ""
                                     : MessageOf(reading.warnings.back());
        const bool carried = c.carried || field != F::RayFile;
        EXPECT_EQ(said, carried ? ""
                                : "a RayFile link cannot carry this address: it always restores "
                                  "http://")
            << c.address << " as " << static_cast<int>(field);
      }
    }
  }
}

// The short way that Read takes for an everyday link reads exactly what the
// full reading reads, and only the inputs that need nothing more take it.
TEST_F(ReaderTest, ReadsEachCharsetAndSaysWhenItIsUnsure) {
  const struct {
    std::string address;  // as the link carries it
    Charset charset;
    std::string text;
    Warnings warnings;
    // Whether the one warning is a note, which --strict accepts; else, with
    // --strict, the first warning is the error.
    bool note = false;
  } cases[] = {
      // GB2312's level 1 shares these codes with Big5's frequent block,
      // JIS X 0208's level 1 and KS X 1001's Hangul.
      {"http://a.b/\xC4\xE3\xBA\xC3.txt",
       Charset::Auto,
       "http://a.b/你好.txt",
       {"name read as GBK; it may be Big5, EUC-JP, EUC-KR"}},
      {"http://a.b/\xC4\xE3\xBA\xC3.txt", Charset::Gbk, "http://a.b/你好.txt", {}},
      {"http://a.b/\xD6\xD0\xCE\xC4.txt", Charset::Auto, "http://a.b/中文.txt", {}},
      // A trail byte below 0xA1 is not GB2312: these bytes are "Ā" in UTF-8.
      {"http://a.b/\xC4\x80.txt",
       Charset::Auto,
       "http://a.b/Ā.txt",
       {"name read as UTF-8; it may be GBK"}},
      {"http://a.b/\xB9\x71\xBC\x76.mp4", Charset::Auto, "http://a.b/電影.mp4", {}},
      {"http://a.b/\xB9\x71\xBC\x76.mp4", Charset::Big5, "http://a.b/電影.mp4", {}},
      {"http://a.b/\x90\xE7\x82\xC6\x90\xE7\x90\x71.mkv",
       Charset::Auto,
       "http://a.b/千と千尋.mkv",
       {}},
      {"http://a.b/\x90\xE7\x82\xC6\x90\xE7\x90\x71.mkv",
       Charset::ShiftJis,
       "http://a.b/千と千尋.mkv",
       {}},
      {"http://a.b/\xC0\xE9\xA4\xC8\xC0\xE9\xBF\xD2.mkv",
       Charset::EucJp,
       "http://a.b/千と千尋.mkv",
       {}},
      {"http://a.b/\xB1\xE2\xBB\xFD\xC3\xE6.mp4",
       Charset::Auto,
       "http://a.b/扁积面.mp4",
       {"name read as GBK; it may be Big5, EUC-JP, EUC-KR"}},
      {"http://a.b/\xB1\xE2\xBB\xFD\xC3\xE6.mp4", Charset::EucKr, "http://a.b/기생충.mp4", {}},
      // One decision for the whole address: a folder or a query value that
      // only GBK reads well settles the name's charset too.
      {"http://a.b/\xD6\xD0\xCE\xC4/\xC4\xE3\xBA\xC3.txt",
       Charset::Auto,
       "http://a.b/中文/你好.txt",
       {}},
      {"http://a.b/\xC4\xE3\xBA\xC3.txt?t=\xD6\xD0\xCE\xC4",
       Charset::Auto,
       "http://a.b/你好.txt?t=中文",
       {}},
      // A server names its files in its country's charset: a reading in it
      // takes a tie, and where only other countries' charsets stay as
      // plausible, a note names them. GBK, which servers everywhere carry,
      // and UTF-8 leave the charset unsure.
      {"http://dl.example.cn/\xC4\xE3\xBA\xC3.txt",
       Charset::Auto,
       "http://dl.example.cn/你好.txt",
       {"name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, EUC-KR"},
       true},
      {"ftp://me:pw@DL.Example.COM.CN.:21/\xC4\xE3\xBA\xC3.txt",
       Charset::Auto,
       "ftp://me:pw@DL.Example.COM.CN.:21/你好.txt",
       {"name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, EUC-KR"},
       true},
      {"http://dl.example.xn--fiqs8s/\xC4\xE3\xBA\xC3.txt",
       Charset::Auto,
       "http://dl.example.xn--fiqs8s/你好.txt",
       {"name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, EUC-KR"},
       true},
      // 黑貓 in Big5 is GB2312 too: on a .cn host it is read as GBK, but not
      // in silence.
      {"http://dl.example.cn/\xB6\xC2\xBF\xDF.mp3",
       Charset::Auto,
       "http://dl.example.cn/堵窟.mp3",
       {"name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, EUC-KR"},
       true},
      {"http://dl.example.cn/\xC4\x80.txt",
       Charset::Auto,
       "http://dl.example.cn/Ā.txt",
       {"name read as UTF-8; it may be GBK"}},
      {"http://dl.example.co.kr/\xB1\xE2\xBB\xFD\xC3\xE6.mp4",
       Charset::Auto,
       "http://dl.example.co.kr/기생충.mp4",
       {"name read as EUC-KR; it may be GBK, Big5, EUC-JP"}},
      {"http://dl.example.jp/\xC5\xEC\xB5\xFE.zip",
       Charset::Auto,
       "http://dl.example.jp/東京.zip",
       {"name read as EUC-JP; it may be GBK, Big5, EUC-KR"}},
      {"http://dl.example.com.tw/\xB6\xC2\xBF\xDF.mp3",
       Charset::Auto,
       "http://dl.example.com.tw/黑貓.mp3",
       {"name read as Big5; it may be GBK, EUC-JP, EUC-KR"}},
      // Kana tell a Japanese name, but a Chinese server names Japanese files
      // in GBK: on its host the tie goes to GBK.
      {"http://a.b/\xC7\xA7\xA4\xC8.mkv",
       Charset::Auto,
       "http://a.b/認と.mkv",
       {"name read as EUC-JP; it may be GBK"}},
      {"http://dl.example.cn/\xC7\xA7\xA4\xC8.mkv",
       Charset::Auto,
       "http://dl.example.cn/千と.mkv",
       {"name read as GBK, the charset of its host's country; it may be EUC-JP"},
       true},
      // No tie: a clearly better reading wins whatever the host.
      {"http://dl.example.kr/\xD6\xD0\xCE\xC4.txt",
       Charset::Auto,
       "http://dl.example.kr/中文.txt",
       {}},
      {"http://dl.example.cn/\xB9\x71\xBC\x76.mp4",
       Charset::Auto,
       "http://dl.example.cn/電影.mp4",
       {}},
      // Only the host counts: not the user before "@", nor a folder.
      {"ftp://dl.example.cn@a.b/\xC4\xE3\xBA\xC3.txt",
       Charset::Auto,
       "ftp://dl.example.cn@a.b/你好.txt",
       {"name read as GBK; it may be Big5, EUC-JP, EUC-KR"}},
      {"http://a.b/dl.example.kr/\xB1\xE2\xBB\xFD\xC3\xE6.mp4",
       Charset::Auto,
       "http://a.b/dl.example.kr/扁积面.mp4",
       {"name read as GBK; it may be Big5, EUC-JP, EUC-KR"}},
      // A C1 control is no name's: GBK's traditional 聲, not UTF-8's U+0095.
      {"http://a.b/\xC2\x95.mp3", Charset::Auto, "http://a.b/聲.mp3", {}},
      {"http://a.b/\xC2\x95.mp3",
       Charset::Big5,
       "http://a.b/\xC2\x95.mp3",
       {"address is not valid Big5", "address holds a control character (U+0095)"}},
  };
  for (const auto& c : cases) {
    const std::string link = BuildLink(F::Qqdl, c.address);
    const Reading loose = Read(link, {std::nullopt, c.charset, false});
    EXPECT_EQ(loose.Text(), c.text) << c.text;
    EXPECT_EQ(MessagesOf(loose), c.warnings) << c.text;
    const Reading strict = Read(link, {std::nullopt, c.charset, true});
    EXPECT_EQ(ErrorOf(strict), c.warnings.empty() || c.note ? "" : c.warnings.front()) << c.text;
    EXPECT_EQ(MessagesOf(strict), c.note ? c.warnings : Warnings()) << c.text;
  }
}

// A name written in escapes is in a charset all the same: the one decided
// for the address with them decoded. The address is shown as it is, with
// its escapes; the name is read in that charset, and warns as a name in its
// bytes would.
TEST_F(ReaderTest, ReadsANameWrittenInEscapesInItsCharset) {
  const struct {
    std::string address;
    std::string name;
    Warnings warnings;
    std::string shown = "";  // where it is not the address as it is
  } cases[] = {
      {"http://a.b/%D6%D0%CE%C4.rar", "中文.rar", {}},
      {"http://a.b/%d6%d0%ce%c4.rar?x=1", "中文.rar", {}},
      {"http://a.b/%C4%E3%BA%C3.txt",
       "你好.txt",
       {"name read as GBK; it may be Big5, EUC-JP, EUC-KR"}},
      {"http://dl.example.cn/%C4%E3%BA%C3.txt",
       "你好.txt",
       {"name read as GBK, the charset of its host's country; it may be Big5, EUC-JP, EUC-KR"}},
      {"http://a.b/%B9%71%BC%76.mp4", "電影.mp4", {}},
      {"http://a.b/%E4%B8%AD%E6%96%87.rar", "中文.rar", {}},
      // The folder's bytes and the name's escapes are one address's.
      {"http://a.b/\xD6\xD0\xCE\xC4/%C4%E3%BA%C3.txt",
       "你好.txt",
       {},
       "http://a.b/中文/%C4%E3%BA%C3.txt"},
      // Bytes that no charset reads keep their escapes, as before.
      {"http://a.b/caf%E9.txt", "caf%E9.txt", {}},
      // Read as UTF-8 with its escapes decoded, the name's bytes beside
      // them are not: the address is decided as it stands, and warns.
      {"http://a.b/%E4\xB8\xAD.txt",
       "中.txt",
       {"name read as GBK; it may be Big5, EUC-JP, EUC-KR"},
       "http://a.b/%E4腑.txt"},
      // Escapes elsewhere count for nothing.
      {"http://a.b/%D6%D0/a.txt", "a.txt", {}},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(BuildLink(F::Thunder, c.address));
    EXPECT_EQ(reading.Text(), c.shown.empty() ? c.address : c.shown) << c.address;
    EXPECT_EQ(FileNameOf(reading.bytes, reading.charset, charsets_), c.name) << c.address;
    EXPECT_EQ(MessagesOf(reading), c.warnings) << c.address;
    // Typed as it is, an address of printable ASCII names its file alike.
    if (!IsPrintableAscii(c.address)) continue;
    const Reading typed = Read(c.address);
    EXPECT_EQ(typed.Text(), c.address) << c.address;
    EXPECT_EQ(FileNameOf(typed.bytes, typed.charset, charsets_), c.name) << c.address;
    EXPECT_EQ(MessagesOf(typed), c.warnings) << c.address;
  }
}

TEST_F(ReaderTest, WritesAPlainAddressInTheChosenCharset) {
  const struct {
    std::string address;
    Charset charset;
    std::string bytes;
    Warnings warnings;
  } cases[] = {
      {"http://a.b/電影.mp4", Charset::Big5, "http://a.b/\xB9\x71\xBC\x76.mp4", {}},
      {"http://a.b/기생충.mp4", Charset::EucKr, "http://a.b/\xB1\xE2\xBB\xFD\xC3\xE6.mp4", {}},
      {"http://a.b/千と千尋.mkv",
       Charset::ShiftJis,
       "http://a.b/\x90\xE7\x82\xC6\x90\xE7\x90\x71.mkv",
       {}},
      {"http://a.b/电影.mp4", Charset::Big5, "http://a.b/电影.mp4", {"address has no Big5 form"}},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(c.address, {std::nullopt, c.charset, false});
    EXPECT_EQ(reading.bytes, c.bytes) << c.address;
    EXPECT_EQ(MessagesOf(reading), c.warnings) << c.address;
  }
}

TEST_F(ReaderTest, TakesTheShortWayOnlyWhereItReadsTheSame) {
  const std::string thunder = BuildLink(F::Thunder, "http://a.b/c");  // padding "="
  const struct {
    std::string input;
    bool everyday;
  } cases[] = {
      {kLink, true},
      {thunder, true},
      {BuildLink(F::Thunder, "http://a.b/cd"), true},  // no padding
      {BuildLink(F::FlashGet, kAddress), true},
      {BuildLink(F::Qqdl, "ftp://a.b/ ~"), true},
      {BuildLink(F::RayFile, "http://a.b/c"), true},
      {"THUNDER://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg==", false},  // as no scheme writes it
      {"thunder%3A%2F%2FQUFodHRwOi8vYS5iL2M/eD1+fn5aWg==", false},
      {" " + kLink, false},
      {kLink + ".", false},
      {kLink + "/", false},
      {BuildLink(F::FlashGet, kAddress) + "&1", false},
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg", false},   // padding missing
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg=", false},  // half of it
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWh==", true},  // stray bits, strict alone
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg==AAAA", false},
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1 fn5aWg==", false},
      {"thunder://QUFodHRwOi8vYS5iL2M_eD1-fn5aWg==", false},  // URL-safe alphabet
      {"thunder://QUFodHRwOi8vYS5iL2M%2FeD1+fn5aWg==", false},
      {"thunder://QUFodHRwOi8vYS5iL2M/eD1+fn5aWg&#61;&#61;", false},
      {"thunder://", false},
      {"thunder://====", false},
      {BuildLink(F::Thunder, ""), false},  // empty address
      {BuildLink(F::Qqdl, ""), false},
      {BuildLink(F::Qqdl, "http://a.b/\t"), false},  // a control character
      {BuildLink(F::Qqdl, "http://a.b/\r\n"), false},
      {BuildLink(F::Qqdl, "http://a.b/c "), false},  // a blank that browsers leave out
      {BuildLink(F::Thunder, " http://a.b/c"), false},
      {BuildLink(F::Qqdl, std::string("http://a.b/\0c", 13)), false},
      {BuildLink(F::Qqdl, "http://a.b/\x7F"), false},
      {BuildLink(F::Qqdl, "http://a.b/\xE4\xBD\xA0"), false},                // UTF-8
      {BuildLink(F::Qqdl, "http://a.b/\xC4\xE3"), false},                    // GBK
      {BuildLink(F::Thunder, thunder), false},                               // a link in a link
      {"thunder://" + BuildLink(F::Qqdl, "http://a.b/c").substr(7), false},  // no markers
      {BuildLink(F::RayFile, "ftp://a.b/c"), true},  // carried as RayFile carries it
      {kAddress, true},
      {"ftp://a.b/c.", false},  // punctuation that a sentence puts after it
      {"ed2k://|file|a|1|b|/", true},
      {"http://\xE4\xBD\xA0/a", true},
      {"http://\xC4\xE3/a", true},  // not UTF-8: under --charset utf-8 the full way
      {"http://a.b/\xE4\xBD\xA0", false},
      {"http://a.b/c ", false},
      {"\"http://a.b/c\"", false},
      {"(http://a.b/c)", false},
      {"http://a.b/c\xE3\x80\x80", false},
      {"http://a.b/c\xE3\x80\x82", false},   // 。
      {"http://a.b/c\xE2\x80\x9D.", false},  // ”.
      {"http://a.b/c\xE2\x80\x8B", false},   // zero-width space
      {"http://a.b/\x1B[2Kc", false},        // a control character
      {"http://a.b/\xE2\x80\xAE"
       "c",
       false},  // a direction control
      {"http://a.b/c)", false},
      {"http://a.b/?x=1&amp;y=2", false},  // an HTML character reference
      {"http://a.b/?x=1&y=2", true},
      {"<a href=\"http://a.b/?x=1&amp;y=2\">x</a>", false},
      {"http://a.b/c\td", false},
      {"http://a.b/wiki/X_(Y)", true},
      {"thunder:/QUFo", false},  // a broken prefix
      {"thunder:QUFo", false},
      {"a.b/c", false},                     // no scheme
      {"C:\\Users\\me\\links.txt", false},  // a Windows path
      {"", false},
  };
  for (const auto& c : cases) {
    std::string room;
    std::string_view address;
    const bool link = ReadEverydayLink(c.input, false, room, address) != F::Plain;
    EXPECT_EQ(link || IsEverydayAddress(c.input), c.everyday) << c.input;
    for (const Charset charset : {Charset::Auto, Charset::Raw, Charset::Utf8, Charset::Gbk}) {
      for (const bool strict : {false, true}) {
        const bool everyday =
            link ? ReadEverydayLink(c.input, strict, room, address) != F::Plain : c.everyday;
        options_ = {std::nullopt, charset, strict};
        Reader reader(options_, charsets_);
        Reading quick;
        Reading full;
        reader.Read(c.input, quick);
        reader.ReadInFull(c.input, full);
        const std::string where = c.input + " charset " +
                                  std::to_string(static_cast<int>(charset)) +
                                  (strict ? " strict" : "");
        EXPECT_EQ(quick.form, full.form) << where;
        EXPECT_EQ(quick.bytes, full.bytes) << where;
        EXPECT_EQ(quick.Text(), full.Text()) << where;
        EXPECT_EQ(quick.charset, full.charset) << where;
        EXPECT_EQ(quick.warnings, full.warnings) << where;
        EXPECT_EQ(quick.error, full.error) << where;
        if (everyday && charset == Charset::Auto) {
          EXPECT_EQ(full.bytes, link ? address : c.input) << where;
          EXPECT_TRUE(full.warnings.empty() && full.ok()) << where;
        }
      }
    }
  }
}

// Each look for a range of ASCII, on texts of every length that its blocks
// of bytes take, with every byte value at every place.
TEST(AllBytesWithin, FindsAnyOtherByteWherever) {
  const struct {
    const char* name;
    bool (*all_within)(std::string_view);
    bool (*within)(int);
  } looks[] = {
      {"IsPrintableAscii", IsPrintableAscii, [](int c) { return c >= 0x20 && c <= 0x7E; }},
      {"IsKeptWhole", request_detail::IsKeptWhole,
       [](int c) { return c >= 0x21 && c <= 0x7E && c != '%'; }},
  };
  for (const auto& look : looks) {
    EXPECT_TRUE(look.all_within("")) << look.name;
    for (size_t length = 1; length <= 40; ++length) {
      std::string bytes(length, ' ');
      for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(0x21 + (i * 7) % 0x5E);
      for (char& c : bytes)
        c = c == '%' ? '&' : c;
      EXPECT_TRUE(look.all_within(bytes)) << look.name << " length " << length;
      for (size_t at = 0; at < length; ++at) {
        const char kept = bytes[at];
        for (int value = 0; value < 256; ++value) {
          bytes[at] = static_cast<char>(value);
          EXPECT_EQ(look.all_within(bytes), look.within(value))
              << look.name << " length " << length << " at " << at << " byte " << value;
        }
        bytes[at] = kept;
      }
    }
  }
}

TEST(AppendRequest, EscapesWhatIsNotPrintableAsciiAndKeepsEscapes) {
  const struct {
    std::string address;
    std::string request;
  } cases[] = {
      {"http://a.b/c", "http://a.b/c"},
      {"http://a.b/c d", "http://a.b/c%20d"},
      {"http://a.b/\xD3\xB0\xC6\xAC.rmvb", "http://a.b/%D3%B0%C6%AC.rmvb"},
      {"http://a.b/\xE5\xBD\xB1", "http://a.b/%E5%BD%B1"},
      {"http://a.b/%E5%bd%B1", "http://a.b/%E5%bd%B1"},
      {"http://a.b/100%", "http://a.b/100%25"},
      {"http://a.b/%zz%4", "http://a.b/%25zz%254"},
      {"http://a.b/\x7F\x01.zip", "http://a.b/%7F%01.zip"},
      // What browsers leave out of an address no request holds.
      {"http://a.b/\x7F\t\n", "http://a.b/%7F"},
      {" \x01http://a.b/c d\r\n", "http://a.b/c%20d"},
      {"http://a.b/c\t\r\nd\xE5\xBD\xB1 ", "http://a.b/cd%E5%BD%B1"},
      {"http://a.b/?q=\"<>\"", "http://a.b/?q=\"<>\""},
  };
  for (const auto& c : cases) {
    std::string request;
    AppendRequest(request, c.address);
    EXPECT_EQ(request, c.request) << c.address;
  }
}

TEST(FindLastSegment, FindsWhatTheByteLoopFindsWherever) {
  std::vector<VectorLevel> scans;
  for (const VectorLevel level : kAllVectorLevels) {
    if (level > VectorLevel::Bytes && level <= BestVectorLevel()) scans.push_back(level);
  }
  const auto check = [&](const std::string& path, const std::string& where) {
    const SegmentSpan expected = FindLastSegment(path, VectorLevel::Bytes);
    for (const VectorLevel scan : scans) {
      ASSERT_EQ(FindLastSegment(path, scan), expected)
          << where << " scan " << static_cast<int>(scan);
    }
  };
  // Every byte value at every place, past the blocks' and windows' ends.
  for (size_t length = 0; length <= 100; ++length) {
    std::string path(length, ' ');
    for (size_t i = 0; i < length; ++i)
      path[i] = "abcdefghij0123456789-._~"[i % 24];
    check(path, "length " + std::to_string(length));
    for (size_t at = 0; at < length; ++at) {
      const char kept = path[at];
      for (int value = 0; value < 256; ++value) {
        path[at] = static_cast<char>(value);
        check(path, "length " + std::to_string(length) + " at " + std::to_string(at) + " byte " +
                        std::to_string(value));
      }
      path[at] = kept;
    }
  }
  // A "/" at one place and what ends the segment or keeps it from being
  // taken as it is at another, before or after it.
  for (const size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 80u, 127u, 128u, 129u}) {
    for (const char other : {'?', '#', '%', ':', '\x01', '\x80'}) {
      for (size_t slash = 0; slash < length; ++slash) {
        for (size_t at = 0; at < length; ++at) {
          std::string path(length, 'x');
          path[at] = other;
          path[slash] = '/';
          check(path, "length " + std::to_string(length) + " slash " + std::to_string(slash) +
                          " at " + std::to_string(at) + " byte " +
                          std::to_string(static_cast<unsigned char>(other)));
        }
      }
    }
  }
}

TEST(FileNameOf, GivesTheLastSegmentReadableAndSafe) {
  const struct {
    std::string address;
    Charset charset;
    std::string name;
  } cases[] = {
      {"http://a.b/dir/file.zip?x=1#top", Charset::Auto, "file.zip"},
      {"http://a.b/%E5%BD%B1%E7%89%87.rmvb", Charset::Auto, "\xE5\xBD\xB1\xE7\x89\x87.rmvb"},
      {"http://a.b/%D3%B0%C6%AC.rmvb", Charset::Auto, "\xE5\xBD\xB1\xE7\x89\x87.rmvb"},
      {"http://a.b/\xD3\xB0\xC6\xAC.rmvb", Charset::Auto, "\xE5\xBD\xB1\xE7\x89\x87.rmvb"},
      {"http://a.b/\xD3\xB0\xC6\xAC.rmvb", Charset::Gbk, "\xE5\xBD\xB1\xE7\x89\x87.rmvb"},
      {"http://a.b/\xB2\xE2\xCA\xD4.zip", Charset::Utf8, "%B2%E2%CA%D4.zip"},
      {"http://a.b/a%2Fb%5Cc%0Ad:e", Charset::Auto, "a_b_c_d_e"},
      {"http://a.b/x/a\"b<c>d|e*f\\g.txt", Charset::Auto, "a_b_c_d_e_f_g.txt"},
      {"http://a.b/x/a b.txt", Charset::Auto, "a b.txt"},
      {"http://a.b/d/f.zip#x?y=1/z", Charset::Auto, "f.zip"},
      {"http://a.b/d/x#y/z.zip", Charset::Auto, "x"},
      {"http://mirror.example.com/pub/releases/2026/12/stable/installer-x86_64.iso", Charset::Auto,
       "installer-x86_64.iso"},
      {"http://a.b/", Charset::Auto, ""},
      {"http://a.b", Charset::Auto, ""},
      {"http://a.b/..", Charset::Auto, ""},
      {"ftp://a.b/x/y.iso", Charset::Auto, "y.iso"},
      // Controls, direction controls and invisible characters.
      {"http://a.b/invoice%E2%80%AEfdp.exe", Charset::Auto, "invoice_fdp.exe"},
      {"http://a.b/x%E2%81%A6y%E2%81%A9.zip", Charset::Auto, "x_y_.zip"},
      {"http://a.b/%1B%5B2Kx.exe", Charset::Auto, "_[2Kx.exe"},
      {"http://a.b/%C2%95.mp3", Charset::Utf8, "_.mp3"},
      {"http://a.b/a%E2%80%8Bb%C2%ADc%EF%BB%BFd%E2%81%A0e.zip", Charset::Auto, "a_b_c_d_e.zip"},
      {"http://a.b/tab%09del%7F.txt", Charset::Auto, "tab_del_.txt"},
      {"http://a.b/%E5%BD%B1%E2%80%8F.avi", Charset::Auto, "\xE5\xBD\xB1_.avi"},
      // Trailing dots and blanks, dots alone.
      {"http://a.b/...", Charset::Auto, ""},
      {"http://a.b/%2E%2E", Charset::Auto, ""},
      {"http://a.b/file.txt.", Charset::Auto, "file.txt"},
      {"http://a.b/name%20.%20%20", Charset::Auto, "name"},
      {"http://a.b/%20", Charset::Auto, ""},
      // What browsers leave out of an address.
      {"http://a.b/c.zip\n", Charset::Auto, "c.zip"},
      {" http://a.b/c\td.zip\r\n", Charset::Auto, "cd.zip"},
      // Device names, with and without an extension, in any case.
      {"http://a.b/CON", Charset::Auto, "_CON"},
      {"http://a.b/nul.txt", Charset::Auto, "_nul.txt"},
      {"http://a.b/com1.tar.gz", Charset::Auto, "_com1.tar.gz"},
      {"http://a.b/Lpt9", Charset::Auto, "_Lpt9"},
      {"http://a.b/aux%20.log", Charset::Auto, "_aux .log"},
      {"http://a.b/COM%C2%B9.txt", Charset::Utf8, "_COM\xC2\xB9.txt"},
      {"http://a.b/COM10.txt", Charset::Auto, "COM10.txt"},
      {"http://a.b/console.txt", Charset::Auto, "console.txt"},
      {"http://a.b/prn-notes.txt", Charset::Auto, "prn-notes.txt"},
      // A query that picks what a script serves names no file.
      {"http://a.b/down.php?id=123", Charset::Auto, ""},
      {"http://a.b/dl/Get.ASPX?f=7&x=1", Charset::Auto, ""},
      {"http://a.b/download?id=1", Charset::Auto, ""},
      {"http://a.b/down.php", Charset::Auto, "down.php"},
      {"http://a.b/down.php#top", Charset::Auto, "down.php"},
      {"http://a.b/movie.mkv?token=abc", Charset::Auto, "movie.mkv"},
      {"http://a.b/archive.tar.gz?x", Charset::Auto, "archive.tar.gz"},
  };
  platform::SystemCharsets charsets;
  for (const auto& c : cases)
    EXPECT_EQ(FileNameOf(c.address, c.charset, charsets), c.name) << c.address;
}

TEST(FileNameOf, CutsALongNameInTheMiddleOfItsStemAtACharacterBoundary) {
  const auto repeat = [](std::string_view part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
      text += part;
    return text;
  };
  const std::string shadow = "\xE5\xBD\xB1";   // 影, three bytes in UTF-8
  const std::string cut = "\xE2\x80\xA6";      // …
  const std::string measure = "\xE6\xB5\x8B";  // 测, B2 E2 in GBK
  const struct {
    std::string segment;
    std::string name;
    bool shortened = true;
  } cases[] = {
      {repeat("a", 249), repeat("a", 249), false},
      {repeat("a", 245) + ".zip", repeat("a", 245) + ".zip", false},
      // Names that the file system holds but aria2's file of progress
      // beside them ("NAME.aria2") would not.
      {repeat("a", 255), repeat("a", 123) + cut + repeat("a", 123)},
      {repeat("a", 251) + ".zip", repeat("a", 121) + cut + repeat("a", 121) + ".zip"},
      {repeat("a", 300) + ".zip", repeat("a", 121) + cut + repeat("a", 121) + ".zip"},
      {repeat("a", 301), repeat("a", 123) + cut + repeat("a", 123)},
      // 90 characters in GBK: 274 bytes once read as UTF-8.
      {repeat("%D3%B0", 90) + ".mp4", repeat(shadow, 40) + cut + repeat(shadow, 40) + ".mp4"},
      {repeat(shadow, 90) + ".mp4", repeat(shadow, 40) + cut + repeat(shadow, 40) + ".mp4"},
      // Segments so long that only their ends are read: cut where the
      // characters of each charset start.
      {repeat("%D3%B0", 5000) + ".mp4", repeat(shadow, 40) + cut + repeat(shadow, 40) + ".mp4"},
      {"a" + repeat("\xB2\xE2", 10000) + ".rmvb",
       "a" + repeat(measure, 39) + cut + repeat(measure, 41) + ".rmvb"},
      {repeat("\xB2\xE2", 10000) + ".mp4",
       repeat(measure, 40) + cut + repeat(measure, 40) + ".mp4"},
      {"a" + repeat("\xD3\xB0", 10000) + ".mp4",
       "a" + repeat(shadow, 40) + cut + repeat(shadow, 40) + ".mp4"},
      {repeat(shadow, 10000) + "b.mp4", repeat(shadow, 40) + cut + repeat(shadow, 40) + "b.mp4"},
      {repeat("x", 20000) + "%25.zip", repeat("x", 121) + cut + repeat("x", 120) + "%.zip"},
      {repeat("\xD3\xB0-", 7000) + ".rar",
       repeat(shadow + "-", 30) + cut + "-" + repeat(shadow + "-", 30) + ".rar"},
      // What follows the last dot is too long to be an extension.
      {"a." + repeat("b", 300), "a." + repeat("b", 121) + cut + repeat("b", 123)},
  };
  platform::SystemCharsets charsets;
  for (const auto& c : cases) {
    FileName name;
    NameFile("http://a.b/" + c.segment, Charset::Auto, charsets, name);
    EXPECT_EQ(name.text, c.name) << c.segment;
    EXPECT_LE(name.text.size(), kLongestFileName);
    EXPECT_EQ(name.shortened, c.shortened) << c.segment;
  }
}

// The links that Extractor finds in `lines`, and "line N" for each line
// it gives as one without a link.
std::vector<std::string> FoundIn(const std::vector<std::string>& lines, bool with_lines = false) {
  struct Collect final : FoundSink {
    std::vector<std::string> found;
    bool with_lines = false;
    void Link(FoundLink& link) override { found.push_back(link.text); }
    void Line(std::string_view, long long number) override {
      if (with_lines) found.push_back("line " + std::to_string(number));
    }
  } collect;
  collect.with_lines = with_lines;
  Extractor extractor;
  long long number = 0;
  for (const std::string& line : lines)
    extractor.Feed(line, ++number, collect);
  extractor.Finish(collect);
  return collect.found;
}

TEST(Extractor, FindsLinksWhereverAPostHoldsThem) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> links;
  } cases[] = {
      {{"<a href=\"" + kLink + "\">" + kLink + "</a>"}, {kLink, kLink}},
      {{"get it: thunder://QUFodHRwOi8vYS5iL2NaWg==, or qqdl://aHR0cDovL2EuYi9j."},
       {"thunder://QUFodHRwOi8vYS5iL2NaWg==", "qqdl://aHR0cDovL2EuYi9j"}},
      {{"<a href=\"/go?u=thunder%3A%2F%2FQUFodHRwOi8vYS5iL2NaWg%3D%3D&amp;x=1\">"},
       {"thunder%3A%2F%2FQUFodHRwOi8vYS5iL2NaWg%3D%3D"}},
      {{"thunder://QUFodHRwOi8vYS5iL2M&#47;eD1&#43;fn5aWg&#61;&#61;"}, {kLink}},
      {{"url-safe: thunder://QUFodHRwOi8vYS5iL2M_eD1-fn5aWg== ok"},
       {"thunder://QUFodHRwOi8vYS5iL2M_eD1-fn5aWg=="}},
      {{"wrapped: thunder://QUFodHRwOi8vYS5iL2M/eD1", "+fn5aWg== thanks"},
       {"thunder://QUFodHRwOi8vYS5iL2M/eD1\n+fn5aWg=="}},
      {{"whole: qqdl://aHR0cDovL2EuYi9j", "next line"}, {"qqdl://aHR0cDovL2EuYi9j"}},
      // Whole groups once the escape counts as one character.
      {{"qqdl://aHR0cDovL2EuYi9jP3g9fn%2Fn", "aGk="}, {"qqdl://aHR0cDovL2EuYi9jP3g9fn%2Fn"}},
      // Cut where no marker follows: the next line is a word, not the rest.
      {{"thunder://QUFodHRwOi8vYS5iL2NaW", "Thanks"}, {"thunder://QUFodHRwOi8vYS5iL2NaW"}},
      {{"ends: qqdl://aHR0cDovL2EuYi9jZA"}, {"qqdl://aHR0cDovL2EuYi9jZA"}},
      // A prefix with no Base64 text is found, to be read as a failure.
      {{"thunder:// thunder://thunder:// no link"}, {"thunder://", "thunder://thunder"}},
      {{"http://a.b/c and nothing else"}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FoundIn(c.lines), c.links) << c.lines.front();
}

TEST(ByteClasses, EveryPathGivesTheBytewiseMasksWhereverTheTextEnds) {
  // The bytes the classes tell apart, in an order that puts each after each;
  // and a draw of only the bytes that separators are made of, where a path
  // that takes the wrong bytes for those after a first one is soon caught.
  const std::string bytes = ":%3\\uU\xEF\xBC\x9A&#aAzZ09+/-_= \x80\xFF";
  std::string ordered;
  for (size_t i = 0; i < 200; ++i)
    ordered += bytes[(i * 7 + i / bytes.size()) % bytes.size()];
  ordered[150] = '\0';
  const std::string_view few = "%3\\u\xEF\xBC\x9A";
  std::string drawn;
  uint32_t state = 1;
  for (size_t i = 0; i < 200; ++i) {
    state = state * 1103515245 + 12345;
    drawn += few[(state >> 16) % few.size()];
  }
  for (const std::string& text : {ordered, drawn}) {
    for (size_t size = 0; size <= text.size(); ++size) {
      // In a block of its own size, so that AddressSanitizer reports a read
      // past the text's end.
      const std::unique_ptr<char[]> own(new char[size]);
      std::memcpy(own.get(), text.data(), size);
      const std::string_view part(own.get(), size);
      for (size_t at = 0; at <= size; ++at) {
        for (const VectorLevel path : kAllVectorLevels) {
          if (path > BestVectorLevel()) continue;
          ASSERT_EQ(Base64Bytes(part, at, path), Base64Bytes(part, at, VectorLevel::Bytes))
              << static_cast<int>(path) << " " << size << " " << at;
          ASSERT_EQ(SeparatorStarts(part, at, path), SeparatorStarts(part, at, VectorLevel::Bytes))
              << static_cast<int>(path) << " " << size << " " << at;
          const ByteMasks both = BothMasks(part, at, path);
          ASSERT_EQ(both.base64, Base64Bytes(part, at, VectorLevel::Bytes));
          ASSERT_EQ(both.separators, SeparatorStarts(part, at, VectorLevel::Bytes));
        }
      }
    }
  }
}

TEST(ByteClasses, SeparatorsStartWhereverAColonMayBeWritten) {
  const struct {
    const char* text;
    uint64_t starts;
  } cases[] = {
      {":", 1},
      {"%3A%3a", 0b1001},
      {"\\u003a\\U003A", 0b1000001},
      {"\xEF\xBC\x9A", 1},
      {"&#58;&#x3a;&amp;", 0b100000100001},
      {"%2F\\/\xEF\xBC\x8C\xEF\xBC", 0},
  };
  for (const auto& c : cases) {
    for (const VectorLevel path : kAllVectorLevels) {
      if (path > BestVectorLevel()) continue;
      EXPECT_EQ(SeparatorStarts(c.text, 0, path), c.starts) << c.text;
    }
  }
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
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(VectorLevel, ACapNarrowsTheLevelAndNeverWidensIt) {
  const VectorLevel best = BestVectorLevel();
  EXPECT_EQ(ActiveVectorLevel(), best);
  CapVectorLevel(VectorLevel::Bytes);
  EXPECT_EQ(ActiveVectorLevel(), VectorLevel::Bytes);
  CapVectorLevel(VectorLevel::Avx512Bw);
  EXPECT_EQ(ActiveVectorLevel(), best);
}

}  // namespace
}  // namespace tarvik::reading
