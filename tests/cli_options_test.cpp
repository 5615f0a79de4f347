// The command line as getopt_long takes it, in the native build and, under
// Wine, in the mingw-w64 one: short options, long ones, "=", prefixes, -i.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tarvik::cli {
namespace {

// Every field of `o`, defaults left out, in one line that a table can hold.
std::string Describe(const Options& o) {
  // Indexed by the number of the reading::Charset value, so the names must stand in the order of
  // that enum, and a new charset needs its name here.
  static constexpr std::string_view kCharset[] = {"auto", "raw",       "gbk",    "utf-8",
                                                  "big5", "shift_jis", "euc-jp", "euc-kr"};
  // Pieces are added in a fixed order, whatever the order of the arguments: "-s --charset gbk"
  // reads "charset=gbk strict". The expected strings in the tables must follow this order.
  std::string d;
  if (o.from) d += " from=" + std::string(FormName(*o.from));
  // Plain is the default and is left out, so "-t plain" reads like no -t at all. `from` is
  // optional instead, and an explicit plain does show as "from=plain".
  if (o.to != OutputForm::Plain) d += " to=" + std::string(FormName(o.to));
  if (o.charset != reading::Charset::Auto)
    d += " charset=" + std::string(kCharset[static_cast<int>(o.charset)]);
  if (o.strict) d += " strict";
  if (o.extract) d += " extract";
  if (o.jobs != 0) d += " jobs=" + std::to_string(o.jobs);
  if (o.help) d += " help";
  if (o.version) d += " version";
  if (o.open) d += " open[" + *o.open + "]";
  if (o.downloader) d += " downloader=" + std::string(DownloaderName(*o.downloader));
  if (o.handler == Options::Handler::Register) d += " register";
  if (o.handler == Options::Handler::Unregister) d += " unregister";
  // The brackets show where a value begins and ends: "b c.txt" stays visibly one file, and an
  // operand "-t" cannot be mistaken for an option.
  for (const std::string& file : o.input_files)
    d += " -i[" + file + "]";
  for (const std::string& text : o.texts)
    d += " [" + text + "]";
  // Each piece begins with a blank, and the first one is dropped. The empty case is kept apart
  // because substr(1) on an empty string throws.
  return d.empty() ? d : d.substr(1);
}

// Each row compares the whole description, so an option that also sets a field it should not touch
// fails the row too.
TEST(ParseArguments, TakesShortLongJoinedAndShortenedOptions) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* options;
  } cases[] = {
      {{}, ""},
      {{"-f", "thunder", "-t", "qqdl", "-s", "-x", "-h", "-V"},
       "from=thunder to=qqdl strict extract help version"},
      {{"--from", "flashget", "--to", "all", "--charset", "gbk", "--strict", "--extract"},
       "from=flashget to=all charset=gbk strict extract"},
      {{"--from=rayfile", "--to=uri", "--charset=utf-8"}, "from=rayfile to=uri charset=utf-8"},
      {{"--charset=big5"}, "charset=big5"},
      {{"--charset", "shift_jis"}, "charset=shift_jis"},
      {{"--charset=euc-jp"}, "charset=euc-jp"},
      {{"--charset=euc-kr"}, "charset=euc-kr"},
      // Any unambiguous prefix of a long name.
      {{"--fr", "qqdl", "--t=aria2", "--ch", "raw", "--st", "--ex", "--he", "--vers"},
       "from=qqdl to=aria2 charset=raw strict extract help version"},
      // Short options clustered, and a value joined to its option.
      {{"-sx", "-tthunder", "-fplain"}, "from=plain to=thunder strict extract"},
      {{"-i", "a.txt", "--input-file", "b c.txt", "--input-file=-", "--in", "d", "-ie"},
       "-i[a.txt] -i[b c.txt] -i[-] -i[d] -i[e]"},
      // Operands stay texts, wherever they stand; "-" among them.
      {{"http://a.b/c", "-t", "qqdl", "-", "x"}, "to=qqdl [http://a.b/c] [-] [x]"},
      // "--" ends the options; an option's value may begin with "-".
      {{"-s", "--", "-t", "--to=all", "--"}, "strict [-t] [--to=all] [--]"},
      {{"-i", "-t", "-i", "--"}, "-i[-t] -i[--]"},
      // The last of a repeated option counts.
      {{"-t", "qqdl", "--to", "thunder"}, "to=thunder"},
      {{"测试", "😀"}, "[测试] [😀]"},
      // The link of --open is its value, even where it begins with "-".
      {{"--open", "thunder://QUFo", "--downloader=aria2-rpc", "-s", "--charset", "gbk"},
       "charset=gbk strict open[thunder://QUFo] downloader=aria2-rpc"},
      {{"--op=-x", "--dow", "command", "-f", "qqdl"}, "from=qqdl open[-x] downloader=command"},
      {{"-j", "4", "-j1"}, "jobs=1"},
      {{"--jobs=1024", "--jo", "016"}, "jobs=16"},
      {{"--register-handler"}, "register"},
      {{"--unreg"}, "unregister"},
  };
  for (const auto& c : cases) {
    const ParsedArguments parsed = ParseArguments(c.arguments);
    EXPECT_EQ(parsed.error, "") << c.options;
    EXPECT_EQ(Describe(parsed.options), c.options);
  }
}

// Each row gives the beginning of the message, which lets a long list of choices be spelled out in
// one row and left off in others.
TEST(ParseArguments, RefusesWithOneLineSayingWhy) {
  const struct {
    std::vector<std::string_view> arguments;
    const char* error;
  } cases[] = {
      {{"--from"}, "option --from needs a FORM"},
      {{"-t"}, "option -t needs a FORM"},
      {{"--charset"}, "option --charset needs a MODE"},
      {{"-x", "-i"}, "option -i needs a FILE"},
      {{"--from", "all"}, "unknown FORM 'all' (plain, thunder, flashget, qqdl, rayfile)"},
      {{"--from=uri"}, "unknown FORM 'uri'"},
      {{"-t", "ed2k"}, "unknown FORM 'ed2k' (plain, thunder, flashget, qqdl, rayfile, uri"},
      {{"--to", "QQDL"}, "unknown FORM 'QQDL'"},
      {{"--charset=latin1"},
       "unknown charset MODE 'latin1' (auto, raw, utf-8, gbk, big5, shift_jis, euc-jp, euc-kr)"},
      {{"--strict=yes"}, "option --strict takes no value"},
      {{"--ext=1"}, "option --extract takes no value"},
      {{"-j", "0"}, "--jobs takes N from 1 to 1024, not '0'"},
      {{"--jobs=1025"}, "--jobs takes N from 1 to 1024, not '1025'"},
      {{"-j99999999999"}, "--jobs takes N from 1 to 1024, not '99999999999'"},
      {{"-j", "-4"}, "--jobs takes N from 1 to 1024, not '-4'"},
      {{"--jobs="}, "--jobs takes N from 1 to 1024, not ''"},
      {{"-j"}, "option -j needs a N"},
      {{"-q"}, "unknown option -q"},
      {{"-sq"}, "unknown option -q"},
      {{"a", "--nope", "b"}, "unknown or ambiguous option --nope"},
      {{"--nope=1"}, "unknown or ambiguous option --nope"},
      // Short for --charset would be taken for --strict.
      {{"-c", "gbk"}, "unknown option -c"},
      {{"--open"}, "option --open needs a LINK"},
      {{"--open", "a", "--downloader"}, "option --downloader needs a NAME"},
      {{"--open", "a", "--downloader=wget"},
       "unknown downloader NAME 'wget' (system, aria2c, aria2-rpc, command)"},
      {{"--open", "a", "b"}, "--open takes one LINK and writes nothing"},
      {{"--open", "a", "-t", "uri"}, "--open takes one LINK"},
      {{"--open", "a", "-i", "f"}, "--open takes one LINK"},
      {{"--downloader=system", "a"}, "--downloader goes with --open"},
      {{"--register-handler", "--open", "a"}, "--register-handler and --unregister-handler take"},
  };
  for (const auto& c : cases) {
    const std::string error = ParseArguments(c.arguments).error;
    // Cuts the message to the length of the expected text: for "unknown FORM 'uri'" the first 18
    // characters are compared. An empty or shorter message still differs. The label reads
    // arguments[0], so each row needs at least one argument.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.arguments[0];
    // Searches the whole message, since the comparison above may have seen only its beginning.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // Each parse starts afresh, whatever the last one left behind.
  EXPECT_EQ(ParseArguments({"-s"}).error, "");
}

// The getopt lists and the usage text are made from the tables: every row
// parses, short and long, and is in the usage text in at most 80 columns.
TEST(ParseArguments, TakesEveryOptionAndFormOfTheTables) {
  for (const OutputFormRow& row : kOutputForms) {
    const std::string name(row.name);
    // --to takes each form of the table, whether or not it has a field.
    EXPECT_EQ(ParseArguments({"-t", name}).options.to, row.form) << name;
    // --from takes just the forms that have a field. For the others row.field is empty, so `from`
    // must stay unset and an error must be given. The joined string is a temporary that lives
    // until the parse has returned.
    const ParsedArguments from = ParseArguments({"--from=" + name});
    EXPECT_EQ(from.options.from, row.field) << name;
    EXPECT_EQ(from.error.empty(), row.field.has_value()) << name;
    // The line break, two blanks and the blank after the name match a line of the list of forms,
    // not a mention of the name elsewhere.
    EXPECT_NE(Usage().find("\n  " + name + " "), std::string::npos) << name;
  }
  for (const OptionRow& row : kOptions) {
    // Owns the spellings that the views in `arguments` point into, so it must not change while
    // they are in use.
    std::vector<std::string> forms{"--" + std::string(row.name)};
    if (row.value < kCharsetOption)
      forms.push_back("-" + std::string(1, static_cast<char>(row.value)));
    for (const std::string& option : forms) {
      std::vector<std::string_view> arguments{option};
      if (row.argument) {
        // The value must be one the option accepts: a known charset, a known downloader, a number
        // from 1 to 1024. For the rest "qqdl" will do, as a FORM for --from and --to and as plain
        // text for --input-file and --open.
        arguments.push_back(row.value == kCharsetOption      ? "gbk"
                            : row.value == kDownloaderOption ? "system"
                            : row.value == 'j'               ? "2"
                                                             : "qqdl");
      }
      // --downloader goes with --open.
      if (row.value == kDownloaderOption) arguments.insert(arguments.end(), {"--open", "x"});
      // Only the absence of an error is checked here; what each option sets is left to the table
      // of the first test.
      EXPECT_EQ(ParseArguments(arguments).error, "") << option;
    }
    EXPECT_NE(Usage().find("--" + std::string(row.name)), std::string::npos) << row.name;
  }
  // `at` is the start of each line: for "ab\ncd\n" it is 0, then 3, then 6, the size, which ends
  // the loop. The text must end in a line break, since otherwise find gives npos and adding 1
  // wraps `at` back to 0. Width is counted in bytes.
  for (size_t at = 0; at < Usage().size(); at = Usage().find('\n', at) + 1)
    EXPECT_LE(Usage().find('\n', at) - at, 80u) << Usage().substr(at, 80);
}

// Ties the names the command line accepts to reading::kLegacyCharsets: a charset added there must
// also parse here under its option name, and give the same enum value.
TEST(ParseArguments, TakesEveryLegacyCharsetByItsReadingName) {
  for (const reading::LegacyCharset& legacy : reading::kLegacyCharsets) {
    const ParsedArguments parsed = ParseArguments({"--charset", legacy.option});
    EXPECT_TRUE(parsed.error.empty()) << legacy.option;
    EXPECT_EQ(parsed.options.charset, legacy.charset) << legacy.option;
  }
}

}  // namespace
}  // namespace tarvik::cli
