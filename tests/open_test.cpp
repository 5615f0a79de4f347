// The portable parts of opening a link: the config file's lines, the user's
// command line split into words, aria2's endpoint and its answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/config.h"
#include "cli/open.h"

namespace tarvik::cli {
namespace {

#if !defined(_WIN32)
// Built everywhere but on Windows, whose own rules the other branch checks. Only blanks, quotes
// and backslashes count here: operators, substitutions and a trailing & come out as literal words.
TEST(SplitCommandLine, QuotesAsAShellDoesAndNothingMore) {
  const struct {
    const char* line;
    // Quoted pieces that touch join into one word (a"b c"'d e'f gives "ab cd ef"), while "" still
    // makes an empty one. Within double quotes a backslash escapes a quote or another backslash,
    // but \n keeps both its characters; within single quotes it is literal.
    std::vector<std::string> words;
  } cases[] = {
      {"  wget  -O {name}\t{uri} ", {"wget", "-O", "{name}", "{uri}"}},
      {R"(dl "a b" 'c d' e\ f)", {"dl", "a b", "c d", "e f"}},
      {R"(dl "" '' x)", {"dl", "", "", "x"}},
      {R"(dl a"b c"'d e'f)", {"dl", "ab cd ef"}},
      {R"(dl "a \" \\ \n" 'a \" b')", {"dl", R"(a " \ \n)", R"(a \" b)"}},
      {"dl ; | $(id) `id` > x &", {"dl", ";", "|", "$(id)", "`id`", ">", "x", "&"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so that no words of the case before can reach the comparison.
    std::vector<std::string> words;
    std::string error;
    EXPECT_TRUE(SplitCommandLine(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<std::string> words;
  std::string error;
  EXPECT_FALSE(SplitCommandLine("dl 'a", words, error));
  // The backslash escapes the second quote, so the word is still open at the end of the line.
  EXPECT_FALSE(SplitCommandLine(R"(dl "a\")", words, error));
}
#else
// A backslash is literal here, as paths need, except before a quote: c\d stays whole, while e\"f
// gives e"f. %PATH% is not expanded.
TEST(SplitCommandLine, QuotesAsCommandLineToArgvWDoes) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {R"("C:\Program Files\dl\dl.exe" -o {name} {uri})",
       {R"(C:\Program Files\dl\dl.exe)", "-o", "{name}", "{uri}"}},
      {R"(C:\dl.exe "a b" c\d "e\"f" %PATH% & x)",
       {R"(C:\dl.exe)", "a b", R"(c\d)", R"(e"f)", "%PATH%", "&", "x"}},
      {"  ", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_TRUE(SplitCommandLine(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
}
#endif

// Placeholders are filled in after the split, so an address or name with a blank stays one
// argument. An unknown placeholder such as {nam} is left as it stands.
TEST(CommandFor, ReplacesPlaceholdersInsideEachWordOnly) {
  EXPECT_EQ(
      CommandFor({"dl", "--out={name}", "{uri}", "{uri}#{name}", "{nam}"}, "http://a/b c", "x y"),
      (std::vector<std::string>{"dl", "--out=x y", "http://a/b c", "http://a/b c#x y", "{nam}"}));
}

TEST(ParseConfig, ReadsKeysAndRefusesWhatItCannotUse) {
  Config config;
  std::string error;
  // One text holds what an edited file may bring: a byte-order mark, a comment, both kinds of line
  // ending and a last line without one.
  ASSERT_TRUE(
      ParseConfig("\xEF\xBB\xBF# mine\r\n\r\n  downloader=aria2-rpc \r\n"
                  "rpc-url = http://[::1]:6801/rpc\nrpc-secret = a = b\n"
                  "directory = /srv/my downloads\ncommand = dl {uri}",
                  config, error))
      << error;
  EXPECT_EQ(config.downloader, Downloader::Aria2Rpc);
  EXPECT_EQ(config.rpc_url, "http://[::1]:6801/rpc");
  // Only the first "=" parts key from value; later ones belong to the value.
  EXPECT_EQ(config.rpc_secret, "a = b");
  EXPECT_EQ(config.directory, "/srv/my downloads");
  EXPECT_EQ(config.command, (std::vector<std::string>{"dl", "{uri}"}));

  // Keys are matched with their case, and blank lines count towards the line number.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"downloader = wget", "line 1: unknown downloader 'wget'"},
      {"\n\nDownloader = system", "line 3: unknown key 'Downloader'"},
      {"aria2c", "line 1: not a 'key = value' line"},
      {"aria2c =", "line 1: aria2c has no value"},
      {"command = dl {name}", "line 1: command has no {uri}"},
      {"rpc-secret = a\nrpc-secret = b", "line 2: rpc-secret is given twice (first on line 1)"},
  };
  for (const auto& c : refused) {
    Config ignored;
    EXPECT_FALSE(ParseConfig(c.text, ignored, error)) << c.text;
    // Compares only as much as the expected text holds, so a message may go on after it.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
  }
}

// An IPv6 host loses its brackets, a missing port becomes 80, a missing path "/", and a query
// stays with the path.
TEST(SplitHttpUrl, TakesHostPortAndPath) {
  const struct {
    const char* url;
    const char* host;
    const char* port;
    const char* path;
  } cases[] = {
      {"http://127.0.0.1:6800/jsonrpc", "127.0.0.1", "6800", "/jsonrpc"},
      {"HTTP://localhost", "localhost", "80", "/"},
      {"http://[::1]:6800/jsonrpc", "::1", "6800", "/jsonrpc"},
      {"http://nas.local:8080/a/b?c", "nas.local", "8080", "/a/b?c"},
  };
  for (const auto& c : cases) {
    std::string host, port, path, error;
    ASSERT_TRUE(SplitHttpUrl(c.url, host, port, path, error)) << c.url << ": " << error;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(path, c.path);
  }
  // Ports run from 1 to 65535, so 0 and 65536 both fail; user info and anything but a port after
  // "]" are refused too.
  for (const char* url : {"https://127.0.0.1/jsonrpc", "ws://127.0.0.1:6800/jsonrpc", "http://",
                          "http://:6800/", "http://a:0/", "http://a:65536/", "http://a:x/",
                          "http://u:p@a/", "http://[::1/", "http://[::1]x/"}) {
    std::string host, port, path, error;
    EXPECT_FALSE(SplitHttpUrl(url, host, port, path, error)) << url;
  }
}

TEST(AddUriCall, EscapesEveryStringAndLeavesOutWhatIsUnset) {
  Config config;
  Handoff handoff{"http://a/%B2%E2.zip", "测\"\\\x01.zip"};
  EXPECT_EQ(AddUriCall(handoff, config),
            R"({"jsonrpc":"2.0","id":"tarvik","method":"aria2.addUri","params":[)"
            R"(["http://a/%B2%E2.zip"],{"out":"测\"\\\u0001.zip"}]})");
  config.rpc_secret = "s\"";
  config.directory = "/d";
  // Without a name the "out" option is left out, not sent empty.
  handoff.name.clear();
  EXPECT_EQ(AddUriCall(handoff, config),
            R"({"jsonrpc":"2.0","id":"tarvik","method":"aria2.addUri","params":[)"
            R"("token:s\"",["http://a/%B2%E2.zip"],{"dir":"/d"}]})");
}

TEST(Aria2Accepted, ReadsTheResultOrTheErrorMessage) {
  std::string reason;
  EXPECT_TRUE(
      Aria2Accepted(200, R"({"id":"tarvik","jsonrpc":"2.0","result":"2089b05ecca3d829"})", reason));
  EXPECT_FALSE(Aria2Accepted(
      400, R"({"id":"tarvik","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})",
      reason));
  EXPECT_EQ(reason, "Unauthorized");
  // With no body to take a message from, the reason is made from the status, and replaces the one
  // left by the call before.
  EXPECT_FALSE(Aria2Accepted(404, "", reason));
  EXPECT_EQ(reason, "HTTP status 404 without an answer");
}

}  // namespace
}  // namespace tarvik::cli
