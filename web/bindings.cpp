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
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"
#include "conversion/kept_storage.h"
#include "conversion/link_schemes.h"
#include "reading/batch.h"
#include "reading/extract.h"
#include "reading/forms.h"
#include "reading/lines.h"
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

// The page's charset switch, in the order it offers them (GBK first: most
// names in these links are Chinese); the page passes a charset as its index
// here.
constexpr Charset kSwitch[] = {Charset::Auto,     Charset::Gbk,   Charset::Utf8, Charset::Big5,
                               Charset::ShiftJis, Charset::EucJp, Charset::EucKr};

Charset CharsetOfSwitch(int code) {
  return code > 0 && code < static_cast<int>(std::size(kSwitch)) ? kSwitch[code] : Charset::Auto;
}

// Writes the switch to `out` (unless null), a line per charset: its name as
// --charset takes it, a tab and its name as messages show it (none for
// auto, which the page labels in its own language). Returns its size.
constexpr size_t WriteSwitchList(char* out) {
  size_t size = 0;
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      if (out != nullptr) out[size] = c;
      ++size;
    }
  };
  for (const Charset charset : kSwitch) {
    for (const reading::CharsetName& row : reading::kCharsetNames) {
      if (row.charset != charset) continue;
      if (size > 0) put("\n");
      put(row.option);
      put("\t");
      if (charset != Charset::Auto) put(row.name);
    }
  }
  return size;
}

// The switch as text, written at compile time: the page's module carries no
// code to build it.
struct SwitchList {
  char text[WriteSwitchList(nullptr) + 1] = {};
};
constexpr SwitchList ListSwitch() {
  SwitchList list;
  WriteSwitchList(list.text);
  return list;
}
constexpr SwitchList kSwitchList = ListSwitch();

BrowserCharsets& SharedCharsets() {
  static BrowserCharsets charsets;
  return charsets;
}

// What `warning` weighs, as the page reads it: one digit (reading::Severity,
// 0 a note, 1 a warning).
char SeverityDigit(const reading::Warning& warning) {
  return static_cast<char>('0' + static_cast<int>(reading::SeverityOf(warning.code)));
}

// The messages of `warnings` from `from` on, one a line, in each language,
// and each one's severity digit in `severities`.
void AppendLines(std::string (&out)[kLanguageCount], std::string& severities,
                 const std::vector<reading::Warning>& warnings, size_t from) {
  for (int language = 0; language < kLanguageCount; ++language) {
    for (size_t i = from; i < warnings.size(); ++i) {
      if (!out[language].empty()) out[language] += '\n';
      reading::AppendMessage(out[language], warnings[i], static_cast<reading::Language>(language));
    }
  }
  for (size_t i = from; i < warnings.size(); ++i)
    severities += SeverityDigit(warnings[i]);
}

// One edit of one of the five fields.
struct Change {
  reading::ReadOptions options;
  reading::Reader reader{options, SharedCharsets()};
  reading::Reading reading;
  LinkBuilder links;
  std::string texts[kFieldCount];
  // By field, then by language (reading::Language); and by field, each
  // note's severity digit.
  std::string notes[kFieldCount][kLanguageCount];
  std::string severities[kFieldCount];
  std::string request;
  // The name to save the address under (empty: none to give), and what
  // was done to it, by language.
  reading::FileName name;
  std::string name_notes[kLanguageCount];
  std::string name_severities;
  // Whether the request is the one the link carried and downloaders are
  // handed it (an http, https or ftp address).
  bool downloadable = false;
  // Whether the readable address is text; taken during the call, while the
  // input it may view is there.
  bool text_is_valid = true;
  KeptStorageWatch kept;
};

Change& TheChange() {
  static Change change;
  return change;
}

// A call's results stay until the next call of its kind, which first gives
// back what a far longer input made them grow to (the reader gives back its
// own). The module's memory itself never shrinks, but what is given back
// serves the next conversion: a huge paste, then a huge batch, do not each
// keep memory of their own.
void RunChange(int source, std::string_view input, int charset) {
  Change& change = TheChange();
  if (change.kept.Fits(input.size())) {
    for (std::string& text : change.texts)
      FitKeptStorage(text, input.size());
    for (std::string* kept : {&change.request, &change.name.text, &change.name.room})
      FitKeptStorage(*kept, input.size());
  }
  change.options.charset = CharsetOfSwitch(charset);
  change.reader.Read(input, change.reading);
  reading::Reading& reading = change.reading;
  for (auto& notes : change.notes) {
    for (std::string& language : notes)
      language.clear();
  }
  for (std::string& severities : change.severities)
    severities.clear();
  AppendLines(change.notes[source], change.severities[source], reading.warnings, 0);
  // A text that is no link and no address is still converted, as the
  // dialog converts it, and the reason it is none is shown with the notes.
  if (reading.error)
    AppendLines(change.notes[source], change.severities[source], {*reading.error}, 0);
  change.downloadable = reading.ok() && !reading.bytes.empty() && reading.complete &&
                        reading::IsHandedOn(reading.bytes);
  for (const reading::Warning& warning : reading.warnings)
    change.downloadable = change.downloadable && reading::LeavesRequestWhole(warning.code);
  reading::NameFile(reading.bytes, reading.charset, SharedCharsets(), change.name);
  for (std::string& language : change.name_notes)
    language.clear();
  change.name_severities.clear();
  if (change.name.shortened) {
    AppendLines(
        change.name_notes, change.name_severities,
        {{reading::WarningCode::FileNameCut, {std::to_string(reading::kLongestFileName), ""}}}, 0);
  }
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
      AppendLines(change.notes[i], change.severities[i], reading.warnings, known);
    }
  }
  change.request.clear();
  reading::AppendRequest(change.request, reading.bytes);
  change.text_is_valid = reading::IsValidUtf8(reading.Text());
  // The links were copied into the texts: what they were built in is free.
  change.links.GiveBackUnneeded();
}

// The batch panel: the reading library's batch (reading/batch.h), packed for
// the page.
struct Batch final : reading::BatchSink {
  reading::ReadOptions options;
  std::string table;
  // The downloads of the converted rows: exact requests one a line, and
  // aria2's input file.
  std::string list;
  std::string aria2;
  std::string message;
  // The current row's aria2 entry, kept for both the file and the row.
  std::string entry;
  reading::BatchCounts counts;
  KeptStorageWatch kept;

  void Row(reading::BatchRow& row) override;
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

// A row's state as the packed table writes it.
char StateCode(reading::RowState state) {
  switch (state) {
    case reading::RowState::Converted:
      return '0';
    case reading::RowState::Failed:
      return '1';
    case reading::RowState::Incomplete:
      return '2';
  }
  return '1';
}

// One row of the packed table: the line it starts on; its state (0
// converted, 1 failed, 2 incomplete: reading/batch.h); the input (the link
// as found, or the line's address or damaged word); the readable address
// (empty for a failed row); the warnings' messages in each language
// (reading::Language), joined by 0x1D, a failed row's error the last of
// them; their severity digits; the exact request and its aria2 entry (both
// empty for a failed row). Cells end in 0x1F, rows in 0x1E. Only converted rows go into the
// list and aria2's file; a page that offers the incomplete ones too takes
// their request and entry from their rows.
void Batch::Row(reading::BatchRow& row) {
  const reading::Reading& reading = row.reading;
  const bool failed = row.state == reading::RowState::Failed;
  table += std::to_string(row.line);
  table += '\x1F';
  table += StateCode(row.state);
  table += '\x1F';
  AppendCell(table, row.input);
  AppendCell(table, failed ? std::string_view() : reading.Text());
  for (int language = 0; language < kLanguageCount; ++language) {
    const auto append = [&](const reading::Warning& warning, bool first) {
      if (!first) table += '\x1D';
      message.clear();
      reading::AppendMessage(message, warning, static_cast<reading::Language>(language));
      for (const char c : message)
        table += c == '\x1D' || c == '\x1E' || c == '\x1F' ? '?' : c;
    };
    for (size_t i = 0; i < reading.warnings.size(); ++i)
      append(reading.warnings[i], i == 0);
    if (reading.error) append(*reading.error, reading.warnings.empty());
    table += '\x1F';
  }
  for (const reading::Warning& warning : reading.warnings)
    table += SeverityDigit(warning);
  if (reading.error) table += SeverityDigit(*reading.error);
  table += '\x1F';
  entry.clear();
  if (!failed) {
    reading::AppendAria2Entry(
        entry, reading.bytes,
        reading::FileNameOf(reading.bytes, reading.charset, SharedCharsets()));
    // A request is printable ASCII: it needs no cleaning.
    reading::AppendRequest(table, reading.bytes);
  }
  table += '\x1F';
  AppendCell(table, entry);
  table += '\x1E';
  if (row.state != reading::RowState::Converted) return;
  reading::AppendRequest(list, reading.bytes);
  list += '\n';
  aria2 += entry;
}

void RunBatch(std::string_view text, int charset) {
  Batch& batch = TheBatch();
  if (batch.kept.Fits(text.size())) {
    for (std::string* kept :
         {&batch.table, &batch.list, &batch.aria2, &batch.message, &batch.entry})
      FitKeptStorage(*kept, text.size());
  }
  batch.options.charset = CharsetOfSwitch(charset);
  batch.table.clear();
  batch.list.clear();
  batch.aria2.clear();
  reading::Batch reader(batch.options, SharedCharsets());
  reader.ReadText(text, batch);
  batch.counts = reader.counts();
}

// The links in a text pasted into one field: how many, and the first.
reading::LinksInText& ThePasted() {
  static reading::LinksInText pasted;
  return pasted;
}

void RunFind(std::string_view text) {
  ThePasted() = reading::FindLinks(text);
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

// The charsets of the page's switch, by the index that tarvik_change and
// tarvik_batch take (web::WriteSwitchList).
EMSCRIPTEN_KEEPALIVE const char* tarvik_charsets() {
  return tarvik::web::kSwitchList.text;
}

// Converts the text of field `source` (0 plain, 1 Thunder, 2 FlashGet,
// 3 QQ Whirlwind, 4 RayFile) under the charset of the switch's index
// `charset`.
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

// The severity digit of each of the warnings for `field` (0 a note, 1 a
// warning), in their order.
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_severities(int field) {
  return TheChange().severities[field % tarvik::web::kFieldCount].c_str();
}

// The address as a downloader must request it.
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_request() {
  return TheChange().request.c_str();
}

// The name to save the address under; empty when it names no file.
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_file_name() {
  return TheChange().name.text.c_str();
}

// What was done to the file name, one a line, in `language`.
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_name_notes(int language) {
  return TheChange().name_notes[language % tarvik::web::kLanguageCount].c_str();
}

// The severity digit of each of the name's notes.
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_name_severities() {
  return TheChange().name_severities.c_str();
}

// Whether the exact request may be handed to a downloader: read whole, and
// an http, https or ftp address.
EMSCRIPTEN_KEEPALIVE int tarvik_change_downloadable() {
  return TheChange().downloadable ? 1 : 0;
}

// The form the source text was read as (a field index).
EMSCRIPTEN_KEEPALIVE int tarvik_change_form() {
  return static_cast<int>(tarvik::PositionOf(TheChange().reading.form));
}

// What the address's bytes were read as, by its name in
// reading::kCharsetNames ("raw": not converted).
EMSCRIPTEN_KEEPALIVE const char* tarvik_change_charset() {
  return tarvik::reading::OptionOf(TheChange().reading.charset).data();
}

// Whether the readable address is text (else the page shows U+FFFD for
// bytes that are not).
EMSCRIPTEN_KEEPALIVE int tarvik_change_text_is_valid() {
  return TheChange().text_is_valid ? 1 : 0;
}

// Whether the link read whole; else the address may be cut short.
EMSCRIPTEN_KEEPALIVE int tarvik_change_is_complete() {
  return TheChange().reading.complete ? 1 : 0;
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
// The counts of the rows in each state, of the duplicates left out, and of
// the lines without a link.
EMSCRIPTEN_KEEPALIVE int tarvik_batch_converted() {
  return static_cast<int>(TheBatch().counts.converted);
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_incomplete() {
  return static_cast<int>(TheBatch().counts.incomplete);
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_failed() {
  return static_cast<int>(TheBatch().counts.failed);
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_duplicates() {
  return static_cast<int>(TheBatch().counts.duplicates);
}
EMSCRIPTEN_KEEPALIVE int tarvik_batch_other_lines() {
  return static_cast<int>(TheBatch().counts.other_lines);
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

// The bytes of the module's heap that are in use: what its results and
// storage hold (the memory itself only grows).
EMSCRIPTEN_KEEPALIVE size_t tarvik_heap_in_use() {
  return static_cast<size_t>(mallinfo().uordblks);
}

}  // extern "C"
