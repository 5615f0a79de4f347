// Charset detection on names as servers carry them: characters of GB2312
// level 1 (the 3,755 most common), 1 to 8 long, mixed with ASCII, in GBK and
// in UTF-8; real words of other scripts in UTF-8; and the groups of names in
// tests/name_corpus.h in every charset that holds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/system_charsets.h"
#include "reading/charsets.h"
#include "reading/request.h"
#include "tests/name_corpus.h"

namespace tarvik::reading {
namespace {

// GB2312 level 1: rows 0xB0-0xD7, cells 0xA1-0xFE, the last row ending at 0xF9.
std::vector<std::string> Level1Characters() {
  std::vector<std::string> characters;
  for (int row = 0xB0; row <= 0xD7; ++row) {
    for (int cell = 0xA1; cell <= (row == 0xD7 ? 0xF9 : 0xFE); ++cell)
      characters.push_back({static_cast<char>(row), static_cast<char>(cell)});
  }
  return characters;
}

// How names mix Chinese with ASCII: "%" stands for the Chinese part.
constexpr const char* kTemplates[] = {"%.zip",     "[%]01.mp4", "% 2024.rmvb",
                                      "abc_%.txt", "HD%.mkv",   "%-v2.rar",
                                      "01.%.avi",  "%",         "%(1).doc"};

std::string Fill(const std::string& pattern, const std::string& chinese) {
  std::string name;
  for (const char c : pattern) {
    if (c == '%') {
      name += chinese;
    } else {
      name += c;
    }
  }
  return "http://dl.example.cn/files/" + name;
}

struct Rate {
  int names = 0;
  int wrong = 0;
  int warned = 0;  // read right, with a word that another charset may be meant
};

class Level1Names : public ::testing::Test {
 protected:
  // Detects `gbk` (a GBK address) and its UTF-8 form; counts the misreadings.
  void Detect(const std::string& gbk, Rate& as_gbk, Rate& as_utf8) {
    std::string utf8;
    ASSERT_EQ(charsets_.ToUtf8(Charset::Gbk, gbk, utf8), Converted::Done);
    std::string text;
    const auto count = [&](const std::string& address, Charset charset, Rate& rate) {
      ++rate.names;
      const CharsetChoice choice = ChooseCharset(address, charsets_, text);
      if (choice.charset != charset || (charset == Charset::Gbk && text != utf8)) {
        ++rate.wrong;
      } else if (choice.unsure()) {
        ++rate.warned;
      }
    };
    count(gbk, Charset::Gbk, as_gbk);
    count(utf8, Charset::Utf8, as_utf8);
  }

  platform::SystemCharsets charsets_;
  const std::vector<std::string> characters_ = Level1Characters();
};

TEST_F(Level1Names, AreReadInTheirOwnCharset) {
  std::mt19937 random(20261220);
  std::printf("length  names  GBK read wrong  GBK warned  UTF-8 read wrong  UTF-8 warned\n");
  for (int length = 1; length <= 8; ++length) {
    Rate as_gbk;
    Rate as_utf8;
    // Every character alone; longer names drawn at random.
    const int draws = length == 1 ? static_cast<int>(characters_.size()) : 4000;
    for (int draw = 0; draw < draws; ++draw) {
      std::string chinese;
      for (int i = 0; i < length; ++i) {
        chinese += length == 1 ? characters_[static_cast<size_t>(draw)]
                               : characters_[random() % characters_.size()];
      }
      for (const char* pattern : kTemplates)
        Detect(Fill(pattern, chinese), as_gbk, as_utf8);
    }
    const auto percent = [](int part, int whole) { return 100.0 * part / whole; };
    std::printf("%6d  %5d  %6.2f %% (%d)  %6.2f %%  %6.2f %% (%d)  %6.2f %%\n", length,
                as_gbk.names, percent(as_gbk.wrong, as_gbk.names), as_gbk.wrong,
                percent(as_gbk.warned, as_gbk.names), percent(as_utf8.wrong, as_utf8.names),
                as_utf8.wrong, percent(as_utf8.warned, as_utf8.names));
    EXPECT_EQ(as_utf8.wrong, 0) << "length " << length;
    if (length == 1) {
      EXPECT_LT(as_gbk.wrong * 100, as_gbk.names) << "length 1";
    } else {
      EXPECT_EQ(as_gbk.wrong, 0) << "length " << length;
    }
  }
}

TEST(ChooseCharset, ReadsWordsOfOtherScriptsAsUtf8) {
  const char* const words[] = {
      "café.zip",   "файл.txt",       "αρχείο.pdf",    "Ærø.mp3",      "naïve résumé.doc",
      "Müller.pdf", "Łódź.jpg",       "ação.txt",      "Привет.mp4",   "ΑΡΧΕΙΟ.PDF",
      "אבגד.txt",   "Ελληνικά 2.zip", "São Paulo.avi", "Ångström.txt", "Straße.pdf",
  };
  platform::SystemCharsets charsets;
  for (const char* word : words) {
    std::string text;
    EXPECT_EQ(ChooseCharset(std::string("http://a.b/") + word, charsets, text).charset,
              Charset::Utf8)
        << word;
  }
}

TEST(ChooseCharset, JudgesALongAddressByItsFirstPartAndReadsAllOfIt) {
  platform::SystemCharsets charsets;
  std::string many;
  for (int i = 0; i < 70000; ++i)
    many += "\xD6\xD0\xCE\xC4";  // 中文
  const std::string cases[] = {
      "http://a.b/" + many + ".txt",
      // The first part ends inside a character.
      "http://a.b/\xD6\xD0x" + many,
      // The first part reads as UTF-8, the rest does not: all of it is GBK.
      "http://a.b/caf\xC3\xA9/" + std::string(70000, 'x') + "/" + many,
  };
  for (const std::string& address : cases) {
    std::string expected;
    ASSERT_EQ(charsets.ToUtf8(Charset::Gbk, address, expected), Converted::Done);
    std::string text;
    const CharsetChoice choice = ChooseCharset(address, charsets, text);
    EXPECT_EQ(choice.charset, Charset::Gbk) << address.substr(0, 40);
    EXPECT_TRUE(text == expected) << address.substr(0, 40);
  }
}

// Per group and charset: names read right (in silence or with a warning),
// read wrong with a warning, and read wrong in silence, which must not
// happen.
struct Tally {
  int right = 0;
  int right_warned = 0;
  int warned = 0;
  int silent = 0;
};

TEST(ChooseCharset, ReadsEveryGroupOfNamesRightOrWarns) {
  platform::SystemCharsets charsets;
  std::printf("%-42s %-9s %6s %13s %12s %13s\n", "group", "charset", "right", "right, warned",
              "wrong, warned", "wrong, silent");
  for (const corpus::Group& group : corpus::Groups()) {
    for (const Charset written : corpus::kWritten) {
      Tally tally;
      std::string file;
      std::string text;
      for (const std::string_view name : group.names) {
        for (const std::string_view pattern : corpus::kTemplates) {
          const std::string utf8 = corpus::Fill(pattern, name);
          if (written == Charset::Utf8) {
            file = utf8;
          } else if (charsets.FromUtf8(written, utf8, file) != Converted::Done) {
            continue;
          }
          const std::string address = corpus::AddressOf(file);
          const CharsetChoice choice = ChooseCharset(address, charsets, text);
          const std::string_view read = choice.charset == Charset::Utf8 ? address : text;
          if (choice.charset != Charset::Raw && read == corpus::AddressOf(utf8)) {
            ++(choice.unsure() ? tally.right_warned : tally.right);
            // The file name follows the address's own decision.
            EXPECT_EQ(FileNameOf(address, Charset::Auto, charsets), utf8);
          } else if (choice.unsure()) {
            ++tally.warned;
          } else {
            ++tally.silent;
            if (std::find(group.foreign.begin(), group.foreign.end(), written) !=
                group.foreign.end())
              continue;
            ADD_FAILURE() << group.name << " in " << NameOf(written) << ": " << utf8 << " read as "
                          << NameOf(choice.charset) << ": " << read;
          }
        }
      }
      if (tally.right + tally.right_warned + tally.warned + tally.silent == 0) continue;
      std::printf("%-42.*s %-9.*s %6d %13d %12d %13d\n", static_cast<int>(group.name.size()),
                  group.name.data(), static_cast<int>(NameOf(written).size()),
                  NameOf(written).data(), tally.right, tally.right_warned, tally.warned,
                  tally.silent);
    }
  }
}

}  // namespace
}  // namespace tarvik::reading
