/*
 * Checks message templates by sweeping each code through each language against the English
 * template, then compares a few finished messages word for word with their arguments filled in.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "reading/warnings.h"

namespace tarvik::reading {
namespace {

// The placeholders ("{0}", "{1}") that `text` holds.
std::set<std::string> PlaceholdersOf(std::string_view text) {
  std::set<std::string> found;
  // Three characters cover a brace pair around one digit, so "{0} at {1}" yields "{0}" and "{1}";
  // being a set, the result ignores order and lets a translation rearrange them.
  for (size_t at = text.find('{'); at != text.npos; at = text.find('{', at + 1))
    found.insert(std::string(text.substr(at, 3)));
  return found;
}

TEST(WarningMessages, EveryCodeHasAMessageInEveryLanguage) {
  // The cast reaches every code only while the codes run from 0 without gaps.
  for (size_t i = 0; i < kWarningCodeCount; ++i) {
    const auto code = static_cast<WarningCode>(i);
    const std::string_view english = MessageTemplate(code, Language::English);
    EXPECT_FALSE(english.empty()) << i;
    for (const Language language : kLanguages) {
      const std::string_view text = MessageTemplate(code, language);
      EXPECT_FALSE(text.empty()) << i;
      // The same arguments, each used once, in any order.
      EXPECT_EQ(PlaceholdersOf(text), PlaceholdersOf(english)) << i << ": " << text;
      // English is the reference here and would always equal itself.
      if (language != Language::English) {
        EXPECT_NE(text, english) << i << " is not translated";
      }
    }
  }
}

TEST(WarningMessages, PutTheArgumentsInTheirPlaces) {
  const Warning stray{WarningCode::StrayCharacter, {"'!'", "12"}};
  EXPECT_EQ(MessageOf(stray), "Base64 text could not be decoded whole: stray '!' at position 12");
  // The Chinese sentence puts the second argument, 12, before the first, whose quotes are part of
  // the argument.
  EXPECT_EQ(MessageOf(stray, Language::Chinese),
            "Base64 文本无法完整解码：第 12 个字符 '!' 不是 Base64 字符");
  EXPECT_EQ(MessageOf({WarningCode::NotSchemeLink, {"qqdl", "qqdl://"}}),
            "not a qqdl link (no qqdl://)");
  EXPECT_EQ(MessageOf({WarningCode::LacksPadding}), "Base64 text lacks its padding");
  // An argument that looks like a placeholder is not read as one.
  EXPECT_EQ(MessageOf({WarningCode::BrokenPrefix, {"{0}{1}"}}),
            "not a link: its prefix is not {0}{1}");
}

}  // namespace
}  // namespace tarvik::reading
