#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/system_charsets.h"
#include "reading/batch.h"
#include "reading/lines.h"

namespace tarvik::reading {
namespace {

// Each row as "STATE ADDRESS": C converted, I incomplete, F failed.
using Rows = std::vector<std::string>;

struct Result {
  Rows rows;
  BatchCounts counts;
};

// Keeps each row given, as Rows show it, with its state and address.
struct Collect final : BatchSink {
  Rows rows;
  std::vector<std::pair<RowState, std::string>> keys;
  void Row(BatchRow& row) override {
    const char* state = "C ";
    if (row.state == RowState::Incomplete) state = "I ";
    if (row.state == RowState::Failed) state = "F ";
    rows.push_back(state + std::string(row.state == RowState::Failed ? "" : row.reading.Text()));
    keys.emplace_back(row.state, row.reading.bytes);
  }
};

Result RowsOf(std::string_view text, bool strict = false) {
  Collect collect;
  const ReadOptions options{std::nullopt, Charset::Auto, strict};
  platform::SystemCharsets charsets;
  Batch batch(options, charsets);
  batch.ReadText(text, collect);
  return {collect.rows, batch.counts()};
}

// "http://dl.example.cn/movies/film.2024.zip", and the same as a RayFile and
// a QQ Whirlwind link, whose Base64 texts have no padding to end them.
const std::string kThunder = "QUFodHRwOi8vZGwuZXhhbXBsZS5jbi9tb3ZpZXMvZmlsbS4yMDI0LnppcFpa";
const std::string kAddress = "http://dl.example.cn/movies/film.2024.zip";
const std::string kQq = "qqdl://aHR0cDovL2RsLmV4YW1wbGUuY29tL2ZpbGVzL21vdmllLjIwMjQuMTA4MHAubWt2";
const std::string kQqAddress = "http://dl.example.com/files/movie.2024.1080p.mkv";
const std::string kRay = "fs2you://ZGwuZXhhbXBsZS5jb20vZmlsZXMvbW92aWUuMjAyNC4xMDgwcC5ta3Y";

std::string Thunder(std::string_view before, std::string_view inside, size_t at = 13,
                    std::string_view after = " thanks") {
  return std::string(before) + "thunder://" + kThunder.substr(0, at) + std::string(inside) +
         kThunder.substr(at) + std::string(after);
}

TEST(Batch, FindsLinksWholeHoweverPostsBreakThem) {
  const std::string c = "C " + kAddress;
  const std::string q = "C " + kQqAddress;
  const struct {
    std::string text;
    Rows rows;
    // Under --strict: a break that had to be joined is an error; what pages
    // insert, and separators written otherwise, are not.
    Rows strict;
  } cases[] = {
      // Wrapped where the first part is a whole number of groups.
      {kQq.substr(0, 31) + "\n" + kQq.substr(31), {q}, {"F "}},
      {kRay.substr(0, 29) + "\n" + kRay.substr(29), {q}, {"F "}},
      {"thunder://QUFodHRwOi8vZGwuZXhh\nbXBsZS5jbi9hLnppcFpa\n",
       {"C http://dl.example.cn/a.zip"},
       {"F "}},
      // Wrapped at a group's end, the rest ending in padding, which says
      // that the text ends there.
      {"qqdl://aHR0cDovL2EuYi9jLnpp\ncA==\n", {"C http://a.b/c.zip"}, {"F "}},
      {"fs2you://YS5iL2Mueml=\nw\n", {"C http://a.b/c.zip"}, {"F "}},
      // Whole as it is and whole with the rest, ending as well: where the
      // link ends is a guess, said.
      {"qqdl://aHR0cDovL2EuYi9kb3duLnBo\ncD9pZD0x\n", {"I http://a.b/down.ph"}, {"F "}},
      {"qqdl://aHR0cDovL2EuYi9kb3duLnBo cD9pZD0x\n", {"I http://a.b/down.ph"}, {"F "}},
      // Wrapped anywhere else.
      {kQq.substr(0, 30) + "\n" + kQq.substr(30), {q}, {"F "}},
      {kQq.substr(0, 33) + "\n" + kQq.substr(33), {q}, {"F "}},
      {Thunder("see ", "\n", 12), {c}, {"F "}},
      // An unpadded link at a line's end, and another on the next line.
      {"qqdl://aHR0cDovL2EuYi9jLnppcA\nqqdl://aHR0cDovL2EuYi9kLnppcA\n",
       {"C http://a.b/c.zip", "C http://a.b/d.zip"},
       {"F ", "F "}},
      // The prefix written otherwise.
      {"x thunder\xEF\xBC\x9A//" + kThunder + " y", {c}, {c}},
      {"x thunder:\xEF\xBC\x8F\xEF\xBC\x8F" + kThunder + " y", {c}, {c}},
      {"x thunder://\xE2\x80\x8B" + kThunder + " y", {c}, {c}},
      {"{\"u\":\"thunder:\\/\\/QUFodHRwOi8vYS5iL2M\\/eD1+fn5aWg==\"}",
       {"C http://a.b/c?x=~~~"},
       {"C http://a.b/c?x=~~~"}},
      {"{\"u\":\"thunder\\u003a//" + kThunder + "\"}", {c}, {c}},
      {"download: thunder://\n" + kThunder + "\n", {c}, {"F "}},
      // What pages insert to let a long word wrap.
      {Thunder("see ", "<wbr>"), {c}, {c}},
      {Thunder("see ", "\xE2\x80\x8B"), {c}, {c}},
      {Thunder("see ", "\xC2\xAD"), {c}, {c}},
      {Thunder("see ", "&shy;"), {c}, {c}},
      // Breaks inside a line.
      {Thunder("see ", "<br>"), {c}, {"F "}},
      {Thunder("see ", "<br />"), {c}, {"F "}},
      {Thunder("see ", "&nbsp;"), {c}, {"F "}},
      {Thunder("see ", " "), {c}, {"F "}},
      {Thunder("see ", "\t"), {c}, {"F "}},
      {kQq.substr(0, 31) + " " + kQq.substr(31), {q}, {"F "}},
      // Over three lines, an indented second line, a quoted-printable soft
      // break.
      {"see thunder://" + kThunder.substr(0, 13) + "\n" + kThunder.substr(13, 20) + "\n" +
           kThunder.substr(33) + "\nthanks",
       {c},
       {"F "}},
      {Thunder("see ", "\n    "), {c}, {"F "}},
      {Thunder("see ", "=\n", 12), {c}, {"F "}},
      {Thunder("see ", "=\n", 13), {c}, {"F "}},
      // A mail not decoded from quoted-printable: "=" is "=3D" there.
      {"=E4=B8=8B=E8=BD=BD=EF=BC=9Aqqdl://aHR0cDovL2RsLmV4YW1wbGU=\n"
       "uY24vYWJjLnJhcg=3D=3D =E8=B0=A2\n",
       {"C http://dl.example.cn/abc.rar"},
       {"F "}},
      {"qqdl://aHR0cDovL2EuYi9jZA=3D=3D", {"C http://a.b/cd"}, {"C http://a.b/cd"}},
      // Glued to the text around it.
      {Thunder("下载", "", 0, "Download"), {c}, {c}},
      {Thunder("", "", 0, "Thanks thunder://" + kThunder), {c}, {c}},
      // Two links parted by a blank stay two.
      {"thunder://QUFodHRwOi8vYS5iL2NaWg== thunder://QUFodHRwOi8vYS5iL2RaWg==",
       {"C http://a.b/c", "C http://a.b/d"},
       {"C http://a.b/c", "C http://a.b/d"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(RowsOf(test.text).rows, test.rows) << test.text;
    EXPECT_EQ(RowsOf(test.text, true).rows, test.strict) << test.text;
  }
}

// A join is right only where the joined text is what a link would be, and
// the text before the break does not already end well.
TEST(Batch, JoinsNoLineThatIsNotTheRestOfTheLink) {
  const struct {
    std::string text;
    Rows rows;
  } cases[] = {
      {"get it: qqdl://aHR0cDovL2EuYi9jZC56aXA\nThanks for sharing\n", {"C http://a.b/cd.zip"}},
      {"get it: fs2you://YS5iL2NkLnppcA\nThanks for sharing\n", {"C http://a.b/cd.zip"}},
      {"get it: qqdl://aHR0cDovL2EuYi9jZC56aXA Thanks for sharing\n", {"C http://a.b/cd.zip"}},
      {"whole: qqdl://aHR0cDovL2EuYi9j\nnext line", {"C http://a.b/c"}},
      {"qqdl://aHR0cDovL2EuYi9hLnRvcnJlbnQ\nworks\n", {"C http://a.b/a.torrent"}},
      {"thunder://QUFodHRwOi8vYS5iL2NaWg\nQUFodHRwOi8vYS5iL2NaWg==", {"C http://a.b/c", "F "}},
      {"thunder://QUFodHRwOi8vYS5iL2NaW\nThanks", {"I http://a.b/"}},
      {"qqdl://aHR0cDovL2EuYi9j\n\naGk=", {"C http://a.b/c"}},
      // Cut short, the link takes no word that would make it read whole.
      {"qqdl://aHR0cDovL2EuYi9jZC56aX\nthanks", {"I http://a.b/cd.zi"}},
      // Nor a rest that would give its address a control character.
      {"qqdl://aHR0cDovL2EuYi9jAW\nQuemlw", {"I http://a.b/c"}},
      // Prose after a link's rest reads whole with it too: the shorter join
      // that ends as well is the link.
      {kQq.substr(0, 30) + "\n" + kQq.substr(30) + "\n  next line here\n", {"C " + kQqAddress}},
      {"fs2you://ZGwuZXhh\nbXBsZS5jb20vZmlsZXMvZG93bi5waHA/aWQ9MTIz\n  next line here\n",
       {"C http://dl.example.com/files/down.php?id=123"}},
      // Padding at the rest's end settles a join to an address that ends
      // worse; without it, after a folder, the join is a guess.
      {"fs2you://ZGwuZXhhbXBsZS5jb20v\nZmlsZXMvZmlsZQ==", {"C http://dl.example.com/files/file"}},
      {"fs2you://ZGwuZXhhbXBsZS5jb20v\nZmlsZXMvZmls", {"I http://dl.example.com/"}},
  };
  for (const auto& test : cases)
    EXPECT_EQ(RowsOf(test.text).rows, test.rows) << test.text;
}

TEST(Batch, BrokenLinksAreRowsInOneOfThreeStates) {
  const struct {
    std::string text;
    Rows rows;
  } cases[] = {
      // Failed, wherever they stand in their line.
      {"第99集 thunder://!!!!", {"F "}},
      {"备用：thunder://这个链接失效了", {"F "}},
      {"下载：thunder://", {"F "}},
      {"thunder://QUFaWg==", {"F "}},
      {"<a href=\"thunder://QUFaWg==\">thunder://QUFaWg==</a>", {"F ", "F "}},
      {"QUFodHRwOi8vYS5iL2NaWg==", {"F "}},
      {"see thunder:/QUFodHRwOi8vYS5iL2NaWg== here", {"F "}},
      // Cut short: an address, perhaps cut.
      {"下载：thunder://QUFodHRw", {"I ht"}},
      {"qqdl://aHR0cDovL2EuYi9jZC56aX", {"I http://a.b/cd.zi"}},
      // An address on its own line is a row; in prose it is not.
      {"http://x.y/z", {"C http://x.y/z"}},
      {"“magnet:?xt=urn:btih:abc”", {"C magnet:?xt=urn:btih:abc"}},
      {"see http://x.y/z for more", {}},
      // Headings, labels, prose and code are lines without a link.
      {"下载地址：\nThunder:\nx=document.write(y);\nDownloads", {}},
  };
  for (const auto& test : cases)
    EXPECT_EQ(RowsOf(test.text).rows, test.rows) << test.text;
}

// Whether a word of `line` MayBeRow, word by word.
bool AnyWordMayBeRow(std::string_view line) {
  for (size_t at = 0; at <= line.size();) {
    size_t end = line.find_first_of(" \t", at);
    if (end == line.npos) end = line.size();
    if (MayBeRow(line.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

TEST(Batch, FindsTheTextOfALinkWithoutItsPrefixWithinItsWrappersOnly) {
  // Up to six bytes of wrappers before it, and two pads and six after.
  const std::string text = "QUFodHRwOi8vYS5iL2NaWg";
  const struct {
    std::string word;
    bool found;
  } cases[] = {
      {text + "==", true},
      {"(" + text + "==)", true},
      {"\xE3\x80\x8C\xE3\x80\x8C" + text + "==", true},
      {"(\xE3\x80\x8C\xE3\x80\x8C" + text + "==", false},
      {text + "==\xE3\x80\x8D\xE3\x80\x82", true},
      {text + "==\xE3\x80\x8D\xE3\x80\x82)", false},
      {"x" + text + "==", false},
      {text + "==x", false},
      {"++" + text + "==", true},
      {"/" + text + "==", true},
      // A FlashGet link's text and an address's, without their prefixes.
      {"W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=", true},
      {"aHR0cDovL2EuYi9jZA==", true},
      {"ZnRwOi8vYS5iL2M=", true},
      {"downloading", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(MayBeRow(test.word), test.found) << test.word;
    // Wherever the word stands in its line, across the blocks that lines
    // are looked at in.
    for (size_t before = 0; before < 140; ++before) {
      for (const std::string& line :
           {std::string(before, '-') + " " + test.word,
            std::string(before, 'a') + "\t" + test.word + " " + std::string(before % 70, 'b')}) {
        EXPECT_EQ(MayHoldRows(line), test.found) << line;
        EXPECT_EQ(MayHoldRows(line), AnyWordMayBeRow(line)) << line;
      }
    }
  }
}

TEST(Batch, CountsEachStateDuplicatesAndOtherLines) {
  const Result result = RowsOf(
      "Files:\r\n"
      "thunder://QUFodHRwOi8vYS5iL2NaWg==\r\n"
      "<a href=\"qqdl://aHR0cDovL2EuYi9j\">qqdl://aHR0cDovL2EuYi9j</a>\r\n"
      "qqdl://aHR0cDovL2EuYi9jZC56aX qqdl://aHR0cDovL2EuYi9jZC56aX\r\n"
      "下载：thunder://\r\n"
      "http://a.b/c\r\n"
      "\r\n"
      "Thanks!");
  EXPECT_EQ(result.rows, (Rows{"C http://a.b/c", "I http://a.b/cd.zi", "F "}));
  EXPECT_EQ(result.counts.converted, 1u);
  EXPECT_EQ(result.counts.incomplete, 1u);
  EXPECT_EQ(result.counts.failed, 1u);
  EXPECT_EQ(result.counts.duplicates, 4u);
  EXPECT_EQ(result.counts.other_lines, 2u);
}

TEST(Batch, TakesTheRowsOfABatchThatGivesDuplicatesAsItsOwn) {
  // Texts whose rows repeat an address, or a link, across a line: each is
  // cut before every line at which no link waits for the next, the lines
  // before read by one batch, the rest by one that gives duplicates, whose
  // rows the first takes.
  const std::string guessed = "qqdl://aHR0cDovL2EuYi9kb3duLnBo\ncD9pZD0x\n";
  const std::string whole = "thunder://QUFodHRwOi8vYS5iL2Rvd24ucGhaWg==\n";
  const std::string failed = "thunder://QUFaWg==\n";
  const std::string texts[] = {
      kQq + "\n" + kQq + "\n<a href=\"" + kQq + "\">" + kQq + "</a>\n" + kQq,
      guessed + guessed + whole + guessed + whole,
      failed + kQq + "\n" + failed + kQq + "\n" + kQqAddress + "\n" + kRay + "\n",
      "Files:\n" + Thunder("see ", "\n  ") + "\nthunder:/" + kThunder + "\n" + failed +
          Thunder("", "") + "\n\nthunder:/" + kThunder + "\n" + kAddress,
  };
  const ReadOptions options{std::nullopt, Charset::Auto, false};
  platform::SystemCharsets charsets;
  for (const std::string& text : texts) {
    Collect expected;
    Batch reference(options, charsets);
    reference.ReadText(text, expected);
    std::vector<std::string_view> lines;
    ForEachLine(text, [&](std::string_view line, long long) { lines.push_back(line); });
    for (size_t cut = 0; cut <= lines.size(); ++cut) {
      Collect got;
      Batch before(options, charsets);
      for (size_t i = 0; i < cut; ++i)
        before.Feed(lines[i], static_cast<long long>(i + 1), got);
      if (before.holding()) continue;
      Collect given;
      Batch after(options, charsets, Duplicates::Given);
      for (size_t i = cut; i < lines.size(); ++i)
        after.Feed(lines[i], static_cast<long long>(i + 1), given);
      after.Finish(given);
      for (size_t i = 0; i < given.keys.size(); ++i) {
        if (before.Take(given.keys[i].first, given.keys[i].second))
          got.rows.push_back(given.rows[i]);
      }
      EXPECT_EQ(got.rows, expected.rows) << text << "\ncut before line " << cut + 1;
      const BatchCounts& counts = before.counts();
      const BatchCounts& reference_counts = reference.counts();
      EXPECT_EQ(std::make_tuple(counts.converted, counts.incomplete, counts.failed,
                                counts.duplicates, counts.other_lines + after.counts().other_lines),
                std::make_tuple(reference_counts.converted, reference_counts.incomplete,
                                reference_counts.failed, reference_counts.duplicates,
                                reference_counts.other_lines))
          << text << "\ncut before line " << cut + 1;
    }
  }
}

}  // namespace
}  // namespace tarvik::reading
