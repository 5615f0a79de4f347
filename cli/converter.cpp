#include "cli/converter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "conversion/link_schemes.h"
#include "reading/characters.h"
#include "reading/everyday.h"
#include "reading/request.h"

namespace tarvik::cli {
namespace {

// An address is written on one line, and no terminal may take any of it for
// a command: a line break in it (a decoded payload can hold one, and so can
// an argument), any other C0 control, DEL and a C1 control are written as
// their URL escapes (a C1 control as its two bytes of UTF-8).
template <typename Sink>
void AppendOnOneLine(Sink& out, std::string_view address) {
  if (reading::IsPrintableAscii(address)) {
    out.append(address);
    return;
  }
  size_t run = 0;
  for (size_t i = 0; i < address.size();) {
    const size_t size = reading::StartsC1Control(address, i)  ? 2
                        : reading::IsAsciiControl(address[i]) ? 1
                                                              : 0;
    if (size == 0) {
      ++i;
      continue;
    }
    out.append(address.substr(run, i - run));
    for (const size_t end = i + size; i < end; ++i)
      reading::AppendPercentEscape(out, address[i]);
    run = i;
  }
  out.append(address.substr(run));
}

// An Output as AppendOnOneLine writes to it: the address goes out in place.
struct OutputSink {
  Output& output;
  void append(std::string_view bytes) { output.Append(bytes); }
};

// A text that names a file the user may have meant to read. Only looked up,
// never opened: opening a FIFO or a device waits for its writer.
bool NamesAFile(std::string_view text) {
  if (text.empty() || text.size() > 4096 || text.find('\0') != text.npos) return false;
  std::error_code error;
  std::filesystem::path path;
  try {
    path = std::filesystem::u8path(text.begin(), text.end());
  } catch (const std::filesystem::filesystem_error&) {
    return false;  // no UTF-8, so no name of a file on Windows
  }
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Why --extract wrote nothing for a link that read without an error.
constexpr std::string_view kIncomplete = "link is incomplete, not written: its address may be cut";
constexpr std::string_view kNotWritten = "no address, not written";

// An input as a message quotes it: on one line, and long ones cut short.
// Its controls, direction controls and invisible characters are written as
// their URL escapes: a direction control would reorder the rest of the
// message as the terminal shows it.
void AppendQuoted(std::string& out, std::string_view input) {
  constexpr size_t kShown = 80;
  const std::string_view shown = input.substr(0, kShown);
  size_t from = 0;
  for (reading::HiddenCharacter hidden = reading::FindHidden(shown);
       hidden.kind != reading::Hidden::None; hidden = reading::FindHidden(shown, from)) {
    out.append(shown.substr(from, hidden.at - from));
    for (size_t i = hidden.at; i < hidden.at + hidden.size; ++i)
      reading::AppendPercentEscape(out, shown[i]);
    from = hidden.at + hidden.size;
  }
  AppendOnOneLine(out, shown.substr(from));
  if (input.size() > kShown) out += "...";
}

}  // namespace

Converter::Converter(const Options& options, reading::Charsets& charsets, RowNotes* rows)
    : options_(options),
      charsets_(charsets),
      read_options_{options.from, options.charset, options.strict},
      reader_(read_options_, charsets),
      batch_(read_options_, charsets,
             rows ? reading::Duplicates::Given : reading::Duplicates::Counted),
      rows_(rows),
      to_field_(FieldOf(options.to)),
      // The short way writes without checking what the link carries.
      short_way_(((to_field_ && CarriesEveryAddress(*to_field_)) || options.to == OutputForm::Uri ||
                  options.to == OutputForm::Aria2) &&
                 !options.extract &&
                 (options.charset == reading::Charset::Auto ||
                  options.charset == reading::Charset::Raw)) {}

uint64_t Converter::Convert(std::string_view input, long long number, Output& out,
                            Output& messages) {
  // What the last input's conversion kept is dead now: storage that a far
  // longer one left goes back, also where this input takes the short way.
  reader_.GiveBackLeftOver(input.size(), reading_);
  if (kept_.Fits(input.size())) {
    for (std::string* kept : {&room_, &line_, &name_.text, &name_.room})
      FitKeptStorage(*kept, input.size());
  }
  if (!options_.extract) {
    if (short_way_ && WriteEveryday(input, out)) return 0;
    return ConvertOne(input, number, out, messages);
  }
  out_ = &out;
  messages_ = &messages;
  failures_ = 0;
  batch_.Feed(input, number, *this);
  return failures_;
}

uint64_t Converter::Finish(Output& out, Output& messages) {
  if (!options_.extract) return 0;
  out_ = &out;
  messages_ = &messages;
  failures_ = 0;
  batch_.Finish(*this);
  return failures_;
}

void Converter::Prepare(reading::Reading& reading) {
  uncarried_.clear();
  // A rejected input has no address to carry.
  if (!reading.ok()) return;
  if (to_field_) {
    reader_.CheckCarried(*to_field_, reading);
  } else if (options_.to == OutputForm::All) {
    // Under --strict, a link that cannot carry the address fails alone: the
    // other forms are still written.
    for (const ConverterField field : kLinkFields) {
      if (!options_.strict) {
        reader_.CheckCarried(field, reading);
      } else if (!reading::Reader::Carries(field, reading)) {
        uncarried_.push_back(field);
      }
    }
  }
  if (options_.to == OutputForm::Aria2) {
    reading::NameFile(reading.bytes, reading.charset, charsets_, name_);
    if (name_.shortened)
      reading.warnings.push_back(
          {reading::WarningCode::FileNameCut, {std::to_string(reading::kLongestFileName), ""}});
  }
}

void Converter::Row(reading::BatchRow& row) {
  const uint64_t before = failures_;
  WriteRow(row);
  if (rows_) rows_->Written(row, failures_ - before);
}

void Converter::WriteRow(reading::BatchRow& row) {
  if (row.state == reading::RowState::Converted) Prepare(row.reading);
  Tell(row.reading, row.input, row.line, *messages_);
  if (row.state == reading::RowState::Converted && row.reading.ok()) {
    failures_ += TellUncarried(row.line, *messages_);
    Write(row.reading, *out_);
    return;
  }
  ++failures_;
  if (!row.reading.ok()) return;
  line_.assign("line ").append(std::to_string(row.line)).append(": ");
  line_.append(row.state == reading::RowState::Incomplete ? kIncomplete : kNotWritten);
  line_ += '\n';
  messages_->Append(line_);
}

uint64_t Converter::ConvertOne(std::string_view input, long long number, Output& out,
                               Output& messages) {
  // Where the short way has been tried, it is not tried again.
  if (short_way_) {
    reader_.ReadInFull(input, reading_);
  } else {
    reader_.Read(input, reading_);
  }
  // A text that holds a link or an address after a label or inside a
  // sentence gives that one.
  if (reading_.error && reading_.error->code == reading::WarningCode::NotAnAddress)
    reader_.ReadFoundIn(input, reading_);
  Prepare(reading_);
  if (reading_.warnings.empty() && reading_.ok() && uncarried_.empty()) {
    Write(reading_, out);
    return 0;
  }
  Tell(reading_, input, number, messages);
  if (!reading_.ok()) {
    out.Append("\n");
    return 1;
  }
  const uint64_t failed = TellUncarried(number, messages);
  Write(reading_, out);
  return failed;
}

uint64_t Converter::TellUncarried(long long number, Output& messages) {
  for (const ConverterField field : uncarried_) {
    line_.assign("line ").append(std::to_string(number)).append(": ");
    reading::AppendMessage(line_,
                           {reading::WarningCode::RayFileCannotCarry,
                            {std::string(SchemeOf(field).restored_front), ""}},
                           reading::Language::English);
    line_ += '\n';
    messages.Append(line_);
  }
  return uncarried_.empty() ? 0 : 1;
}

void Converter::Tell(const reading::Reading& reading, std::string_view input, long long number,
                     Output& messages) {
  const std::string prefix = "line " + std::to_string(number) + ": ";
  // "line N: [warning: |note: ]MESSAGE", the input quoted where it is no
  // address.
  const auto tell = [&](const reading::Warning& warning, std::string_view kind) {
    line_.assign(prefix).append(kind);
    const bool not_an_address = warning.code == reading::WarningCode::NotAnAddress;
    if (not_an_address) {
      AppendQuoted(line_, input);
      line_.append(": ");
    }
    reading::AppendMessage(line_, warning, reading::Language::English);
    if (not_an_address && NamesAFile(input)) {
      line_.append("; to read a file, use -i ");
      AppendOnOneLine(line_, input);
    }
    line_ += '\n';
    messages.Append(line_);
  };
  for (const reading::Warning& warning : reading.warnings)
    tell(warning, reading::LabelOf(warning.code));
  if (!reading.ok()) tell(*reading.error, "");
}

// Writes what the full way would write for an everyday input, which reads
// with nothing to warn of; false, with nothing written, for any other input.
// With --from, only an everyday link of that form, or with --from plain an
// everyday address, is one. An everyday link's address is printable ASCII,
// so it goes out as it is; an address as given goes only into links and
// requests.
bool Converter::WriteEveryday(std::string_view input, Output& out) {
  const std::optional<ConverterField> from = options_.from;
  std::string_view address;
  const ConverterField field =
      from == ConverterField::Plain
          ? ConverterField::Plain
          : reading::ReadEverydayLink(input, options_.strict, room_, address);
  if (field != ConverterField::Plain) {
    if (from && *from != field) return false;
  } else if ((!from || *from == ConverterField::Plain) && options_.to != OutputForm::Plain &&
             reading::IsEverydayAddress(input)) {
    address = input;
  } else {
    return false;
  }
  switch (options_.to) {
    case OutputForm::Plain:
      out.Append(address);
      break;
    case OutputForm::Uri:
    case OutputForm::Aria2: {
      // A name cut short has its warning to tell: the full way tells it.
      if (options_.to == OutputForm::Aria2) {
        // As the reading's charset for an everyday input: the bytes as they
        // are, or else UTF-8, which printable ASCII is.
        const reading::Charset charset = options_.charset == reading::Charset::Raw
                                             ? reading::Charset::Raw
                                             : reading::Charset::Utf8;
        reading::NameFile(address, charset, charsets_, name_);
        // A name in escapes of other bytes is in the charset that the full
        // way decides.
        if (name_.shortened || (name_.beyond_ascii && options_.charset == reading::Charset::Auto))
          return false;
      }
      WriteRequest(address, out);
      return true;
    }
    case OutputForm::Thunder:
    case OutputForm::FlashGet:
    case OutputForm::Qqdl:
    case OutputForm::RayFile:
      links_.Write(*to_field_, address, out);
      break;
    case OutputForm::All:
      return false;
  }
  out.Append("\n");
  return true;
}

// The request line of `address`, and for --to aria2 the line of name_.
void Converter::WriteRequest(std::string_view address, Output& out) {
  OutputSink sink{out};
  reading::AppendRequest(sink, address);
  out.Append("\n");
  if (options_.to == OutputForm::Aria2 && !name_.text.empty()) {
    out.Append("  out=");
    out.Append(name_.text);
    out.Append("\n");
  }
}

void Converter::Write(const reading::Reading& reading, Output& out) {
  const auto write_form = [&](ConverterField field) {
    if (options_.to == OutputForm::All) {
      out.Append(FormName(field));
      out.Append(": ");
    }
    if (field == ConverterField::Plain) {
      OutputSink sink{out};
      AppendOnOneLine(sink, reading.Text());
    } else if (std::find(uncarried_.begin(), uncarried_.end(), field) == uncarried_.end()) {
      links_.Write(field, reading.bytes, out);
    }
    out.Append("\n");
  };
  switch (options_.to) {
    case OutputForm::Uri:
    case OutputForm::Aria2:
      WriteRequest(reading.bytes, out);
      return;
    case OutputForm::All:
      for (const ConverterField field : kAllFields)
        write_form(field);
      return;
    case OutputForm::Plain:
    case OutputForm::Thunder:
    case OutputForm::FlashGet:
    case OutputForm::Qqdl:
    case OutputForm::RayFile:
      // Each of these forms is a field (its row in kOutputForms says which).
      write_form(*to_field_);
      return;
  }
}

}  // namespace tarvik::cli
