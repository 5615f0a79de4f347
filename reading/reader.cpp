#include "reading/reader.h"

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/checks.h"
#include "reading/forms.h"
#include "reading/repairs.h"
#include "reading/wrappers.h"

namespace tarvik::reading {
namespace {

// A decoded address that is itself a link is read again: this many links
// deep in all, the outermost one included.
constexpr int kMaxLinkDepth = 4;

}  // namespace

Reader::Reader(const ReadOptions& options, Charsets& charsets)
    : options_(options), charsets_(charsets) {}

// Under strict, the first finding rejects the input; else each is a warning.
void Reader::Report(std::string finding, Reading& reading) const {
  if (!options_.strict) {
    reading.warnings.push_back(std::move(finding));
  } else if (reading.error.empty()) {
    reading.error = std::move(finding);
  }
}

void Reader::Read(std::string_view input, Reading& reading) {
  reading.form = ConverterField::Plain;
  reading.bytes.clear();
  reading.text.clear();
  reading.charset = Charset::Raw;
  reading.warnings.clear();
  reading.error.clear();
  if (options_.from) {
    // Exactly as the dialog's field takes it.
    reading.form = *options_.from;
    if (reading.form == ConverterField::Plain) {
      ReadPlain(input, reading);
    } else {
      ReadLink(reading.form, input, true, reading.bytes, reading);
      if (reading.ok()) ShowAddress(reading);
    }
    return;
  }
  const std::string_view text = StripWrappers(input);
  const Form form = FormOf(text);
  reading.form = form.field;
  if (form.field == ConverterField::Plain) {
    ReadPlain(text, reading);
    return;
  }
  link_.assign(StripTrailingPunctuation(text).substr(form.prefix_length));
  if (form.percent_encoded) {
    PercentDecode(link_);
    Report("link was percent-encoded", reading);
  }
  ReadTolerant(form.field, reading);
  for (int depth = 1; reading.ok() && depth < kMaxLinkDepth; ++depth) {
    const Form inner = FormOf(reading.bytes);
    if (inner.field == ConverterField::Plain) break;
    link_.assign(std::string_view(reading.bytes).substr(inner.prefix_length));
    if (inner.percent_encoded) PercentDecode(link_);
    ReadTolerant(inner.field, reading);
  }
  if (reading.ok()) ShowAddress(reading);
}

// `link_` holds the text behind the prefix of a `field` link.
void Reader::ReadTolerant(ConverterField field, Reading& reading) {
  repairs_.clear();
  RepairBase64(link_, repairs_);
  for (const std::string_view repair : repairs_)
    Report(std::string(repair), reading);
  std::string_view base64 = link_;
  if (SchemeOf(field).ends_at_ampersand) base64 = base64.substr(0, base64.find('&'));
  base64 = StripTrailingSlash(base64);
  inner_.assign(SchemeOf(field).prefix).append(base64);
  ReadLink(field, inner_, false, reading.bytes, reading);
}

void Reader::ReadLink(ConverterField field, std::string_view text, bool exact, std::string& bytes,
                      Reading& reading) {
  const LinkScheme& scheme = SchemeOf(field);
  const std::string_view link = LinkTextOf(field, text);
  if (exact && options_.strict && !StartsWithIgnoringCase(link, scheme.prefix)) {
    Report("not a " + std::string(scheme.prefix.substr(0, scheme.prefix.find(':'))) +
               " link (no " + std::string(scheme.prefix) + ")",
           reading);
  }
  const std::string_view base64 = link.substr(std::min(scheme.prefix.size(), link.size()));
  payload_.clear();
  AppendBase64Decoded(payload_, base64);
  findings_.clear();
  CheckBase64Text(base64, payload_.size(), options_.strict, findings_);
  CheckPayload(field, payload_, findings_);
  for (std::string& finding : findings_)
    Report(std::move(finding), reading);
  ParseLinkInto(field, link, bytes);
}

void Reader::ReadPlain(std::string_view text, Reading& reading) {
  reading.text.assign(text);
  if (text.empty()) {
    if (options_.strict) Report("empty address", reading);
  } else if (!HasScheme(text)) {
    Report("not a link or address", reading);
  }
  if (options_.charset != Charset::Gbk) {
    reading.bytes.assign(text);
    reading.charset = options_.charset == Charset::Raw ? Charset::Raw : Charset::Utf8;
    if (options_.charset == Charset::Utf8 && !IsValidUtf8(text))
      Report("address is not valid UTF-8", reading);
    return;
  }
  reading.charset = Charset::Gbk;
  switch (charsets_.Utf8ToGbk(text, reading.bytes)) {
    case Converted::Done:
      return;
    case Converted::Invalid:
      Report("address has no GBK form", reading);
      break;
    case Converted::Unavailable:
      Report("no GBK converter on this system", reading);
      break;
  }
  reading.bytes.assign(text);
  reading.charset = Charset::Raw;
}

void Reader::ShowAddress(Reading& reading) {
  const std::string& bytes = reading.bytes;
  // Written on one line, a line break shows as its URL escape; under strict
  // it is an error.
  if (options_.strict && bytes.find_first_of("\r\n") != std::string::npos) {
    Report("address holds a line break", reading);
    return;
  }
  Converted conversion = Converted::Done;
  switch (options_.charset) {
    case Charset::Raw:
      reading.text.assign(bytes);
      reading.charset = Charset::Raw;
      return;
    case Charset::Utf8:
      reading.text.assign(bytes);
      reading.charset = Charset::Utf8;
      if (!IsValidUtf8(bytes)) Report("address is not valid UTF-8", reading);
      return;
    case Charset::Gbk:
      conversion = charsets_.Gb18030ToUtf8(bytes, reading.text);
      if (conversion == Converted::Done) {
        reading.charset = Charset::Gbk;
        return;
      }
      break;
    case Charset::Auto:
      switch (DetectCharset(bytes, charsets_, reading.text, conversion)) {
        case Detected::Ascii:
        case Detected::Utf8:
          reading.text.assign(bytes);
          reading.charset = Charset::Utf8;
          return;
        case Detected::Gb18030:
          reading.charset = Charset::Gbk;
          return;
        case Detected::Unknown:
          break;
      }
      break;
  }
  reading.text.assign(bytes);
  reading.charset = Charset::Raw;
  if (conversion == Converted::Unavailable) {
    Report("no GBK converter on this system", reading);
  } else {
    Report(options_.charset == Charset::Gbk ? "address is not valid GBK"
                                            : "address is neither UTF-8 nor GBK",
           reading);
  }
}

void Reader::CheckCarried(ConverterField field, Reading& reading) const {
  if (field == ConverterField::RayFile && !StartsWithIgnoringCase(reading.bytes, "http://"))
    Report("a RayFile link cannot carry this address: it always restores http://", reading);
}

}  // namespace tarvik::reading
