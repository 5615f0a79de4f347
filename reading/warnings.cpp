/*
 * Turns a warning code and its arguments into text for the user, from one constant table per
 * language. A code cast to a number is the index of its row in each table, which the
 * static_asserts prove at build time, so a lookup needs no search. Severity is kept in the English
 * table alone, and the label follows from it. AppendMessage fills the placeholders of the template
 * that MessageTemplate finds. Codes outside the tables, such as the kCount of a default Warning,
 * are caught by range checks before they index anything.
 */
#include "reading/warnings.h"

namespace tarvik::reading {
namespace {

// A row of a table that only translates: the severity stays in the English row, so that two
// languages cannot disagree on it.
struct Message {
  WarningCode code;
  std::string_view text;
};

// The English row of a code also says what it weighs: one row per code, in
// one place.
struct Described {
  WarningCode code;
  Severity severity;
  std::string_view text;
};

using C = WarningCode;
constexpr Severity kWarn = Severity::Warning;
constexpr Severity kNote = Severity::Note;

// What each code weighs, and the message the CLI writes and the page shows
// in English.
constexpr Described kEnglish[] = {
    {C::PercentEncodedLink, kWarn, "link was percent-encoded"},
    {C::HtmlReferences, kWarn, "Base64 text held HTML character references"},
    {C::PercentEscapes, kWarn, "Base64 text held percent escapes (%2B, %2F, %3D)"},
    {C::LineBreaks, kWarn, "Base64 text was broken across lines"},
    {C::Blanks, kWarn, "Base64 text held blanks, read as '+'"},
    {C::UrlSafeAlphabet, kWarn, "Base64 text used the URL-safe alphabet ('-', '_')"},
    {C::SecondLink, kWarn, "text holds more than one link: the first is read"},
    {C::TextAround, kWarn, "the link or address was taken out of the text around it"},
    {C::SentenceEnd, kWarn, "address ended in '{0}': taken off as the punctuation of a sentence"},
    {C::TextAfterName, kWarn, "text right after the file's name taken off as no part of it: {0}"},
    {C::AddressReferences, kWarn, "address held HTML character references (&amp;): undone"},
    {C::StrayCharacter, kWarn, "Base64 text could not be decoded whole: stray {0} at position {1}"},
    {C::CutShort, kWarn, "Base64 text is cut short: its last character is left over"},
    {C::LacksPadding, kWarn, "Base64 text lacks its padding"},
    {C::StrayBits, kWarn, "Base64 text has stray bits before its padding"},
    {C::EndUnsure, kWarn,
     "the text after a break in the link may be the rest of it: where the link ends is a guess"},
    {C::MarkersMissing, kWarn, "markers {0} ... {1} missing"},
    {C::EmptyAddress, kWarn, "empty address"},
    {C::NoAddress, kWarn, "no address"},
    {C::ZeroByte, kWarn, "address holds a zero byte"},
    {C::NotAnAddress, kWarn, "not a link or address"},
    {C::BrokenPrefix, kWarn, "not a link: its prefix is not {0}"},
    {C::NotSchemeLink, kWarn, "not a {0} link (no {1})"},
    {C::NotUtf8, kWarn, "address is not valid UTF-8"},
    {C::NotInCharset, kWarn, "address is not valid {0}"},
    {C::NeitherUtf8NorGbk, kWarn, "address is neither UTF-8 nor GBK"},
    {C::NoCharsetForm, kWarn, "address has no {0} form"},
    {C::NoConverter, kWarn, "no {0} converter on this system"},
    {C::CharsetUnsure, kWarn, "name read as {0}; it may be {1}"},
    {C::CharsetByHost, kNote, "name read as {0}, the charset of its host's country; it may be {1}"},
    {C::CharsetImplausible, kWarn, "name read as {0}, though no charset reads it well"},
    {C::RayFileCannotCarry, kWarn,
     "a RayFile link cannot carry this address: it always restores {0}"},
    {C::TooDeep, kWarn, "address is itself a link still, after {0} links: it is read no deeper"},
    {C::ControlCharacter, kWarn, "address holds a control character ({0})"},
    {C::DirectionControl, kWarn, "address holds a direction control ({0})"},
    {C::InvisibleCharacter, kWarn, "address holds an invisible character ({0})"},
    {C::EndBlanks, kWarn,
     "address starts or ends with blanks or controls ({0}): left out of the request, as browsers "
     "do"},
    {C::TabsOrLineBreaks, kWarn,
     "address holds tabs or line breaks ({0}): left out of the request, as browsers do"},
    {C::FileNameCut, kWarn, "file name cut in the middle to {0} bytes"},
};

// A translation may use its placeholders in another order, as StrayCharacter does with {1} before
// {0}: they are filled by number, not by place.
constexpr Message kChinese[] = {
    {C::PercentEncodedLink, "整个链接经过百分号编码，已还原"},
    {C::HtmlReferences, "Base64 文本中有 HTML 字符引用，已还原"},
    {C::PercentEscapes, "Base64 文本中有百分号转义（%2B、%2F、%3D），已还原"},
    {C::LineBreaks, "Base64 文本被断行，已接上"},
    {C::Blanks, "Base64 文本中有空格，已按“+”读取"},
    {C::UrlSafeAlphabet, "Base64 文本用了 URL 安全字母（-、_），已换回"},
    {C::SecondLink, "文本中有多个链接：只读取了第一个"},
    {C::TextAround, "已从周围的文字中取出链接或地址"},
    {C::SentenceEnd, "地址末尾的“{0}”已当作句子的标点去掉"},
    {C::TextAfterName, "紧跟在文件名后面的文字不属于地址，已去掉：{0}"},
    {C::AddressReferences, "地址中有 HTML 字符引用（&amp;），已还原"},
    {C::StrayCharacter, "Base64 文本无法完整解码：第 {1} 个字符 {0} 不是 Base64 字符"},
    {C::CutShort, "Base64 文本被截断：最后一个字符多余"},
    {C::LacksPadding, "Base64 文本缺少结尾的“=”"},
    {C::StrayBits, "Base64 文本在“=”前有多余的位"},
    {C::EndUnsure, "链接断行后的文字可能是它的后半部分：链接在哪里结束只是猜测"},
    {C::MarkersMissing, "缺少标记 {0} … {1}"},
    {C::EmptyAddress, "地址为空"},
    {C::NoAddress, "没有地址"},
    {C::ZeroByte, "地址中有零字节，地址到此为止"},
    {C::NotAnAddress, "不是链接，也不像地址"},
    {C::BrokenPrefix, "不是链接：前缀不是 {0}"},
    {C::NotSchemeLink, "不是 {0} 链接（没有 {1}）"},
    {C::NotUtf8, "地址不是有效的 UTF-8"},
    {C::NotInCharset, "地址不是有效的 {0}"},
    {C::NeitherUtf8NorGbk, "地址既不是 UTF-8 也不是 GBK"},
    {C::NoCharsetForm, "地址中有 {0} 无法表示的字符"},
    {C::NoConverter, "本浏览器不能转换 {0}"},
    {C::CharsetUnsure, "名称按 {0} 读出，也可能是 {1}"},
    {C::CharsetByHost, "名称按 {0} 读出（主机所在地区常用的字符集），也可能是 {1}"},
    {C::CharsetImplausible, "名称按 {0} 读出，但没有哪种字符集读得通"},
    {C::RayFileCannotCarry, "RayFile 链接无法携带此地址：它总是还原为 {0}"},
    {C::TooDeep, "解开 {0} 层链接后仍是链接：不再往下解"},
    {C::ControlCharacter, "地址中有控制字符（{0}）"},
    {C::DirectionControl, "地址中有文字方向控制字符（{0}），显示的顺序可能与实际不同"},
    {C::InvisibleCharacter, "地址中有不可见字符（{0}）"},
    {C::EndBlanks, "地址首尾有空白或控制字符（{0}）：已像浏览器一样从请求中去掉"},
    {C::TabsOrLineBreaks, "地址中有制表符或换行（{0}）：已像浏览器一样从请求中去掉"},
    {C::FileNameCut, "文件名过长，已从中间截短到 {0} 字节"},
};

// Every table has one row per code, in the order of the codes, so that a
// code is its row's index: a code added without its messages stops the
// build here.
template <typename Row, size_t N>
constexpr bool HoldsEveryCodeInOrder(const Row (&table)[N]) {
  // A row missing or added fails here; two rows swapped fail in the loop, where a row's code
  // differs from its index.
  if (N != kWarningCodeCount) return false;
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(table[i].code) != i) return false;
  }
  return true;
}
static_assert(HoldsEveryCodeInOrder(kEnglish));
static_assert(HoldsEveryCodeInOrder(kChinese));

}  // namespace

// A code without a row, kCount included, weighs as a full warning, so that it is not passed over
// as a mere note.
Severity SeverityOf(WarningCode code) {
  const auto index = static_cast<size_t>(code);
  return index < kWarningCodeCount ? kEnglish[index].severity : Severity::Warning;
}

std::string_view LabelOf(WarningCode code) {
  return SeverityOf(code) == Severity::Note ? "note: " : "warning: ";
}

// Gives an empty view for a code without a row. The views point at string literals, so they stay
// valid as long as the program runs.
std::string_view MessageTemplate(WarningCode code, Language language) {
  const auto index = static_cast<size_t>(code);
  if (index >= kWarningCodeCount) return {};
  switch (language) {
    case Language::English:
      return kEnglish[index].text;
    case Language::Chinese:
      return kChinese[index].text;
    // No language of its own: it leaves the switch for the English text, as does a value outside
    // the enumerators.
    case Language::kCount:
      break;
  }
  return kEnglish[index].text;
}

// Copies the template piece by piece: the text up to a brace, then the argument in its place. With
// the arguments "AA" and "ZZ", "markers {0} ... {1} missing" becomes "markers AA ... ZZ missing".
// What `out` already holds stays in front.
void AppendMessage(std::string& out, const Warning& warning, Language language) {
  const std::string_view text = MessageTemplate(warning.code, language);
  for (size_t at = 0; at < text.size();) {
    const size_t open = text.find('{', at);
    if (open == text.npos) {
      out.append(text.substr(at));
      return;
    }
    out.append(text.substr(at, open - at));
    // A placeholder is exactly a brace, one character and a closing brace. Anything else gets the
    // number args.size(), which no argument has. A character below '0' gives a negative
    // difference, which wraps to a huge size_t and is refused by the same check.
    const size_t arg = open + 2 < text.size() && text[open + 2] == '}'
                           ? static_cast<size_t>(text[open + 1] - '0')
                           : warning.args.size();
    // Not a placeholder, or one without an argument, such as {2} where there are two: the brace is
    // copied as plain text and the scan goes on right after it, so the rest is copied too.
    if (arg >= warning.args.size()) {
      out += '{';
      at = open + 1;
      continue;
    }
    // The argument goes in as it is and is not scanned again: a "{1}" inside the text of a user's
    // link stays as written.
    out.append(warning.args[arg]);
    // Past the three characters of the placeholder.
    at = open + 3;
  }
}

std::string MessageOf(const Warning& warning, Language language) {
  std::string message;
  AppendMessage(message, warning, language);
  return message;
}

}  // namespace tarvik::reading
