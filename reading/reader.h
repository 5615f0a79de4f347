#pragma once
// Reading what users paste: one link or address, however it was wrapped or
// mangled on the way, into the address it stands for, with every repair
// reported. Portable: no terminal, no file system; charset conversion goes
// through the caller's Charsets.
//
// Without `from`, in this order: the cosmetic wrappers around the text come
// off (blanks, a byte-order mark, quotes and brackets); its form is
// recognised by its prefix (any case, also percent-encoded), once; a plain
// text loses the punctuation of the sentence it stood in where that cannot be
// part of it, and is checked as an address; a link loses the rest of its
// wrappers (trailing punctuation, a trailing "/"), its Base64 text is
// repaired where it was mangled (HTML character references, percent escapes,
// line breaks, a blank for "+", the URL-safe alphabet, missing padding) and
// checked, and a decoded address that is itself a link is read again, up to
// four links deep; the address loses what browsers leave out of one (C0
// controls and blanks at its ends, tabs and line breaks anywhere); last, its
// charset is decided and the characters it hides are reported. An everyday link or address
// (reading/everyday.h), on which none of these steps has anything to do, is read the short way.
// With `from`, the text is taken exactly as the dialog's field takes it: the
// address keeps what browsers leave out, which only its request and its file
// name leave out (reading/request.h).
//
// A repair, a text that could not be decoded whole, an address that a link
// could not carry, what browsers leave out of an address, and an address that
// holds a control character, a direction control or an invisible character
// (see reading/characters.h) each add a warning. With `strict`, cosmetic wrappers
// are still accepted, but whatever needed a warning is an error instead, but
// for a note (reading/warnings.h: a charset that the host's country settled),
// which stays one. A platform without the charset converter that an input
// needs is an error in any mode: its bytes cannot be shown or encoded as
// asked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"
#include "conversion/kept_storage.h"
#include "reading/charsets.h"
#include "reading/forms.h"
#include "reading/warnings.h"

namespace tarvik::reading {

struct ReadOptions {
  // The form every input is taken as; none: recognised by prefix.
  std::optional<ConverterField> from;
  Charset charset = Charset::Auto;
  bool strict = false;
};

// One input, read. Reused from one input to the next: its storage stays,
// but for what a far larger input left, which the next read gives back.
struct Reading {
  // The outermost form of the input.
  ConverterField form = ConverterField::Plain;
  // The address's bytes, as the links carry them.
  std::string bytes;
  // The readable text of the address when it differs from `bytes` (they
  // were converted from GBK) or, for a plain input, from the input's own text
  // (the reading took something out of it); else empty. Read it as Text().
  std::string converted;
  // For a plain input, the address as given: a view into the input, valid
  // while the input is; empty where the reading took something out of it.
  std::string_view given;
  // What `bytes` were read as (Raw when not converted).
  Charset charset = Charset::Raw;
  // In the order found; reading/warnings.h gives their messages.
  std::vector<Warning> warnings;
  // Why the input was rejected (under strict, the first finding); none when
  // it was not.
  std::optional<Warning> error;
  // Whether a link's text read whole: false where its Base64 text could not
  // be decoded whole (a stray character, one left over, or padding missing
  // where bits are left over), its payload lacked its markers or was cut at
  // a zero byte (each also a warning): the address may then be cut short.
  // Padding missing alone leaves it true: some encoders leave it out.
  bool complete = true;

  bool ok() const { return !error; }
  // The address as readable text: UTF-8 where the charset was known, else
  // the bytes themselves.
  std::string_view Text() const {
    if (!converted.empty()) return converted;
    return form == ConverterField::Plain ? given : std::string_view(bytes);
  }
};

class Reader {
 public:
  // Keeps `options` by reference, so that its owner may change them between
  // inputs: they must outlive the reader, so a temporary is refused.
  Reader(const ReadOptions& options, Charsets& charsets);
  Reader(const ReadOptions&& options, Charsets& charsets) = delete;

  // Reads `input` into `reading`. `input` must not lie in `reading`. The
  // storage that `reading` and this reader keep stays for the next input,
  // unless it is far larger than `input` needs (conversion/kept_storage.h):
  // after one huge input, everyday ones do not hold on to its memory.
  void Read(std::string_view input, Reading& reading);

  // Read, always the whole way: the same result, without the shortcut that
  // Read takes for an everyday link.
  void ReadInFull(std::string_view input, Reading& reading);

  // Reads the first link found in `text` (as Extractor finds links), else the
  // first address ("scheme://..." up to a blank), with the warning that it
  // was taken out of the text around it, and another where other links
  // follow: for a text that Read takes for neither ("正片：thunder://...",
  // "see http://a.b/c.zip"). False, with `reading` as it was, where the text
  // holds none. Not with `from`, which takes every text as it stands.
  bool ReadFoundIn(std::string_view text, Reading& reading);

  // Adds to `reading` the warning (or, under strict, the error) for writing it
  // as a link of `field` that cannot carry it: a scheme that restores a front
  // of its own (RayFile: "http://") carries no address that begins otherwise.
  // Nothing for a field that carries every address.
  void CheckCarried(ConverterField field, Reading& reading) const;

  // Whether a link of `field` carries the address of `reading`.
  static bool Carries(ConverterField field, const Reading& reading);

  // Gives back the storage of `reading` and of this reader that a far longer
  // input left, far larger than an input of `input_size` bytes needs; the
  // contents of `reading` may be lost. Read does it first; a caller that
  // skips Read for an input (taking a short way of its own) calls it
  // instead.
  void GiveBackLeftOver(size_t input_size, Reading& reading) {
    if (kept_.Fits(input_size)) FitStorage(input_size, reading);
  }

 private:
  void Report(Warning finding, Reading& reading) const;
  void Fail(Warning finding, Reading& reading) const;
  void NoAddress(Warning finding, Reading& reading) const;
  void FitStorage(size_t input_size, Reading& reading);
  static void Clear(Reading& reading);
  void ReadAsField(ConverterField field, std::string_view input, Reading& reading);
  void ReadPlain(std::string_view text, bool in_input, const Recognised& recognised,
                 Reading& reading);
  void ReadLinks(Form form, std::string_view link, Reading& reading);
  void ReadTolerant(ConverterField field, std::string_view rest, Reading& reading);
  void ReadLink(ConverterField field, std::string_view base64, Reading& reading);
  static void Decode(ConverterField field, std::string_view base64, std::string& bytes);
  void Check(ConverterField field, std::string_view base64, Reading& reading);
  bool ReportUrlWhitespace(std::string_view address, Reading& reading) const;
  // Takes `choice` (not Raw) as the charset of `reading`'s bytes, with what
  // it leaves unsure told.
  void Take(const CharsetChoice& choice, Reading& reading);
  void ShowAddress(Reading& reading);
  void ReportHidden(Reading& reading) const;

  const ReadOptions& options_;
  Charsets& charsets_;
  std::string link_;
  std::string inner_;
  std::string room_;
  // A plain address with what browsers leave out of it taken out.
  std::string plain_;
  // A link or address taken out of HTML, its character references undone.
  std::string unescaped_;
  // A link or address taken out of the text around it.
  std::string found_;
  std::vector<WarningCode> repairs_;
  std::vector<Warning> findings_;
  KeptStorageWatch kept_;
};

}  // namespace tarvik::reading
