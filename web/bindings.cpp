// The page's conversions, exported to JavaScript as plain C functions that
// web/api.js wraps. Every conversion the page shows is made here, by the
// reading library and the core, and so is every warning's message, in each
// language; the page's script keeps only what belongs to the page itself (its
// labels and notes, and which requests its open link may open).
//
// A call leaves its results in this module's memory, where the getters read
// them until the next call of the same kind. Texts cross as UTF-8 with an
// explicit length; results are NUL-terminated (an address ends at its first
// zero byte, so none holds one).

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"
#include "conversion/link_schemes.h"
#include "reading/extract.h"
#include "reading/forms.h"
#include "reading/reader.h"
#include "reading/request.h"
#include "reading/warnings.h"
#include "reading/wrappers.h"
#include "web/browser_charsets.h"

namespace tarvik::web {
namespace {

using reading::Charset;

constexpr int kFieldCount = 5;
constexpr int kLanguageCount = static_cast<int>(reading::Language::kCount);

// The page's charset switch: 0 auto, 1 GBK, 2 UTF-8.
Charset CharsetOfSwitch(int code) {
  switch (code) {
    case 1:
      return Charset::Gbk;
    case 2:
      return Charset::Utf8;
    default:
      return Charset::Auto;
  }
}

// What the bytes were read as, for the page: 0 not converted, 1 GBK, 2 UTF-8.
int SwitchOfCharset(Charset charset) {
  switch (charset) {
    case Charset::Gbk:
      return 1;
    case Charset::Utf8:
      return 2;
    case Charset::Auto:
    case Charset::Raw:
      return 0;
  }
  return 0;
}

BrowserCharsets& SharedCharsets() {
  static BrowserCharsets charsets;
  return charsets;
}

// The messages of `warnings` from `from` on, one a line, in each language.
void AppendLines(std::string (&out)[kLanguageCount], const std::vector<reading::Warning>& warnings,
                 size_t from) {
  for (int language = 0; language < kLanguageCount; ++language) {
    for (size_t i = from; i < warnings.size(); ++i) {
      if (!out[language].empty()) out[language] += '\n';
      reading::AppendMessage(out[language], warnings[i], static_cast<reading::Language>(language));
    }
  }
}

// One edit of one of the five fields.
struct Change {
  reading::ReadOptions options;
  reading::Reader reader{options, SharedCharsets()};
  reading::Reading reading;
  LinkBuilder links;
  std::string texts[kFieldCount];
  // By field, then by language (reading::Language).
  std::string notes[kFieldCount][kLanguageCount];
  std::string request;
  // Whether the readable address is text; taken during the call, while the
  // input it may view is there.
  bool text_is_valid = true;
};

Change& TheChange() {
  static Change change;
  return change;
}

void RunChange(int source, std::string_view input, int charset) {
  Change& change = TheChange();
  change.options.charset = CharsetOfSwitch(charset);
  change.reader.Read(input, change.reading);
  reading::Reading& reading = change.reading;
  for (auto& notes : change.notes) {
    for (std::string& language : notes)
      language.clear();
  }
  AppendLines(change.notes[source], reading.warnings, 0);
  for (int i = 0; i < kFieldCount; ++i) {
    std::string& text = change.texts[i];
    const ConverterField field = kAllFields[i];
    if (i == source) {
      // The page keeps what the user typed there.
      text.clear();
    } else if (field == ConverterField::Plain) {
      text.assign(reading.Text());
    } else {
      text = change.links.Build(field, reading.bytes);
      const size_t known = reading.warnings.size();
      change.reader.CheckCarried(field, reading);
      AppendLines(change.notes[i], reading.warnings, known);
    }
  }
  change.request.clear();
  reading::AppendRequest(change.request, reading.bytes);
  change.text_is_valid = reading::IsValidUtf8(reading.Text());
}

// The batch panel: every link found in a text, one row per distinct address.
struct Batch {
  reading::ReadOptions options;
  reading::Reader reader{options, SharedCharsets()};
  reading::Reading reading;
  std::vector<reading::FoundLink> found;
  std::string table;
  std::string list;
  std::string aria2;
  std::string message;
  // The current row's aria2 entry, kept for both the file and the row.
  std::string entry;
  int converted = 0;
  int failed = 0;
  int duplicates = 0;
  int other_lines = 0;
};

Batch& TheBatch() {
  static Batch batch;
  return batch;
}

// Appends `text` as one cell of the packed table: the separators and NUL,
// which no address or readable text needs, become U+FFFD.
void AppendCell(std::string& table, std::string_view text) {
  for (const char c : text) {
    if (c == '\0' || c == '\x1D' || c == '\x1E' || c == '\x1F') {
      table += "\xEF\xBF\xBD";
    } else {
      table += c;
    }
  }
  table += '\x1F';
}

// One row: line, failed flag, input, readable address, then the warnings'
// messages in each language (reading::Language), joined by 0x1D, the exact
// request of `bytes` and its aria2 entry (`batch.entry`, empty for a failed
// row); cells end in 0x1F, rows in 0x1E.
void AppendRow(Batch& batch, long long line, bool failed, std::string_view input,
               std::string_view address, const std::vector<reading::Warning>& warnings,
               std::string_view bytes = {}) {
  std::string& table = batch.table;
  table += std::to_string(line);
  table += '\x1F';
  table += failed ? '1' : '0';
  table += '\x1F';
  AppendCell(table, input);
  AppendCell(table, address);
  for (int language = 0; language < kLanguageCount; ++language) {
    std::string& message = batch.message;
    for (size_t i = 0; i < warnings.size(); ++i) {
      if (i > 0) table += '\x1D';
      message.clear();
      reading::AppendMessage(message, warnings[i], static_cast<reading::Language>(language));
      for (const char c : message)
        table += c == '\x1D' || c == '\x1E' || c == '\x1F' ? '?' : c;
    }
    table += '\x1F';
  }
  // A request is printable ASCII: it needs no cleaning.
  reading::AppendRequest(table, bytes);
  table += '\x1F';
  AppendCell(table, bytes.empty() ? std::string_view() : batch.entry);
  table += '\x1E';
}

// Reads one input of the batch and adds its row, unless its address was seen.
void AddInput(Batch& batch, reading::DistinctAddresses& seen, std::string_view input,
              long long line) {
  reading::Reading& reading = batch.reading;
  batch.reader.Read(input, reading);
  if (reading.bytes.empty()) {
    reading.warnings.push_back({reading::WarningCode::NoAddress});
    AppendRow(batch, line, true, input, reading.Text(), reading.warnings);
    ++batch.failed;
    return;
  }
  if (!seen.Insert(reading.bytes)) {
    ++batch.duplicates;
    return;
  }
  batch.entry.clear();
  reading::AppendAria2Entry(
      batch.entry, reading.bytes,
      reading::FileNameOf(reading.bytes, batch.options.charset, SharedCharsets()));
  AppendRow(batch, line, false, input, reading.Text(), reading.warnings, reading.bytes);
  ++batch.converted;
  reading::AppendRequest(batch.list, reading.bytes);
  batch.list += '\n';
  batch.aria2 += batch.entry;
}

// Whether a line without a link, as `text`, is a link damaged beyond
// recognition (or its Base64 text without the prefix): one word of printable
// ASCII outside markup, long enough for a link. Headings and prose
// ("下载地址：", "Links:") are not.
bool LooksLikeDamagedLink(std::string_view text) {
  if (text.size() < 8) return false;
  for (const char c : text) {
    if (c <= ' ' || c >= '\x7F' || c == '<' || c == '>') return false;
  }
  return true;
}

// A line in which no link starts: a whole address is an input; a damaged
// link is a failed input; other text is counted.
void AddLineWithoutLink(Batch& batch, reading::DistinctAddresses& seen, std::string_view line,
                        long long number) {
  const std::string_view text = reading::StripWrappers(line);
  if (text.empty()) return;
  if (reading::HasScheme(text)) {
    AddInput(batch, seen, line, number);
  } else if (LooksLikeDamagedLink(text)) {
    AppendRow(batch, number, true, text, "", {{reading::WarningCode::NotAnAddress}});
    ++batch.failed;
  } else {
    ++batch.other_lines;
  }
}

void RunBatch(std::string_view text, int charset) {
  Batch& batch = TheBatch();
  batch.options.charset = CharsetOfSwitch(charset);
  batch.table.clear();
  batch.list.clear();
  batch.aria2.clear();
  batch.converted = batch.failed = batch.duplicates = batch.other_lines = 0;
  reading::Extractor extractor;
  reading::DistinctAddresses seen;
  // A line is settled once the next one is fed: a link that starts at its
  // end may only then come out.
  std::string_view previous;
  long long previous_number = 0;
  bool previous_has_link = false;
  bool previous_continues = false;
  const auto settle_previous = [&] {
    if (previous_number > 0 && !previous_has_link && !previous_continues)
      AddLineWithoutLink(batch, seen, previous, previous_number);
  };
  const auto take = [&](long long current) {
    bool settled = false;
    bool current_has_link = false;
    bool current_continues = false;
    for (const reading::FoundLink& link : batch.found) {
      if (link.line < current) {
        if (link.line == previous_number) {
          previous_has_link = true;
          current_continues = current_continues || link.joined;
        }
      } else {
        if (!settled) settle_previous();
        settled = true;
        current_has_link = true;
      }
      AddInput(batch, seen, link.text, link.line);
    }
    if (!settled) settle_previous();
    previous_has_link = current_has_link;
    previous_continues = current_continues;
  };
  long long number = 0;
  for (size_t at = 0; at <= text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    batch.found.clear();
    extractor.Feed(line, number + 1, batch.found);
    take(number + 1);
    previous = line;
    previous_number = number + 1;
  }
  batch.found.clear();
  extractor.Finish(batch.found);
  take(number + 1);
}

// The links in a text pasted into one field: how many, and the first.
struct Pasted {
  std::vector<reading::FoundLink> found;
  int count = 0;
  std::string first;
};

Pasted& ThePasted() {
  static Pasted pasted;
  return pasted;
}

void RunFind(std::string_view text) {
  Pasted& pasted = ThePasted();
  pasted.found.clear();
  reading::Extractor extractor;
  long long number = 0;
  for (size_t at = 0;;) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    extractor.Feed(line, ++number, pasted.found);
    if (end == text.size()) break;
    at = end + 1;
  }
  extractor.Finish(pasted.found);
  pasted.count = static_cast<int>(pasted.found.size());
  pasted.first = pasted.found.empty() ? std::string() : pasted.found.front().text;
}

std::string_view TextAt(const char* text, size_t size) {
  return size == 0 ? std::string_view() : std::string_view(text, size);
}

}  // namespace
}  // namespace tarvik::web

using tarvik::web::TheBatch;
using tarvik::web::TheChange;
using tarvik::web::ThePasted;

extern "C" {

// Converts the text of field `source` (0 plain, 1 Thunder, 2 FlashGet,
// 3 QQ Whirlwind, 4 RayFile) under charset switch `charset`.
EMSCRIPTEN_KEEPALIVE void tarvik_change(int source, const char* text, size_t size, int charset) {
  if (source < 0 || source >= tarvik::web::kFieldCount) source = 0;
  tarvik::web::RunChange(source, tarvik::web::TextAt(text, size), charset);
}

// The new text of `field` (empty for the source, which is not written).
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_text(int field) {
  return TheChange().texts[field % tarvik::web::kFieldCount].c_str();
}

// The warnings for `field`, one a line, in `language` (0 English, 1 Chinese).
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_notes(int field, int language) {
  return TheChange()
      .notes[field % tarvik::web::kFieldCount][language % tarvik::web::kLanguageCount]
      .c_str();
}

// The address as a downloader must request it.
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_request() {
  return TheChange().request.c_str();
}

// The form the source text was read as (a field index).
EMSCRIPTEN_KEEPALIVE int tarvik_change_form() {
  return static_cast<int>(tarvik::PositionOf(TheChange().reading.form));
}

// What the address's bytes were read as: 0 not converted, 1 GBK, 2 UTF-8.
EMSCRIPTEN_KEEPALIVE int tarvik_change_charset() {
  return tarvik::web::SwitchOfCharset(TheChange().reading.charset);
}

// Whether the readable address is text (else the page shows U+FFFD for
// bytes that are not).
EMSCRIPTEN_KEEPALIVE int tarvik_change_text_is_valid() {
  return TheChange().text_is_valid ? 1 : 0;
}

// Whether the address's bytes are all ASCII.
EMSCRIPTEN_KEEPALIVE int tarvik_change_is_ascii() {
  for (const char c : TheChange().reading.bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return 0;
  }
  return 1;
}

// Converts every link in `text`.
EMSCRIPTEN_KEEPALIVE void tarvik_batch(const char* text, size_t size, int charset) {
  tarvik::web::RunBatch(tarvik::web::TextAt(text, size), charset);
}

EMSCRIPTEN_KEEPALIVE const char* tarvik_batch_table() {
  return TheBatch().table.c_str();
}
EMSCRIPTEN_KEEPALIVE size_t tarvik_batch_table_size() {
  return TheBatch().table.size();
}
// The exact requests, one a line.
EMSCRIPTEN_KEEPALIVE const char* tarvik_batch_list() {
  return TheBatch().list.c_str();
}
// aria2's input file.
EMSCRIPTEN_KEEPALIVE const char* tarvik_batch_aria2() {
  return TheBatch().aria2.c_str();
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_converted() {
  return TheBatch().converted;
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_failed() {
  return TheBatch().failed;
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_duplicates() {
  return TheBatch().duplicates;
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_other_lines() {
  return TheBatch().other_lines;
}

// Finds the links in `text`, pasted into one field.
EMSCRIPTEN_KEEPALIVE void tarvik_find(const char* text, size_t size) {
  tarvik::web::RunFind(tarvik::web::TextAt(text, size));
}
// How many links it holds.
EMSCRIPTEN_KEEPALIVE int tarvik_find_count() {
  return ThePasted().count;
}
// The first, as it stands in the text.
EMSCRIPTEN_KEEPALIVE const char* tarvik_find_first() {
  return ThePasted().first.c_str();
}

}  // extern "C"
