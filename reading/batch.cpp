#include "reading/batch.h"

#include <algorithm>
#include <array>
#include <utility>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/byte_classes.h"
#include "reading/forms.h"
#include "reading/lines.h"
#include "reading/wrappers.h"

namespace tarvik::reading {
namespace {

// The fewest Base64 characters that a word without a link's prefix must have
// to be taken for a link's text.
constexpr size_t kShortestLinkText = 8;

// The longest link that is remembered to tell the same link given again.
constexpr size_t kLongestRemembered = 4096;

// The blanks that part the words of a line.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Whether `word`, which is no address, is an address on its own: a URI
// scheme followed by "//", or a magnet link.
bool IsAddress(std::string_view word) {
  return HasScheme(word) &&
         (word.find("://") != word.npos || StartsWithIgnoringCase(word, "magnet:?"));
}

// Whether the Base64 text `base64` starts as a link's payload does: with a
// front marker, or with an address's scheme.
bool DecodesLikeALink(std::string_view base64) {
  // The first two bytes tell most words apart, without a decode: a scheme
  // starts with a letter and one of its characters or ":".
  if (base64.size() >= 3) {
    const int values[] = {Base64Value(static_cast<unsigned char>(base64[0])),
                          Base64Value(static_cast<unsigned char>(base64[1])),
                          Base64Value(static_cast<unsigned char>(base64[2]))};
    if (values[0] >= 0 && values[1] >= 0 && values[2] >= 0) {
      const char first = static_cast<char>(values[0] << 2 | values[1] >> 4);
      const char second = static_cast<char>((values[1] & 15) << 4 | values[2] >> 2);
      const auto is_letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
      bool may =
          is_letter(first) && (is_letter(second) || (second >= '0' && second <= '9') ||
                               second == '+' || second == '-' || second == '.' || second == ':');
      for (const ConverterField field : kLinkFields) {
        const std::string_view front = SchemeOf(field).front_marker;
        may = may ||
              (!front.empty() && front[0] == first && (front.size() == 1 || front[1] == second));
      }
      if (!may) return false;
    }
  }
  std::string start;
  AppendBase64Decoded(start, base64.substr(0, 16));
  for (const ConverterField field : kLinkFields) {
    const std::string_view front = SchemeOf(field).front_marker;
    if (!front.empty() && StartsWith(start, front)) return true;
  }
  return HasScheme(start);
}

// Whether `word`, in a line without a link, is a link damaged beyond
// recognition: a scheme's name and ":" without a whole prefix, or the Base64
// text of a link without its prefix (it decodes to a front marker, or to an
// address). Headings, prose and code ("下载地址：", "Links:", "x=1;") are
// not.
bool IsDamagedLink(std::string_view word) {
  if (word.size() < 8) return false;
  if (Recognise(word).broken_prefix != ConverterField::Plain) {
    // Something after it, beyond the slashes: a label ("Thunder:") is none.
    const std::string_view rest = word.substr(word.find(':') + 1);
    return rest.size() - std::min(rest.find_first_not_of('/'), rest.size()) >= 4;
  }
  size_t data = 0;
  while (data < word.size() && Base64Value(static_cast<unsigned char>(word[data])) >= 0)
    ++data;
  if (data < kShortestLinkText || word.find_first_not_of('=', data) != word.npos) return false;
  return DecodesLikeALink(word);
}

// What a byte is to the looks for rows in a line without a link.
enum ByteClass : unsigned char { kOther, kBase64Byte, kBlankByte, kColonByte };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (size_t c = 0; c < classes.size(); ++c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
        c == '/') {
      classes[c] = kBase64Byte;
    }
  }
  classes[' '] = classes['\t'] = kBlankByte;
  classes[':'] = kColonByte;
  return classes;
}();

bool IsBase64Byte(char c) {
  return kByteClasses[static_cast<unsigned char>(c)] == kBase64Byte;
}

bool IsAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The most bytes of wrappers that MayBeRow passes over at each end of a
// word: a quote or bracket of three bytes in UTF-8 and a punctuation mark.
constexpr size_t kMostWrapperBytes = 6;

}  // namespace

// Most words of a page are neither, and a look at their first bytes tells.
bool MayBeRow(std::string_view word) {
  if (word.size() < 8) return false;
  size_t start = 0;
  while (start < word.size() && start < kMostWrapperBytes && !IsAsciiAlphanumeric(word[start]))
    ++start;
  const std::string_view core = word.substr(start);
  if (HasScheme(core)) return true;
  if (core.size() < kShortestLinkText) return false;
  size_t end = 0;
  while (end < core.size() && IsBase64Byte(core[end]))
    ++end;
  if (end < kShortestLinkText) return false;
  const std::string_view base64 = core.substr(0, end);
  for (int pad = 0; pad < 2 && end < core.size() && core[end] == '='; ++pad)
    ++end;
  return core.size() - end <= kMostWrapperBytes &&
         std::none_of(core.begin() + static_cast<std::ptrdiff_t>(end), core.end(),
                      IsAsciiAlphanumeric) &&
         DecodesLikeALink(base64);
}

namespace {

// Where the word of `line` (between blanks) that holds the byte at `at`
// starts and ends.
std::pair<size_t, size_t> WordAt(std::string_view line, size_t at) {
  size_t start = at;
  while (start > 0 && kByteClasses[static_cast<unsigned char>(line[start - 1])] != kBlankByte)
    --start;
  size_t end = at;
  while (end < line.size() && kByteClasses[static_cast<unsigned char>(line[end])] != kBlankByte)
    ++end;
  return {start, end};
}

// Whether the maximal run of Base64 bytes at [start, end) of `line` may be
// the text of a word that MayBeRow for it: at most kMostWrapperBytes before
// it in its word, at most two pads and kMostWrapperBytes after it. Most runs
// of a page lie in longer words, and a look at a few bytes around them tells.
bool MayBeWordsText(std::string_view line, size_t start, size_t end) {
  const auto is_blank = [&](size_t at) {
    return kByteClasses[static_cast<unsigned char>(line[at])] == kBlankByte;
  };
  for (size_t before = 0; start - before > 0 && !is_blank(start - before - 1);) {
    if (++before > kMostWrapperBytes) return false;
  }
  for (size_t after = 0; end + after < line.size() && !is_blank(end + after);) {
    if (++after > kMostWrapperBytes + 2) return false;
  }
  return true;
}

}  // namespace

// Most lines of a page hold neither an address nor a damaged link, and the
// words that may be one are found without going through every word: they
// hold a ":", or a run of Base64 as long as a link's text (found 64 bytes at
// a time) that stands near the word's ends. Each word is looked at once.
bool MayHoldRows(std::string_view line) {
  return MayHoldRows(line, Base64Bytes(line, 0), true);
}

bool MayHoldRows(std::string_view line, uint64_t first_block, bool may_hold_colon) {
  const auto looked_at = [&](size_t at, size_t& word_end) {
    const auto [start, end] = WordAt(line, at);
    word_end = end;
    return MayBeRow(line.substr(start, end - start));
  };
  size_t word_end = 0;
  for (size_t colon = may_hold_colon ? line.find(':') : line.npos; colon != line.npos;
       colon = line.find(':', word_end)) {
    if (looked_at(colon, word_end)) return true;
  }
  // Every word with a ":" has been looked at: a word that MayBeRow now is
  // one of Base64 text. `at` is always where a run of Base64 bytes starts or
  // none goes on.
  constexpr size_t kRun = kShortestLinkText;
  static_assert(kRun <= 8, "the runs are found as eight bytes in a row");
  size_t at = 0;
  uint64_t bytes = first_block;
  while (at + kRun <= line.size()) {
    // Bit i: the eight bytes from at + i on are all Base64.
    uint64_t runs = bytes & (bytes >> 1);
    runs &= runs >> 2;
    runs &= runs >> 4;
    if (runs == 0) {
      if (line.size() - at <= 64) return false;
      // A run at the block's end, of fewer than eight bytes, may go on.
      at += 64 - static_cast<size_t>(__builtin_clzll(~bytes));
      bytes = Base64Bytes(line, at);
      continue;
    }
    const size_t start = at + static_cast<size_t>(__builtin_ctzll(runs));
    size_t end = start + kRun;
    while (end < line.size() && IsBase64Byte(line[end]))
      ++end;
    if (MayBeWordsText(line, start, end)) {
      if (looked_at(start, word_end)) return true;
      end = word_end;
    }
    // The block's bits from `end` on still hold.
    if (end - at < 64) {
      bytes &= ~uint64_t{0} << (end - at);
    } else {
      at = end;
      bytes = Base64Bytes(line, at);
    }
  }
  return false;
}

Batch::Batch(const ReadOptions& options, Charsets& charsets, Duplicates duplicates)
    : options_(options),
      duplicates_(duplicates),
      reader_(options_, charsets),
      extractor_(options.from) {}

void Batch::Feed(std::string_view line, long long number, BatchSink& sink) {
  sink_ = &sink;
  // Most lines of a page hold no separator, and the extractor would give
  // them back as they are; one look at their first 64 bytes serves both.
  if (!extractor_.holding()) {
    const ByteMasks first = BothMasks(line, 0);
    size_t at = 64;
    if (first.separators == 0) {
      while (at < line.size() && SeparatorStarts(line, at) == 0)
        at += 64;
    }
    if (first.separators == 0 && at >= line.size()) {
      LineWithoutLink(line, number, first.base64, false);
      return;
    }
  }
  extractor_.Feed(line, number, *this);
}

void Batch::Finish(BatchSink& sink) {
  sink_ = &sink;
  extractor_.Finish(*this);
}

void Batch::ReadText(std::string_view text, BatchSink& sink) {
  ForEachLine(text, [&](std::string_view line, long long number) { Feed(line, number, sink); });
  Finish(sink);
}

void Batch::Link(FoundLink& link) {
  // A page gives a link again where its text is the link: read the same, it
  // is a duplicate, and its address was seen. (So a batch that gives
  // duplicates need not tell, and could not: the link before may, read
  // with the lines before it, be a piece of another.)
  if (duplicates_ == Duplicates::Counted && link.text == last_link_ &&
      link.guessed == last_guessed_ && !last_link_.empty()) {
    ++counts_.duplicates;
    return;
  }
  reader_.Read(link.text, reading_);
  if (link.guessed && reading_.ok()) {
    if (options_.strict) {
      reading_.error = Warning{WarningCode::EndUnsure};
    } else {
      reading_.warnings.emplace_back(WarningCode::EndUnsure);
    }
  }
  RowState state = RowState::Converted;
  if (!reading_.ok() || reading_.bytes.empty()) {
    state = RowState::Failed;
  } else if (!reading_.complete || link.guessed) {
    state = RowState::Incomplete;
  }
  Give(link.text, link.line, state);
  // Failed rows are all given. A link as long as a line of megabytes is not
  // copied: what is held stays within a few times the line.
  if (state == RowState::Failed || link.text.size() > kLongestRemembered) {
    last_link_.clear();
  } else {
    last_link_.assign(link.text);
    last_guessed_ = link.guessed;
  }
}

void Batch::Line(std::string_view line, long long number) {
  LineWithoutLink(line, number, Base64Bytes(line, 0), true);
}

void Batch::LineWithoutLink(std::string_view line, long long number, uint64_t first_block,
                            bool may_hold_colon) {
  if (std::all_of(line.begin(), line.end(), IsBlank)) return;
  if (!MayHoldRows(line, first_block, may_hold_colon)) {
    ++counts_.other_lines;
    return;
  }
  const std::string_view text = StripWrappers(line);
  if (IsAddress(text) && std::find_if(text.begin(), text.end(), IsBlank) == text.end()) {
    reader_.Read(text, reading_);
    Give(text, number,
         reading_.ok() && !reading_.bytes.empty() ? RowState::Converted : RowState::Failed);
    return;
  }
  bool damaged = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end]))
      ++end;
    const std::string_view word = StripWrappers(text.substr(at, end - at));
    if (MayBeRow(word) && IsDamagedLink(word)) {
      reading_ = Reading();
      if (options_.strict) {
        reading_.error = Warning{WarningCode::NotAnAddress};
      } else {
        reading_.warnings.emplace_back(WarningCode::NotAnAddress);
      }
      Give(word, number, RowState::Failed);
      damaged = true;
    }
    at = end + 1;
  }
  if (!damaged) ++counts_.other_lines;
}

void Batch::Give(std::string_view input, long long line, RowState state) {
  if (state == RowState::Failed && reading_.ok() && reading_.bytes.empty() &&
      reading_.warnings.empty())
    reading_.warnings.emplace_back(WarningCode::NoAddress);
  if (duplicates_ == Duplicates::Counted && !Take(state, reading_.bytes)) return;
  BatchRow row{line, state, input, reading_};
  sink_->Row(row);
}

bool Batch::Take(RowState state, std::string_view address) {
  switch (state) {
    case RowState::Converted:
      if (!converted_.Insert(address)) {
        ++counts_.duplicates;
        return false;
      }
      ++counts_.converted;
      return true;
    case RowState::Incomplete:
      if (converted_.Contains(address) || !incomplete_.Insert(address)) {
        ++counts_.duplicates;
        return false;
      }
      ++counts_.incomplete;
      return true;
    case RowState::Failed:
      ++counts_.failed;
      return true;
  }
  return true;
}

}  // namespace tarvik::reading
