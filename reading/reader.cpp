#include "reading/reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/characters.h"
#include "reading/checks.h"
#include "reading/everyday.h"
#include "reading/extract.h"
#include "reading/forms.h"
#include "reading/html.h"
#include "reading/repairs.h"
#include "reading/request.h"
#include "reading/wrappers.h"

namespace tarvik::reading {
namespace {

// A decoded address that is itself a link is read again: this many links
// deep in all, the outermost one included.
constexpr int kMaxLinkDepth = 4;

std::string CodeName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// Where a second link starts in `text` after blanks, or npos. The blanks are
// looked for by one pass over the text: find_first_of with a set calls
// memchr once for each character.
size_t SecondLinkIn(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  for (size_t at = 0; at < text.size(); ++at) {
    if (!is_blank(text[at])) continue;
    const size_t blank = at;
    while (at < text.size() && is_blank(text[at]))
      ++at;
    if (at < text.size() && FormOf(text.substr(at)).field != ConverterField::Plain) return blank;
  }
  return text.npos;
}

bool IsSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The first address in `text`: a scheme (after a character that none
// holds), "://", and what follows up to a blank. Empty where there is none.
std::string_view AddressIn(std::string_view text) {
  for (size_t separator = text.find("://"); separator != text.npos;
       separator = text.find("://", separator + 3)) {
    size_t start = separator;
    while (start > 0 && IsSchemeCharacter(text[start - 1]))
      --start;
    while (start < separator && !HasScheme(text.substr(start, separator + 1 - start)))
      ++start;
    if (start == separator) continue;
    size_t end = separator + 3;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' &&
           !StartsWith(text.substr(end), "\xE3\x80\x80")) {  // ideographic space
      ++end;
    }
    return text.substr(start, end - start);
  }
  return {};
}

}  // namespace

Reader::Reader(const ReadOptions& options, Charsets& charsets)
    : options_(options), charsets_(charsets) {}

// Under strict, the first finding rejects the input, but for a note, which
// strict accepts; else each is a warning.
void Reader::Report(Warning finding, Reading& reading) const {
  if (!options_.strict || SeverityOf(finding.code) == Severity::Note) {
    reading.warnings.push_back(std::move(finding));
  } else if (!reading.error) {
    reading.error = std::move(finding);
  }
}

void Reader::Fail(Warning finding, Reading& reading) const {
  if (!reading.error) reading.error = std::move(finding);
}

// A text that is no link and no address has none to give: read as the
// dialog reads (`from`), it is taken as one all the same, with a warning.
void Reader::NoAddress(Warning finding, Reading& reading) const {
  if (options_.from) {
    Report(std::move(finding), reading);
  } else {
    Fail(std::move(finding), reading);
  }
}

// Before an input is read, what is kept from the last one is dead. None of
// it needs more than a few times the input's size (a name read from GBK: 3
// bytes for each 2).
void Reader::FitStorage(size_t input_size, Reading& reading) {
  for (std::string* kept :
       {&reading.bytes, &reading.converted, &link_, &inner_, &room_, &plain_, &unescaped_, &found_})
    FitKeptStorage(*kept, input_size);
}

void Reader::Clear(Reading& reading) {
  reading.form = ConverterField::Plain;
  reading.bytes.clear();
  reading.converted.clear();
  reading.given = {};
  reading.charset = Charset::Raw;
  reading.warnings.clear();
  reading.error.reset();
  reading.complete = true;
}

// The short way is the full way for the inputs on which each of its steps
// has nothing to do: no wrapper, no repair, nothing to warn of, and no
// charset to decide (an everyday link's address is printable ASCII, and
// under Auto its name is not written in escapes of other bytes; an address
// is taken as it stands).
void Reader::Read(std::string_view input, Reading& reading) {
  GiveBackLeftOver(input.size(), reading);
  if (!IsLegacy(options_.charset)) {
    const Charset charset = options_.charset == Charset::Raw ? Charset::Raw : Charset::Utf8;
    const auto decided = [&](std::string_view address) {
      return options_.charset != Charset::Auto || !IsNamedInEscapes(address);
    };
    // Taken as one form, an input is an everyday link of that form's own, or
    // an everyday address where that form is Plain: either reads alike with
    // the prefix dropped by count, and holds nothing to unwrap.
    const bool links = !options_.from || *options_.from != ConverterField::Plain;
    const bool addresses = !options_.from || *options_.from == ConverterField::Plain;
    std::string_view address;
    if (const ConverterField field = links
                                         ? ReadEverydayLink(input, options_.strict, room_, address)
                                         : ConverterField::Plain;
        field != ConverterField::Plain && (!options_.from || *options_.from == field) &&
        decided(address)) {
      Clear(reading);
      reading.form = field;
      reading.bytes.assign(address);
      reading.charset = charset;
      return;
    }
    if (addresses && IsEverydayAddress(input) &&
        (options_.charset != Charset::Utf8 || IsValidUtf8(input)) && decided(input)) {
      Clear(reading);
      reading.given = input;
      reading.bytes.assign(input);
      reading.charset = charset;
      return;
    }
  }
  ReadInFull(input, reading);
}

// The steps of reader.h's list, in its order: the wrappers come off, the
// form is recognised once, then a plain text is checked as an address, or a
// link is repaired, checked and unwrapped; last, the address's charset, and
// the characters it hides.
void Reader::ReadInFull(std::string_view input, Reading& reading) {
  GiveBackLeftOver(input.size(), reading);
  Clear(reading);
  if (options_.from) {
    ReadAsField(*options_.from, input, reading);
  } else {
    Markup markup;
    std::string_view text = StripWrappers(input, &markup);
    // An HTML attribute or text holds its "&" as "&amp;": undone in
    // silence, as a browser undoes it.
    if (markup.html && text.find('&') != text.npos) {
      unescaped_ = UnescapeHtml(text);
      text = unescaped_;
    }
    const Recognised recognised = Recognise(text);
    reading.form = recognised.form.field;
    // "[url=LINK]OTHER LINK[/url]": the attribute is read.
    if (const std::string_view other = StripWrappers(markup.other);
        other != text && (FormOf(other).field != ConverterField::Plain || HasScheme(other))) {
      Report({WarningCode::SecondLink}, reading);
    }
    if (reading.form == ConverterField::Plain) {
      // StripAddressEnd takes off no more than what follows the scheme's ":",
      // so what the text's start made it holds for the address too.
      // An address copied out of a page's source holds "&amp;" for "&".
      if (recognised.has_scheme && text.find('&') != text.npos) {
        std::string unescaped = UnescapeHtml(text);
        if (unescaped != text) {
          Report({WarningCode::AddressReferences}, reading);
          unescaped_ = std::move(unescaped);
          text = unescaped_;
        }
      }
      const bool in_input = text.data() != unescaped_.data();
      std::string_view address = StripAddressEnd(text);
      if (const size_t end = recognised.has_scheme ? SentenceEndOf(address) : 0; end > 0) {
        Report({WarningCode::SentenceEnd, {std::string(address.substr(address.size() - end)), ""}},
               reading);
        address.remove_suffix(end);
      }
      // Read raw, bytes stay as they are.
      if (const size_t after = recognised.has_scheme && options_.charset != Charset::Raw
                                   ? TextAfterNameOf(address)
                                   : 0;
          after > 0) {
        Report(
            {WarningCode::TextAfterName, {std::string(address.substr(address.size() - after)), ""}},
            reading);
        address.remove_suffix(after);
      }
      ReadPlain(address, in_input, recognised, reading);
    } else {
      std::string_view link = text;
      if (const size_t second = SecondLinkIn(text); second != text.npos) {
        // Two links parted by a blank are two links, not one whose "+"
        // became a blank: the first is read.
        link = StripWrappers(text.substr(0, second));
        Report({WarningCode::SecondLink}, reading);
      }
      ReadLinks(recognised.form, StripTrailingPunctuation(link), reading);
      if (reading.ok()) ShowAddress(reading);
    }
  }
  ReportHidden(reading);
}

bool Reader::ReadFoundIn(std::string_view text, Reading& reading) {
  if (options_.from) return false;
  LinksInText links = FindLinks(text);
  if (links.count > 0) {
    found_ = std::move(links.first);
  } else if (const std::string_view address = AddressIn(text); !address.empty()) {
    found_.assign(address);
  } else {
    return false;
  }
  ReadInFull(found_, reading);
  std::vector<Warning> told = {{WarningCode::TextAround}};
  if (links.others > 0) told.emplace_back(WarningCode::SecondLink);
  if (options_.strict) {
    reading.warnings.clear();
    reading.error = told.front();
  } else {
    reading.warnings.insert(reading.warnings.begin(), told.begin(), told.end());
  }
  return true;
}

// Exactly as the dialog's field takes it.
void Reader::ReadAsField(ConverterField field, std::string_view input, Reading& reading) {
  reading.form = field;
  if (field == ConverterField::Plain) {
    ReadPlain(input, true, Recognise(input), reading);
    return;
  }
  if (options_.strict && !StartsWithIgnoringCase(input, SchemeOf(field).prefix)) {
    const std::string_view prefix = SchemeOf(field).prefix;
    Report({WarningCode::NotSchemeLink,
            {std::string(prefix.substr(0, prefix.find(':'))), std::string(prefix)}},
           reading);
  }
  ReadLink(field, Base64TextOf(field, input), reading);
  if (reading.ok()) ReportUrlWhitespace(reading.bytes, reading);
  if (reading.ok()) ShowAddress(reading);
}

// `link` is a link of `form` without the wrappers around it; a decoded
// address that is itself a link is read on, kMaxLinkDepth links deep at most.
void Reader::ReadLinks(Form form, std::string_view link, Reading& reading) {
  std::string_view rest = link.substr(form.prefix_length);
  for (int depth = 1;; ++depth) {
    if (form.percent_encoded) {
      link_.assign(rest);
      PercentDecode(link_);
      rest = link_;
      Report({WarningCode::PercentEncodedLink}, reading);
    }
    ReadTolerant(form.field, rest, reading);
    if (reading.ok() && ReportUrlWhitespace(reading.bytes, reading)) {
      TakeOutUrlWhitespace(reading.bytes);
      if (reading.bytes.empty()) Report({WarningCode::EmptyAddress}, reading);
    }
    if (!reading.ok()) break;
    form = FormOf(reading.bytes);
    if (form.field == ConverterField::Plain) break;
    if (depth == kMaxLinkDepth) {
      // What is given is then a link, not the address it stands for.
      Report({WarningCode::TooDeep, {std::to_string(kMaxLinkDepth), ""}}, reading);
      break;
    }
    inner_.assign(std::string_view(reading.bytes).substr(form.prefix_length));
    rest = inner_;
  }
}

// `rest` is the text behind the prefix of a `field` link; it must not lie in
// `reading` or in `link_` unless it is all of `link_`.
void Reader::ReadTolerant(ConverterField field, std::string_view rest, Reading& reading) {
  const auto base64_of = [field](std::string_view text) {
    return StripTrailingSlash(LinkTextOf(field, text));
  };
  std::string_view base64 = base64_of(rest);
  Decode(field, base64, reading.bytes);
  // Most links need no repair: the decoder reads them up to their padding,
  // and what follows holds nothing that a repair looks for.
  if (NeedsRepair(rest.substr(Base64DataLength(base64, reading.bytes.size())))) {
    if (rest.data() != link_.data()) link_.assign(rest);
    repairs_.clear();
    RepairBase64(link_, repairs_);
    for (const WarningCode repair : repairs_)
      Report({repair}, reading);
    base64 = base64_of(link_);
    Decode(field, base64, reading.bytes);
  }
  Check(field, base64, reading);
}

void Reader::ReadLink(ConverterField field, std::string_view base64, Reading& reading) {
  Decode(field, base64, reading.bytes);
  Check(field, base64, reading);
}

void Reader::Decode(ConverterField field, std::string_view base64, std::string& bytes) {
  bytes.clear();
  // Room for the whole payload at once: grown in steps, a long one would be
  // held twice while it moves.
  bytes.reserve(base64.size() / 4 * 3 + 3 + SchemeOf(field).restored_front.size());
  AppendBase64Decoded(bytes, base64);
}

// `reading.bytes` holds the payload decoded from `base64`.
void Reader::Check(ConverterField field, std::string_view base64, Reading& reading) {
  findings_.clear();
  if (!ReadsWhole(base64, reading.bytes.size())) reading.complete = false;
  CheckBase64Text(base64, reading.bytes.size(), options_.strict, findings_);
  const size_t text_findings = findings_.size();
  CheckPayload(field, reading.bytes, findings_);
  if (AddressFromPayload(field, reading.bytes)) findings_.push_back({WarningCode::ZeroByte});
  if (findings_.size() > text_findings) reading.complete = false;
  for (Warning& finding : findings_)
    Report(std::move(finding), reading);
}

void Reader::ReadPlain(std::string_view text, bool in_input, const Recognised& recognised,
                       Reading& reading) {
  const std::string_view given = text;
  const bool whitespace = HoldsUrlWhitespace(given);
  if (whitespace && !options_.from) {
    plain_.assign(given);
    TakeOutUrlWhitespace(plain_);
    text = plain_;
    in_input = false;
  }
  // A text in the reader's own storage is kept in the reading, which may
  // outlive the reader's next read.
  if (in_input) {
    reading.given = text;
  } else {
    reading.converted.assign(text);
  }
  if (text.empty()) {
    if (options_.strict) Report({WarningCode::EmptyAddress}, reading);
  } else if (const ConverterField broken = recognised.broken_prefix;
             broken != ConverterField::Plain) {
    const std::string_view prefix = SchemeOf(broken).prefix;
    NoAddress({WarningCode::BrokenPrefix, {std::string(prefix)}}, reading);
  } else if (!recognised.has_scheme) {
    NoAddress({WarningCode::NotAnAddress}, reading);
  }
  if (whitespace) ReportUrlWhitespace(given, reading);
  if (!IsLegacy(options_.charset)) {
    reading.bytes.assign(text);
    reading.charset = options_.charset == Charset::Raw ? Charset::Raw : Charset::Utf8;
    if (options_.charset == Charset::Utf8 && !IsValidUtf8(text))
      Report({WarningCode::NotUtf8}, reading);
    // A name that a typed address writes in escapes of other bytes
    // ("%D6%D0.zip") is decided as a link's is. Printable ASCII is alike in
    // every charset, so the address's bytes stay as typed.
    std::string whole;
    if (options_.charset == Charset::Auto && IsPrintableAscii(text) &&
        WithNameDecoded(text, whole)) {
      std::string unused;
      const CharsetChoice choice = ChooseCharset(whole, charsets_, unused);
      if (choice.charset != Charset::Raw) Take(choice, reading);
    }
    return;
  }
  reading.charset = options_.charset;
  switch (charsets_.FromUtf8(options_.charset, text, reading.bytes)) {
    case Converted::Done:
      return;
    case Converted::Invalid:
      Report({WarningCode::NoCharsetForm, {std::string(NameOf(options_.charset))}}, reading);
      break;
    case Converted::Unavailable:
      Fail({WarningCode::NoConverter, {std::string(NameOf(options_.charset))}}, reading);
      break;
  }
  reading.bytes.assign(text);
  reading.charset = Charset::Raw;
}

// Browsers leave C0 controls and blanks at the ends of a URL, and tabs and
// line breaks anywhere in it, out of the address they request: so does the
// reading, which says so, each kind at its first character, and returns
// whether the address holds any. Read as the dialog reads (`from`), the
// address keeps them, and only its request and file name leave them out.
bool Reader::ReportUrlWhitespace(std::string_view address, Reading& reading) const {
  if (!HoldsUrlWhitespace(address)) return false;
  const std::string_view trimmed = TrimUrlEnds(address);
  if (trimmed.size() < address.size()) {
    const size_t end = static_cast<size_t>(trimmed.data() - address.data()) + trimmed.size();
    const char first = IsUrlEndJunk(address.front()) ? address.front() : address[end];
    Report({WarningCode::EndBlanks, {CodeName(static_cast<unsigned char>(first)), ""}}, reading);
  }
  const auto inner = std::find_if(trimmed.begin(), trimmed.end(), IsUrlTabOrBreak);
  if (inner != trimmed.end())
    Report({WarningCode::TabsOrLineBreaks, {CodeName(static_cast<unsigned char>(*inner)), ""}},
           reading);
  return true;
}

void Reader::Take(const CharsetChoice& choice, Reading& reading) {
  reading.charset = choice.charset;
  if (choice.other_count > 0) {
    std::string others;
    for (size_t i = 0; i < choice.other_count; ++i)
      others.append(i > 0 ? ", " : "").append(NameOf(choice.others[i]));
    Report({choice.settled_by_host ? WarningCode::CharsetByHost : WarningCode::CharsetUnsure,
            {std::string(NameOf(choice.charset)), others}},
           reading);
  } else if (!choice.plausible) {
    Report({WarningCode::CharsetImplausible, {std::string(NameOf(choice.charset))}}, reading);
  }
}

void Reader::ShowAddress(Reading& reading) {
  const std::string& bytes = reading.bytes;
  Converted conversion = Converted::Done;
  Charset failed = options_.charset;
  switch (options_.charset) {
    case Charset::Raw:
      reading.charset = Charset::Raw;
      return;
    case Charset::Utf8:
      reading.charset = Charset::Utf8;
      if (!IsValidUtf8(bytes)) Report({WarningCode::NotUtf8}, reading);
      return;
    case Charset::Gbk:
    case Charset::Big5:
    case Charset::ShiftJis:
    case Charset::EucJp:
    case Charset::EucKr:
      conversion = charsets_.ToUtf8(options_.charset, bytes, reading.converted);
      if (conversion == Converted::Done) {
        reading.charset = options_.charset;
        return;
      }
      break;
    case Charset::Auto: {
      // A name written in escapes ("%D6%D0.zip") is decided as its bytes,
      // with the rest of the address: the address is shown with its
      // escapes, and the name read in the charset decided. Where no charset
      // reads them, or the one decided does not read the address as it
      // stands (bytes beside the escapes), the address is decided as it
      // stands.
      std::string whole;
      const bool named_in_escapes = WithNameDecoded(bytes, whole);
      CharsetChoice choice;
      if (named_in_escapes) {
        choice = ChooseCharset(whole, charsets_, reading.converted);
        const bool reads_bytes =
            choice.charset == Charset::Utf8
                ? IsValidUtf8(bytes)
                : !IsLegacy(choice.charset) ||
                      charsets_.ToUtf8(choice.charset, bytes, reading.converted) == Converted::Done;
        if (!reads_bytes) choice.charset = Charset::Raw;
      }
      if (!named_in_escapes || choice.charset == Charset::Raw)
        choice = ChooseCharset(bytes, charsets_, reading.converted);
      if (choice.charset != Charset::Raw) {
        if (choice.charset == Charset::Utf8) reading.converted.clear();
        Take(choice, reading);
        return;
      }
      conversion = choice.conversion;
      failed = choice.unavailable;
      break;
    }
  }
  reading.converted.clear();
  reading.charset = Charset::Raw;
  if (conversion == Converted::Unavailable) {
    Fail({WarningCode::NoConverter, {std::string(NameOf(failed))}}, reading);
  } else if (options_.charset == Charset::Auto) {
    Report({WarningCode::NeitherUtf8NorGbk}, reading);
  } else {
    Report({WarningCode::NotInCharset, {std::string(NameOf(options_.charset))}}, reading);
  }
}

void Reader::ReportHidden(Reading& reading) const {
  if (!reading.ok()) return;
  const std::string_view text = reading.Text();
  if (IsPrintableAscii(text)) return;
  // Each kind once, at its first character. Tabs and line breaks are told
  // with what browsers leave out (ReportUrlWhitespace).
  bool told[4] = {};
  // In bytes that are no UTF-8 (read raw), what reads as a direction or
  // invisible character is a piece of another charset's; a control is
  // escaped in any bytes, so it is told in any.
  std::optional<bool> utf8;
  for (HiddenCharacter hidden = FindHidden(text); hidden.kind != Hidden::None;
       hidden = FindHidden(text, hidden.at + hidden.size)) {
    if (hidden.code == '\t' || hidden.code == '\n' || hidden.code == '\r') continue;
    if (hidden.kind != Hidden::Control) {
      if (!utf8) utf8 = IsValidUtf8(text);
      if (!*utf8) continue;
    }
    bool& once = told[static_cast<size_t>(hidden.kind)];
    if (once) continue;
    once = true;
    switch (hidden.kind) {
      case Hidden::Control:
        Report({WarningCode::ControlCharacter, {CodeName(hidden.code), ""}}, reading);
        break;
      case Hidden::Direction:
        Report({WarningCode::DirectionControl, {CodeName(hidden.code), ""}}, reading);
        break;
      case Hidden::Invisible:
        Report({WarningCode::InvisibleCharacter, {CodeName(hidden.code), ""}}, reading);
        break;
      case Hidden::None:
        break;
    }
  }
}

bool Reader::Carries(ConverterField field, const Reading& reading) {
  // The front comes back in the scheme's own case, which changes no address.
  return CarriesEveryAddress(field) ||
         StartsWithIgnoringCase(reading.bytes, SchemeOf(field).restored_front);
}

void Reader::CheckCarried(ConverterField field, Reading& reading) const {
  if (!Carries(field, reading))
    Report({WarningCode::RayFileCannotCarry, {std::string(SchemeOf(field).restored_front)}},
           reading);
}

}  // namespace tarvik::reading
