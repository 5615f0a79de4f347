// Charset detection on names as servers carry them: characters of each
// standard's common block (GB2312 level 1, Big5's frequently used block,
// JIS X 0208's kana and level 1, KS X 1001's Hangul), 1 to 8 long, mixed
// with ASCII, in their charsets (and GB2312's in UTF-8), on a host of the
// charset's country and of none; real words of other scripts in UTF-8; and
// the groups of names in tests/name_corpus.h in every charset that holds
// them, on hosts of each country.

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

// Per length, group or charset: names read right (in silence, with a note
// that the host settled the charset, or with a warning that it is unsure),
// read wrong with a note or a warning, and read wrong in silence.
struct Tally {
  int right = 0;
  int right_noted = 0;
  int right_warned = 0;
  int noted = 0;
  int warned = 0;
  int silent = 0;

  int names() const { return right + right_noted + right_warned + noted + warned + silent; }
  int wrong() const { return noted + warned + silent; }
  void Count(const CharsetChoice& choice, bool right_reading) {
    const bool noted_by_host = choice.settled_by_host;
    if (!choice.unsure()) {
      ++(right_reading ? right : silent);
    } else if (right_reading) {
      ++(noted_by_host ? right_noted : right_warned);
    } else {
      ++(noted_by_host ? noted : warned);
    }
  }
  // "right / noted + warned / noted + warned / silent"
  void Print() const {
    std::printf(" %6d / %5d + %5d / %5d + %5d / %4d\n", right, right_noted, right_warned, noted,
                warned, silent);
  }
};

// The block that a charset's standard marks as common, as byte codes of that
// charset: each lead byte of `leads` with each trail byte of `trails`, up to
// `last`.
struct CommonBlock {
  std::string_view name;
  Charset charset;
  std::vector<std::pair<int, int>> leads;
  std::vector<std::pair<int, int>> trails;
  int last;
  // The charsets its names are written in, and the country whose host
  // serves them.
  std::vector<Charset> written;
  std::string_view country;
};

const CommonBlock kCommonBlocks[] = {
    {"GB2312 level 1",
     Charset::Gbk,
     {{0xB0, 0xD7}},
     {{0xA1, 0xFE}},
     0xD7F9,
     {Charset::Gbk, Charset::Utf8},
     "cn"},
    {"Big5 frequently used",
     Charset::Big5,
     {{0xA4, 0xC6}},
     {{0x40, 0x7E}, {0xA1, 0xFE}},
     0xC67E,
     {Charset::Big5},
     "tw"},
    {"JIS X 0208 kana and level 1",
     Charset::EucJp,
     {{0xA4, 0xA5}, {0xB0, 0xCF}},
     {{0xA1, 0xFE}},
     0xCFD3,
     {Charset::ShiftJis, Charset::EucJp},
     "jp"},
    {"KS X 1001 Hangul",
     Charset::EucKr,
     {{0xB0, 0xC8}},
     {{0xA1, 0xFE}},
     0xC8FE,
     {Charset::EucKr},
     "kr"},
};

// The characters of `block`, each as UTF-8 (codes that its charset leaves
// unassigned left out).
std::vector<std::string> CharactersOf(const CommonBlock& block, Charsets& charsets) {
  std::vector<std::string> characters;
  std::string text;
  for (const auto& [first_lead, last_lead] : block.leads) {
    for (int lead = first_lead; lead <= last_lead; ++lead) {
      for (const auto& [first_trail, last_trail] : block.trails) {
        for (int trail = first_trail; trail <= last_trail && lead * 256 + trail <= block.last;
             ++trail) {
          const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
          if (charsets.ToUtf8(block.charset, code, text) == Converted::Done)
            characters.push_back(text);
        }
      }
    }
  }
  return characters;
}

// How names mix their characters with ASCII: "%" stands for them.
constexpr const char* kTemplates[] = {"%.zip",     "[%]01.mp4", "% 2024.rmvb",
                                      "abc_%.txt", "HD%.mkv",   "%-v2.rar",
                                      "01.%.avi",  "%",         "%(1).doc"};

std::string Fill(const std::string& pattern, const std::string& characters) {
  std::string name;
  for (const char c : pattern) {
    if (c == '%') {
      name += characters;
    } else {
      name += c;
    }
  }
  return name;
}

// Names of each block's characters, 1 to 8 long (every character alone,
// longer names drawn at random), in each charset they are written in, on a
// host of the block's country and on one of none.
TEST(CommonBlockNames, AreReadInTheirOwnCharset) {
  platform::SystemCharsets charsets;
  std::printf(
      "%-28s %-9s %-4s %6s %6s  right / right: noted + warned / wrong: noted + warned / "
      "wrong, silent\n",
      "block", "charset", "host", "length", "names");
  for (const CommonBlock& block : kCommonBlocks) {
    const std::vector<std::string> characters = CharactersOf(block, charsets);
    ASSERT_GT(characters.size(), 2000u) << block.name;
    for (const Charset written : block.written) {
      for (const std::string_view country : {block.country, std::string_view("com")}) {
        const std::string folder = "http://dl.example." + std::string(country) + "/files/";
        std::mt19937 random(20261220);
        for (int length = 1; length <= 8; ++length) {
          Tally tally;
          const int draws = length == 1 ? static_cast<int>(characters.size()) : 4000;
          std::string file;
          std::string text;
          for (int draw = 0; draw < draws; ++draw) {
            std::string name;
            for (int i = 0; i < length; ++i) {
              name += length == 1 ? characters[static_cast<size_t>(draw)]
                                  : characters[random() % characters.size()];
            }
            for (const char* pattern : kTemplates) {
              const std::string utf8 = folder + Fill(pattern, name);
              if (written == Charset::Utf8) {
                file = utf8;
              } else {
                ASSERT_EQ(charsets.FromUtf8(written, utf8, file), Converted::Done) << utf8;
              }
              const CharsetChoice choice = ChooseCharset(file, charsets, text);
              const std::string_view read = choice.charset == Charset::Utf8 ? file : text;
              tally.Count(choice, choice.charset == written && read == utf8);
            }
          }
          std::printf("%-28.*s %-9.*s %-4.*s %6d %6d", static_cast<int>(block.name.size()),
                      block.name.data(), static_cast<int>(NameOf(written).size()),
                      NameOf(written).data(), static_cast<int>(country.size()), country.data(),
                      length, tally.names());
          tally.Print();
          const std::string where = std::string(block.name) + " in " +
                                    std::string(NameOf(written)) + " on ." + std::string(country) +
                                    ", length " + std::to_string(length);
          // A character alone may spell a word of UTF-8 with the ASCII
          // beside it ("HDŽ"): a few are read as one.
          if (length == 1) {
            EXPECT_LT(tally.silent * 100, tally.names()) << where;
          } else {
            EXPECT_EQ(tally.silent, 0) << where;
          }
          // On a host of its country, a name is read in its charset.
          if (written == Charset::Utf8 || (country == block.country && length >= 2)) {
            EXPECT_EQ(tally.wrong(), 0) << where;
          } else if (written == Charset::Gbk && length == 1) {
            EXPECT_LT(tally.wrong() * 100, tally.names()) << where;
          } else if (written == Charset::Gbk) {
            EXPECT_EQ(tally.wrong(), 0) << where;
          }
        }
      }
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

// Words of Latin, Greek or Cyrillic letters and Japanese kana in the rows
// that East Asian charsets keep for them: each character alone is rare
// there, but together they are text of that script. Each is read in its
// charset, or with a warning that names it.
TEST(ChooseCharset, ReadsWordsInAnotherScriptsRowsRightOrNamesTheirCharset) {
  const std::vector<Charset> every = {Charset::Gbk, Charset::Big5, Charset::ShiftJis,
                                      Charset::EucJp, Charset::EucKr};
  const struct {
    const char* name;
    std::vector<Charset> written;
  } cases[] = {
      {"Привет.mp4", every},
      {"Москва 2024.avi", every},
      {"ΑΘΗΝΑ.zip", every},
      // Not EUC-JP: its ß is in JIS X 0212, which Windows writes in a form
      // of its own (code page 20932, trail bytes below 0x80).
      {"Straße.pdf", {Charset::Gbk, Charset::EucKr}},
      {"となりのトトロ.mkv", every},
      {"[HD]ワンピース 01.mp4", every},
  };
  platform::SystemCharsets charsets;
  for (const auto& [name, written] : cases) {
    const std::string utf8 = std::string("http://dl.example.com/files/") + name;
    for (const Charset charset : written) {
      std::string file;
      if (charsets.FromUtf8(charset, utf8, file) != Converted::Done) continue;
      std::string text;
      const CharsetChoice choice = ChooseCharset(file, charsets, text);
      const Charset* const others = choice.others;
      const bool right = choice.charset == charset && text == utf8;
      const bool named =
          std::find(others, others + choice.other_count, charset) != others + choice.other_count;
      EXPECT_TRUE(right || named) << name << " in " << NameOf(charset) << " read as "
                                  << NameOf(choice.charset) << ": " << text;
    }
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

// Each group on a host in no country's domain and in each country's: a name
// read wrong in silence fails on every host, but in a charset made for
// another language, which holds the name only by chance: those are
// measured.
TEST(ChooseCharset, ReadsEveryGroupOfNamesRightOrWarns) {
  constexpr std::string_view kDomains[] = {"com", "cn", "tw", "jp", "kr"};
  platform::SystemCharsets charsets;
  std::printf(
      "%-42s %-9s %-4s  right / right: noted + warned / wrong: noted + warned / wrong, "
      "silent\n",
      "group", "charset", "host");
  for (const corpus::Group& group : corpus::Groups()) {
    for (const Charset written : corpus::kWritten) {
      const bool foreign =
          std::find(group.foreign.begin(), group.foreign.end(), written) != group.foreign.end();
      for (const std::string_view domain : kDomains) {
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
            const std::string address = corpus::AddressOf(file, domain);
            const CharsetChoice choice = ChooseCharset(address, charsets, text);
            const std::string_view read = choice.charset == Charset::Utf8 ? address : text;
            const bool right =
                choice.charset != Charset::Raw && read == corpus::AddressOf(utf8, domain);
            tally.Count(choice, right);
            // The file name follows the address's own decision.
            if (right) {
              EXPECT_EQ(FileNameOf(address, Charset::Auto, charsets), utf8);
            }
            if (right || choice.unsure() || foreign) continue;
            ADD_FAILURE() << group.name << " in " << NameOf(written) << ": " << address
                          << " read as " << NameOf(choice.charset) << ": " << read;
          }
        }
        if (tally.names() == 0) continue;
        std::printf("%-42.*s %-9.*s %-4.*s", static_cast<int>(group.name.size()), group.name.data(),
                    static_cast<int>(NameOf(written).size()), NameOf(written).data(),
                    static_cast<int>(domain.size()), domain.data());
        tally.Print();
      }
    }
  }
}

}  // namespace
}  // namespace tarvik::reading
