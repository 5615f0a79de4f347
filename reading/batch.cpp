#include "reading/batch.h"

#include <algorithm>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/forms.h"
#include "reading/wrappers.h"

namespace tarvik::reading {
namespace {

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
  if (data < 8 || word.find_first_not_of('=', data) != word.npos) return false;
  std::string start;
  AppendBase64Decoded(start, word.substr(0, 16));
  for (const ConverterField field : kLinkFields) {
    const std::string_view front = SchemeOf(field).front_marker;
    if (!front.empty() && StartsWith(start, front)) return true;
  }
  return HasScheme(start);
}

}  // namespace

Batch::Batch(const ReadOptions& options, Charsets& charsets)
    : options_(options), reader_(options_, charsets), extractor_(options.from) {}

void Batch::Feed(std::string_view line, long long number, BatchSink& sink) {
  sink_ = &sink;
  extractor_.Feed(line, number, *this);
}

void Batch::Finish(BatchSink& sink) {
  sink_ = &sink;
  extractor_.Finish(*this);
}

void Batch::ReadText(std::string_view text, BatchSink& sink) {
  long long number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Feed(line, ++number, sink);
    at = end + 1;
  }
  Finish(sink);
}

void Batch::Link(FoundLink& link) {
  reader_.Read(link.text, reading_);
  RowState state = RowState::Converted;
  if (!reading_.ok() || reading_.bytes.empty()) {
    state = RowState::Failed;
  } else if (!reading_.complete) {
    state = RowState::Incomplete;
  }
  Give(link.text, link.line, state);
}

void Batch::Line(std::string_view line, long long number) {
  const std::string_view text = StripWrappers(line);
  if (text.empty()) return;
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
    if (IsDamagedLink(word)) {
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
  switch (state) {
    case RowState::Converted:
      if (!converted_.Insert(reading_.bytes)) {
        ++counts_.duplicates;
        return;
      }
      ++counts_.converted;
      break;
    case RowState::Incomplete:
      if (converted_.Contains(reading_.bytes) || !incomplete_.Insert(reading_.bytes)) {
        ++counts_.duplicates;
        return;
      }
      ++counts_.incomplete;
      break;
    case RowState::Failed:
      if (reading_.ok() && reading_.bytes.empty() && reading_.warnings.empty())
        reading_.warnings.emplace_back(WarningCode::NoAddress);
      ++counts_.failed;
      break;
  }
  BatchRow row{line, state, input, reading_};
  sink_->Row(row);
}

}  // namespace tarvik::reading
