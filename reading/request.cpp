#include "reading/request.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "reading/ascii_range.h"
#include "reading/characters.h"
#include "reading/forms.h"
#include "reading/segment.h"

namespace tarvik::reading {
namespace {

// Characters that no file name may hold on Linux or Windows, but for the
// controls, which are found with the other hidden characters.
constexpr auto kForbiddenInName = [] {
  std::array<bool, 256> forbidden{};
  for (const char c : std::string_view("/\\<>:\"|?*"))
    forbidden[static_cast<unsigned char>(c)] = true;
  return forbidden;
}();

// The names that Windows gives its devices, which no file can have, with or
// without an extension ("nul.txt").
constexpr std::string_view kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM0", "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9",   "LPT0",    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
    "LPT6", "LPT7", "LPT8", "LPT9", "COM¹",   "COM²",    "COM³", "LPT¹", "LPT²", "LPT³",
};

// A script's extensions: with a query, the file it serves is named by the
// server, not by the script.
constexpr std::string_view kScriptExtensions[] = {
    "php", "php3", "php4", "php5",   "phtml", "asp",  "aspx", "ashx", "axd",
    "jsp", "jspx", "do",   "action", "cgi",   "fcgi", "pl",   "py",   "cfm",
};

// Where an extension starts in `name` (at its "."), or npos: a short tail
// after the last "." that is not the name's first character.
size_t ExtensionStart(std::string_view name) {
  constexpr size_t kLongestExtension = 16;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kLongestExtension + 1 ||
      dot + 1 == name.size()) {
    return std::string_view::npos;
  }
  return dot;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && StartsWithIgnoringCase(text, word);
}

// Whether a query after `segment` picks what it serves.
bool ServesByQuery(std::string_view segment) {
  const size_t dot = ExtensionStart(segment);
  if (dot == std::string_view::npos) return segment.find('.') == std::string_view::npos;
  const std::string_view extension = segment.substr(dot + 1);
  return std::any_of(
      std::begin(kScriptExtensions), std::end(kScriptExtensions),
      [&](std::string_view script) { return EqualsIgnoringCase(extension, script); });
}

// The first letters of kDeviceNames, in either case: most names start with
// none of them.
constexpr auto kStartsDeviceName = [] {
  std::array<bool, 256> starts{};
  for (const std::string_view device : kDeviceNames) {
    const auto letter = static_cast<unsigned char>(device[0]);
    starts[letter] = true;
    starts[letter | 0x20] = true;
  }
  return starts;
}();

bool IsDeviceName(std::string_view name) {
  if (name.empty() || !kStartsDeviceName[static_cast<unsigned char>(name[0])]) return false;
  // Up to the first ".", a few bytes in where there is one.
  size_t dot = 0;
  while (dot < name.size() && name[dot] != '.')
    ++dot;
  std::string_view stem = name.substr(0, dot);
  while (!stem.empty() && stem.back() == ' ')
    stem.remove_suffix(1);
  return std::any_of(std::begin(kDeviceNames), std::end(kDeviceNames),
                     [&](std::string_view device) { return EqualsIgnoringCase(stem, device); });
}

// How many bytes of `name` are left without its trailing dots and blanks.
size_t WithoutTrailingDotsAndBlanks(std::string_view name) {
  size_t size = name.size();
  while (size > 0 && (name[size - 1] == '.' || name[size - 1] == ' '))
    --size;
  return size;
}

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Cuts the UTF-8 text `name` in the middle of its stem to kLongestFileName
// bytes.
void Shorten(std::string& name, std::string& room) {
  constexpr std::string_view kCut = "\xE2\x80\xA6";  // …
  const size_t dot = ExtensionStart(name);
  const size_t stem = dot == std::string::npos ? name.size() : dot;
  const size_t kept = kLongestFileName - (name.size() - stem) - kCut.size();
  size_t head = kept / 2;
  while (head > 0 && IsContinuation(name[head]))
    --head;
  size_t tail = stem - (kept - head);
  while (tail < stem && IsContinuation(name[tail]))
    ++tail;
  room.assign(name, 0, head).append(kCut).append(name, tail, std::string::npos);
  name.swap(room);
}

// The last path segment of an address: after its authority, before any query
// or fragment. `query` says whether a query follows it, `as_is` whether a
// name takes its bytes as they are.
std::string_view LastSegment(std::string_view address, bool& query, bool& as_is) {
  query = false;
  as_is = false;
  // The first "://", a few bytes in: a loop ends there sooner than a call of
  // memchr.
  size_t scheme_end = 0;
  while (scheme_end + 3 <= address.size() &&
         (address[scheme_end] != ':' || address[scheme_end + 1] != '/' ||
          address[scheme_end + 2] != '/')) {
    ++scheme_end;
  }
  if (scheme_end + 3 > address.size()) return {};
  const std::string_view rest = address.substr(scheme_end + 3);
  const SegmentSpan span = FindLastSegment(rest);
  query = span.end < rest.size() && rest[span.end] == '?';
  if (span.start == 0) return {};
  as_is = span.as_is;
  return rest.substr(span.start, span.end - span.start);
}

bool IsHighByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// How many bytes of `bytes`, a run of text that starts at a character, end at
// a character's end: where they are UTF-8, at its last whole character; else
// at the last whole one of GBK and GB18030 (two bytes from 0x81 on, four
// where the second is a digit).
size_t WholeCharactersOf(std::string_view bytes) {
  size_t end = bytes.size();
  for (size_t back = 0; back < 3 && end > 0 && IsContinuation(bytes[end - 1]); ++back)
    --end;
  if (end > 0 && IsHighByte(bytes[end - 1])) --end;
  if (IsValidUtf8(bytes.substr(0, end))) return end;
  size_t at = 0;
  while (at < bytes.size()) {
    const bool four = at + 1 < bytes.size() && bytes[at + 1] >= '0' && bytes[at + 1] <= '9';
    const size_t size = !IsHighByte(bytes[at]) ? 1 : four ? 4 : 2;
    if (at + size > bytes.size()) break;
    at += size;
  }
  return at;
}

// Where the first whole character of `bytes`, the end of a text, starts:
// where they are UTF-8, past the continuation bytes at their front; else, in
// GBK, where an even run of bytes above 0x7F is left before the text's end or
// a byte below 0x40, which no character holds after its first byte (a run
// that ends in another byte starts again after it, which is where a
// character starts whether it was a second byte or a letter).
size_t FirstWholeCharacterOf(std::string_view bytes) {
  size_t start = 0;
  while (start < 3 && start < bytes.size() && IsContinuation(bytes[start]))
    ++start;
  if (IsValidUtf8(bytes.substr(start))) return start;
  size_t run = 0;
  while (run < bytes.size() && IsHighByte(bytes[run]))
    ++run;
  if (run == bytes.size() || static_cast<unsigned char>(bytes[run]) < 0x40) return run % 2;
  return run + 1;
}

// A segment longer than this gives a name cut in the middle anyway: only its
// first and last pieces of this length are read, so that a long one is not
// held again, whole, in each step.
constexpr size_t kNamePiece = 1 << 12;

// Sets `text` to the percent-decoded bytes of `segment`: of a long one, its
// first and last pieces joined, each cut at a whole character.
void DecodeSegment(std::string_view segment, std::string& text, std::string& room) {
  if (segment.size() <= 4 * kNamePiece) {
    text.assign(segment);
    if (text.find('%') != std::string::npos) PercentDecode(text);
    return;
  }
  // A piece's end or start falls beside an escape, never inside one.
  size_t head = kNamePiece;
  head -= segment[head - 1] == '%' ? 1u : segment[head - 2] == '%' ? 2u : 0u;
  size_t tail = segment.size() - kNamePiece;
  tail += segment[tail - 1] == '%' ? 2u : segment[tail - 2] == '%' ? 1u : 0u;
  text.assign(segment.substr(0, head));
  PercentDecode(text);
  text.resize(WholeCharactersOf(text));
  room.assign(segment.substr(tail));
  PercentDecode(room);
  text.append(room, FirstWholeCharacterOf(room), std::string::npos);
}

// Writes `name` readable: as `charset` (a charset it was decided to be in,
// not Auto) reads its bytes, else with the bytes above 0x7F escaped, so that
// it stays one portable text.
void MakeReadable(std::string& name, Charset charset, Charsets& charsets, std::string& room) {
  if (IsLegacy(charset) && charsets.ToUtf8(charset, name, room) == Converted::Done) name.swap(room);
  if (IsValidUtf8(name)) return;
  room.clear();
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      AppendPercentEscape(room, c);
    } else {
      room += c;
    }
  }
  name.swap(room);
}

// Replaces each character that no name should hold by "_". Printable ASCII
// (`ascii`) holds no hidden character.
void ReplaceUnsafe(std::string& name, bool ascii, std::string& room) {
  for (char& c : name)
    c = kForbiddenInName[static_cast<unsigned char>(c)] ? '_' : c;
  if (ascii) return;
  HiddenCharacter hidden = FindHidden(name);
  if (hidden.kind == Hidden::None) return;
  room.clear();
  size_t from = 0;
  for (; hidden.kind != Hidden::None; hidden = FindHidden(name, from)) {
    room.append(name, from, hidden.at - from) += '_';
    from = hidden.at + hidden.size;
  }
  room.append(name, from, std::string::npos);
  name.swap(room);
}

// Sets `whole` to `address` with `segment`, a part of it, replaced by
// `decoded`.
void Splice(std::string_view address, std::string_view segment, std::string_view decoded,
            std::string& whole) {
  const size_t start = static_cast<size_t>(segment.data() - address.data());
  whole.assign(address, 0, start).append(decoded).append(address.substr(start + segment.size()));
}

// Sets `name.text` to `segment`, of `address`, decoded, readable and with
// what no name should hold replaced.
void NameFromSegment(std::string_view address, std::string_view segment, Charset charset,
                     Charsets& charsets, FileName& name) {
  std::string& text = name.text;
  DecodeSegment(segment, text, name.room);
  const bool ascii = IsPrintableAscii(text);
  name.beyond_ascii = !ascii;
  if (!ascii) {
    if (charset == Charset::Auto) {
      // The address's one decision, with the name's escapes decoded in place.
      Splice(address, segment, text, name.room);
      std::string unused;
      charset = ChooseCharset(name.room, charsets, unused).charset;
    }
    MakeReadable(text, charset, charsets, name.room);
  }
  ReplaceUnsafe(text, ascii, name.room);
}

// The last path segment that a file of `address` is named from, with what
// browsers leave out of an address taken out first (into `taken_out`, which
// the segment then lies in); empty where a query picks what a script serves.
std::string_view NamingSegment(std::string_view address, std::string& taken_out, bool& as_is) {
  // Rare: most addresses have nothing to take out, and are not copied.
  if (HoldsUrlWhitespace(address)) {
    taken_out.assign(address);
    TakeOutUrlWhitespace(taken_out);
    address = taken_out;
  }
  bool query = false;
  const std::string_view segment = LastSegment(address, query, as_is);
  if (query && ServesByQuery(segment)) return {};
  return segment;
}

}  // namespace

namespace request_detail {

bool IsKeptWhole(std::string_view bytes) {
  return AllBytesWithin<0x21, 0x7E, '%'>(bytes);
}

}  // namespace request_detail

std::string_view TrimUrlEnds(std::string_view address) {
  while (!address.empty() && IsUrlEndJunk(address.front()))
    address.remove_prefix(1);
  while (!address.empty() && IsUrlEndJunk(address.back()))
    address.remove_suffix(1);
  return address;
}

bool HoldsUrlWhitespace(std::string_view address) {
  if (address.empty()) return false;
  if (IsUrlEndJunk(address.front()) || IsUrlEndJunk(address.back())) return true;
  return !IsPrintableAscii(address) && std::any_of(address.begin(), address.end(), IsUrlTabOrBreak);
}

void TakeOutUrlWhitespace(std::string& address) {
  const std::string_view trimmed = TrimUrlEnds(address);
  const size_t from = static_cast<size_t>(trimmed.data() - address.data());
  size_t to = 0;
  for (size_t at = from; at < from + trimmed.size(); ++at) {
    if (!IsUrlTabOrBreak(address[at])) address[to++] = address[at];
  }
  address.resize(to);
}

void NameFile(std::string_view address, Charset charset, Charsets& charsets, FileName& name) {
  std::string& text = name.text;
  name.shortened = false;
  name.beyond_ascii = false;
  std::string taken_out;
  bool as_is = false;
  const std::string_view segment = NamingSegment(address, taken_out, as_is);
  if (!taken_out.empty()) address = taken_out;
  // Windows drops trailing dots and blanks, which leaves "." and ".." empty.
  // A segment taken as it is has nothing to decode, read or replace, and is
  // copied once, as the name; a long one is read in pieces all the same, as
  // the trailing dots of its last piece decide what is left of its stem.
  if (as_is && segment.size() <= 4 * kNamePiece) {
    const std::string_view kept = segment.substr(0, WithoutTrailingDotsAndBlanks(segment));
    text.clear();
    if (IsDeviceName(kept)) text += '_';
    text.append(kept);
  } else {
    NameFromSegment(address, segment, charset, charsets, name);
    text.resize(WithoutTrailingDotsAndBlanks(text));
    if (IsDeviceName(text)) text.insert(0, 1, '_');
  }
  if (text.size() > kLongestFileName) {
    Shorten(text, name.room);
    name.shortened = true;
  }
}

namespace {

// Sets `segment` to the segment that names `address`'s file (see
// NamingSegment) and `text` to its bytes decoded, where its escapes decode
// to bytes above 0x7F; else returns false.
bool DecodedNameOf(std::string_view& address, std::string& taken_out, std::string_view& segment,
                   std::string& text) {
  if (address.find('%') == std::string_view::npos) return false;
  bool as_is = false;
  segment = NamingSegment(address, taken_out, as_is);
  if (!taken_out.empty()) address = taken_out;
  if (as_is || segment.find('%') == std::string_view::npos) return false;
  std::string room;
  DecodeSegment(segment, text, room);
  return std::any_of(text.begin(), text.end(), IsHighByte);
}

}  // namespace

bool IsNamedInEscapes(std::string_view address) {
  std::string taken_out;
  std::string_view segment;
  std::string text;
  return DecodedNameOf(address, taken_out, segment, text);
}

bool WithNameDecoded(std::string_view address, std::string& whole) {
  std::string taken_out;
  std::string_view segment;
  std::string text;
  if (!DecodedNameOf(address, taken_out, segment, text)) return false;
  Splice(address, segment, text, whole);
  return true;
}

std::string FileNameOf(std::string_view address, Charset charset, Charsets& charsets) {
  FileName name;
  NameFile(address, charset, charsets, name);
  return std::move(name.text);
}

void AppendAria2Entry(std::string& out, std::string_view address, std::string_view name) {
  AppendRequest(out, address);
  out += '\n';
  if (!name.empty()) out.append("  out=").append(name).append("\n");
}

bool LeavesRequestWhole(WarningCode code) {
  switch (code) {
    case WarningCode::PercentEncodedLink:
    case WarningCode::HtmlReferences:
    case WarningCode::PercentEscapes:
    case WarningCode::LineBreaks:
    case WarningCode::Blanks:
    case WarningCode::UrlSafeAlphabet:
    case WarningCode::TextAround:
    case WarningCode::SentenceEnd:
    case WarningCode::TextAfterName:
    case WarningCode::AddressReferences:
    case WarningCode::LacksPadding:
    case WarningCode::StrayBits:
    case WarningCode::NotUtf8:
    case WarningCode::NotInCharset:
    case WarningCode::NeitherUtf8NorGbk:
    case WarningCode::NoCharsetForm:
    case WarningCode::CharsetUnsure:
    case WarningCode::CharsetByHost:
    case WarningCode::CharsetImplausible:
    case WarningCode::ControlCharacter:
    case WarningCode::DirectionControl:
    case WarningCode::InvisibleCharacter:
    case WarningCode::EndBlanks:
    case WarningCode::TabsOrLineBreaks:
    case WarningCode::FileNameCut:
      return true;
    case WarningCode::StrayCharacter:
    case WarningCode::CutShort:
    case WarningCode::EndUnsure:
    case WarningCode::MarkersMissing:
    case WarningCode::EmptyAddress:
    case WarningCode::NoAddress:
    case WarningCode::ZeroByte:
    case WarningCode::NotAnAddress:
    case WarningCode::BrokenPrefix:
    case WarningCode::NotSchemeLink:
    case WarningCode::SecondLink:
    case WarningCode::NoConverter:
    case WarningCode::RayFileCannotCarry:
    case WarningCode::TooDeep:
    case WarningCode::kCount:
      return false;
  }
  return false;
}

bool IsHandedOn(std::string_view address) {
  constexpr std::string_view kHandedOnSchemes[] = {"http://", "https://", "ftp://"};
  for (const std::string_view scheme : kHandedOnSchemes) {
    if (StartsWithIgnoringCase(address, scheme)) return true;
  }
  return false;
}

}  // namespace tarvik::reading
