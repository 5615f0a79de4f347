// Charset detection on names as Chinese servers carry them: characters of
// GB2312 level 1 (the 3,755 most common), 1 to 8 long, mixed with ASCII, in
// GBK and in UTF-8, and real words of other scripts in UTF-8.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/system_charsets.h"
#include "reading/charsets.h"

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
};

class Level1Names : public ::testing::Test {
 protected:
  // Detects `gbk` (a GBK address) and its UTF-8 form; counts the misreadings.
  void Detect(const std::string& gbk, Rate& as_gbk, Rate& as_utf8) {
    std::string utf8;
    ASSERT_EQ(charsets_.Gb18030ToUtf8(gbk, utf8), Converted::Done);
    std::string text;
    Converted conversion;
    ++as_gbk.names;
    if (DetectCharset(gbk, charsets_, text, conversion) != Detected::Gb18030 || text != utf8)
      ++as_gbk.wrong;
    ++as_utf8.names;
    if (DetectCharset(utf8, charsets_, text, conversion) != Detected::Utf8) ++as_utf8.wrong;
  }

  platform::SystemCharsets charsets_;
  const std::vector<std::string> characters_ = Level1Characters();
};

TEST_F(Level1Names, AreReadInTheirOwnCharset) {
  std::mt19937 random(20261220);
  std::printf("length  names  GBK read wrong  UTF-8 read wrong\n");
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
    std::printf("%6d  %5d  %6.2f %% (%d)  %6.2f %% (%d)\n", length, as_gbk.names,
                100.0 * as_gbk.wrong / as_gbk.names, as_gbk.wrong,
                100.0 * as_utf8.wrong / as_utf8.names, as_utf8.wrong);
    EXPECT_EQ(as_utf8.wrong, 0) << "length " << length;
    if (length == 1) {
      EXPECT_LT(as_gbk.wrong * 100, as_gbk.names) << "length 1";
    } else {
      EXPECT_EQ(as_gbk.wrong, 0) << "length " << length;
    }
  }
}

TEST(DetectCharset, ReadsWordsOfOtherScriptsAsUtf8) {
  const char* const words[] = {
      "café.zip",   "файл.txt",       "αρχείο.pdf",    "Ærø.mp3",      "naïve résumé.doc",
      "Müller.pdf", "Łódź.jpg",       "ação.txt",      "Привет.mp4",   "ΑΡΧΕΙΟ.PDF",
      "אבגד.txt",   "Ελληνικά 2.zip", "São Paulo.avi", "Ångström.txt", "Straße.pdf",
  };
  platform::SystemCharsets charsets;
  for (const char* word : words) {
    std::string text;
    Converted conversion;
    EXPECT_EQ(DetectCharset(std::string("http://a.b/") + word, charsets, text, conversion),
              Detected::Utf8)
        << word;
  }
}

}  // namespace
}  // namespace tarvik::reading
