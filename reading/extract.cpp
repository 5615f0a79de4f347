#include "reading/extract.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/byte_classes.h"
#include "reading/charsets.h"
#include "reading/checks.h"
#include "reading/forms.h"
#include "reading/html.h"
#include "reading/repairs.h"

namespace tarvik::reading {
namespace {

// A chain of pieces is settled once it has this many: no wrapped link needs
// more, and each costs a decode when the chain is settled.
constexpr size_t kMostPieces = 16;
// The word that a link glued to it has taken in is looked for this far back
// from the link's end.
constexpr size_t kMostGlued = 64;

// How a link's scheme name and its ":" and "//" may stand in a text.
constexpr std::string_view kColons[] = {":", "\xEF\xBC\x9A", "\\u003a", "%3a"};
constexpr std::string_view kSlashes[] = {"/", "\xEF\xBC\x8F", "\\/", "\\u002f", "%2f"};
// What lets a long word wrap and shows nothing: zero-width space, non-joiner,
// joiner, word joiner, byte-order mark, soft hyphen, and HTML's tag for it.
constexpr std::string_view kInvisible[] = {"\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D",
                                           "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xC2\xAD",
                                           "<wbr>",        "<wbr/>",       "<wbr />"};
// What breaks a line's text where it was wrapped: blanks, a tab, the no-break
// and ideographic spaces, HTML's line break.
constexpr std::string_view kBreaks[] = {" ",    "\t",    "\xC2\xA0", "\xE3\x80\x80",
                                        "<br>", "<br/>", "<br />"};

// Whether `c` may start one of kInvisible.
constexpr bool MayBeInvisible(char c) {
  for (const std::string_view invisible : kInvisible) {
    if (invisible[0] == c) return true;
  }
  return false;
}

template <size_t N>
size_t MatchAny(std::string_view text, const std::string_view (&list)[N]) {
  for (const std::string_view item : list) {
    if (StartsWithIgnoringCase(text, item)) return item.size();
  }
  return 0;
}

bool InAlphabet(char c) {
  return Base64Value(static_cast<unsigned char>(c)) >= 0;
}

// The characters that a link's Base64 text holds as they are: the alphabet
// and the URL-safe "-" and "_".
bool IsTextCharacter(char c) {
  return InAlphabet(c) || c == '-' || c == '_';
}

struct Prefix {
  ConverterField field = ConverterField::Plain;
  size_t length = 0;
  bool percent_encoded = false;
};

// Each link field's scheme name: its prefix without "://".
constexpr std::array<std::string_view, std::size(kLinkFields)> kNames = [] {
  std::array<std::string_view, std::size(kLinkFields)> names{};
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view prefix = SchemeOf(kLinkFields[i]).prefix;
    names[i] = prefix.substr(0, prefix.size() - 3);
  }
  return names;
}();
constexpr size_t kShortestName = [] {
  size_t shortest = kNames[0].size();
  for (const std::string_view name : kNames)
    shortest = std::min(shortest, name.size());
  return shortest;
}();

// The prefix at the start of `text`, or length 0.
Prefix PrefixAt(std::string_view text) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    const ConverterField field = kLinkFields[i];
    const std::string_view name = kNames[i];
    if (!StartsWithIgnoringCase(text, name)) continue;
    size_t at = name.size();
    // As most links are written.
    if (text.substr(at, 3) == "://") return {field, at + 3, false};
    const bool percent_encoded = at < text.size() && text[at] == '%';
    const size_t colon = MatchAny(text.substr(at), kColons);
    if (colon == 0) return {};
    at += colon;
    for (int slashes = 0; slashes < 2; ++slashes) {
      const size_t slash = MatchAny(text.substr(at), kSlashes);
      if (slash == 0 || (text[at] == '%') != percent_encoded) return {};
      at += slash;
    }
    return {field, at, percent_encoded};
  }
  return {};
}

// The character that JSON's escape at `at` of `text` stands for, where it is
// one that Base64 text holds ("\/", "\u002b", "\u002f", "\u003d"), and its
// length; else length 0.
std::pair<char, size_t> JsonEscapeAt(std::string_view text, size_t at) {
  static constexpr std::pair<std::string_view, char> kEscapes[] = {
      {"\\/", '/'}, {"\\u002b", '+'}, {"\\u002f", '/'}, {"\\u003d", '='}};
  if (at >= text.size() || text[at] != '\\') return {0, 0};
  for (const auto& [escape, c] : kEscapes) {
    if (StartsWithIgnoringCase(text.substr(at), escape)) return {c, escape.size()};
  }
  return {0, 0};
}

// One piece of Base64 text: where it lies in its line, how many characters
// of Base64 it stands for (an escape is one), and its padding.
struct Run {
  size_t end = 0;
  size_t characters = 0;
  size_t pads = 0;
};

// Reads the Base64 text at `at` of `line`, at most `most` characters of it,
// appending it to `out`: the alphabet, the URL-safe "-" and "_", percent
// escapes of "+" and "/" (kept for the reading to repair), JSON's escapes
// (undone), then up to two padding characters (also as quoted-printable
// writes them, "=3D", undone); invisible characters are passed over.
Run ReadRun(std::string_view line, size_t at, std::string& out, size_t most = SIZE_MAX) {
  Run run{at, 0, 0};
  while (run.characters < most && run.end < line.size()) {
    // A span of plain characters is copied at once: a long link is then
    // held in a string of its own size.
    size_t span = run.end;
    const size_t span_end = line.size() - run.end > most - run.characters
                                ? run.end + (most - run.characters)
                                : line.size();
    // The alphabet 64 bytes at a time; "-" and "_" one by one.
    while (span < span_end) {
      const uint64_t alphabet = ~Base64Bytes(line, span);
      const size_t in_alphabet =
          alphabet == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(alphabet));
      span = std::min(span + in_alphabet, span_end);
      if (in_alphabet == 64) continue;
      if (span == span_end || !IsTextCharacter(line[span])) break;
      ++span;
    }
    if (span > run.end) {
      out.append(line.substr(run.end, span - run.end));
      run.characters += span - run.end;
      run.end = span;
      continue;
    }
    const size_t p = run.end;
    if (const char escaped = EscapedBase64At(line, p); escaped == '+' || escaped == '/') {
      out.append(line.substr(p, 3));
      run.end += 2;
    } else if (const auto [json, length] = JsonEscapeAt(line, p); json == '+' || json == '/') {
      out += json;
      run.end += length - 1;
    } else if (const size_t invisible =
                   MayBeInvisible(line[p]) ? MatchAny(line.substr(p), kInvisible) : 0;
               invisible > 0) {
      run.end += invisible;
      continue;
    } else {
      break;
    }
    ++run.end;
    ++run.characters;
  }
  while (run.pads < 2 && run.characters + run.pads < most && run.end < line.size()) {
    const size_t p = run.end;
    if (line[p] == '=') {
      // Also quoted-printable's "=3D", which a mail not decoded holds.
      const bool quoted = p + 2 < line.size() && line[p + 1] == '3' && (line[p + 2] | 0x20) == 'd';
      out += '=';
      run.end += quoted ? 3 : 1;
    } else if (EscapedBase64At(line, p) == '=') {
      out.append(line.substr(p, 3));
      run.end += 3;
    } else if (const auto [json, length] = JsonEscapeAt(line, p); json == '=') {
      out += '=';
      run.end += length;
    } else {
      break;
    }
    ++run.pads;
  }
  return run;
}

// The length of the breaks at `at` of `line`.
size_t BreakAt(std::string_view line, size_t at) {
  size_t end = at;
  while (end < line.size()) {
    const size_t length = MatchAny(line.substr(end), kBreaks);
    if (length == 0) break;
    end += length;
  }
  return end - at;
}

// Whether the text after a break may be the rest of a link: it starts with
// Base64 text, and no link or address starts there.
bool StartsPiece(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  if (!(InAlphabet(c) || c == '-' || c == '_' || c == '=' || EscapedBase64At(text, 0) != 0 ||
        JsonEscapeAt(text, 0).second > 0)) {
    return false;
  }
  return PrefixAt(text).length == 0 && !HasScheme(text);
}

// Whether `bytes` could be a GB18030 text: its bytes beyond ASCII form
// two-byte or four-byte codes.
bool IsGb18030Shaped(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (byte(i) < 0x80) {
      ++i;
    } else if (byte(i) == 0x80 || byte(i) == 0xFF || i + 1 >= bytes.size()) {
      return false;
    } else if (byte(i + 1) >= 0x40 && byte(i + 1) <= 0xFE && byte(i + 1) != 0x7F) {
      i += 2;
    } else if (byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39 && i + 3 < bytes.size() &&
               byte(i + 2) >= 0x81 && byte(i + 2) <= 0xFE && byte(i + 3) >= 0x30 &&
               byte(i + 3) <= 0x39) {
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// Whether `address` could be what a link carries: printable, text in
// UTF-8 or GB18030, and, unless the scheme restores its front, starting with
// a URI scheme.
bool IsPlausibleAddress(std::string_view address, bool needs_scheme) {
  if (address.empty() || (needs_scheme && !HasScheme(address))) return false;
  for (const char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return false;
  }
  return IsValidUtf8(address) || IsGb18030Shaped(address);
}

// What EndingOf gives an address that ends in a file name.
constexpr int kBestEnding = 2;

// How well `address` ends, as a whole one does: 2 in a file name with an
// extension (before any query), 1 in a folder's "/", else 0 (no path, or a
// name that may go on). `has_scheme`: the address starts with "scheme://"
// (else with its host).
int EndingOf(std::string_view address, bool has_scheme) {
  size_t host = 0;
  if (has_scheme) {
    host = address.find("://");
    if (host == address.npos) return 0;
    host += 3;
  }
  const size_t path = address.find('/', host);
  if (path == address.npos || path == host) return 0;
  std::string_view last = address.substr(address.rfind('/') + 1);
  if (last.empty()) return 1;
  last = last.substr(0, last.find('?'));
  const size_t dot = last.rfind('.');
  if (dot == last.npos || dot == 0 || last.size() - dot - 1 < 2 || last.size() - dot - 1 > 7)
    return 0;
  for (const char c : last.substr(dot + 1)) {
    if (!((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) return 0;
  }
  return kBestEnding;
}

struct Fit {
  bool whole = false;
  // EndingOf the address that the text gives, also where it is not whole
  // (read as the lenient decoder reads it).
  int ending = 0;
};

// How `text`, the Base64 text of a `field` link as a FoundLink holds it,
// reads: whole (see the header), and how well its address ends.
Fit FitOf(ConverterField field, std::string_view text, std::string& base64, std::string& payload) {
  base64.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') continue;
    if (c == ' ' || c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (const char escaped = EscapedBase64At(text, i); escaped != 0) {
      c = escaped;
      i += 2;
    }
    base64 += c;
  }
  payload.clear();
  AppendBase64Decoded(payload, base64);
  const LinkScheme& scheme = SchemeOf(field);
  const bool markers = HoldsMarkers(field, payload);
  const std::string_view address =
      markers
          ? std::string_view(payload).substr(
                scheme.front_marker.size(),
                payload.size() - scheme.front_marker.size() - scheme.back_marker.size())
          : std::string_view(payload).substr(std::min(scheme.front_marker.size(), payload.size()));
  Fit fit{false, EndingOf(address, scheme.restored_front.empty())};
  size_t data = 0;
  while (data < base64.size() && InAlphabet(base64[data]))
    ++data;
  const size_t pads = base64.size() - data;
  fit.whole = markers && data > 0 && data % 4 != 1 && pads <= 2 &&
              base64.find_first_not_of('=', data) == std::string::npos &&
              (pads == 0 || (data + pads) % 4 == 0) &&
              (data % 4 == 0 || !HasStrayBits(base64, data)) &&
              IsPlausibleAddress(address, scheme.restored_front.empty());
  return fit;
}

enum class Gap {
  kNone,       // the first piece
  kBlank,      // one blank, which may also have been a "+"
  kBreak,      // breaks inside a line, or a line's end
  kSoftBreak,  // a line's end after a quoted-printable "="
};

// The word after a prefix that has no Base64 text: up to a blank or markup.
size_t WordEnd(std::string_view line, size_t at) {
  while (at < line.size() && BreakAt(line, at) == 0 && line[at] != '<' && line[at] != '"' &&
         line[at] != '\'')
    ++at;
  return at;
}

// The number of ASCII letters that `text` ends in: a link glued to the word
// after it has taken them in.
size_t LettersAtEnd(std::string_view text) {
  size_t letters = 0;
  while (letters < text.size() && ((text[text.size() - 1 - letters] | 0x20) >= 'a' &&
                                   (text[text.size() - 1 - letters] | 0x20) <= 'z'))
    ++letters;
  return letters;
}

}  // namespace

// A link's pieces, from its prefix to the last piece that may go on it, and
// the lines held since it started.
struct Extractor::Chain {
  struct Piece {
    // The text of the first piece is in `head`, after the prefix.
    std::string text;
    Gap gap = Gap::kNone;
    // The held line it lies in (the current line is the next index) and
    // where.
    size_t line = 0;
    size_t start = 0;
    Run run;
  };
  struct HeldLine {
    std::string text;
    long long number = 0;
  };

  Prefix prefix;
  // The prefix, then the first piece's text: the link, where it is one
  // piece, as most are.
  std::string head;
  size_t prefix_size = 0;
  long long number = 0;
  std::vector<Piece> pieces;
  size_t count = 0;
  std::vector<HeldLine> lines;
  std::vector<HeldLine> rescanned;
  bool holding = false;
  FoundLink link;
  std::string text;
  std::string cut;
  std::string base64;
  std::string payload;

  bool HasBackMarker() const { return !SchemeOf(prefix.field).back_marker.empty(); }

  void Start(const Prefix& found, std::string_view as_written, long long line_number) {
    prefix = found;
    head.assign(found.percent_encoded ? as_written : SchemeOf(found.field).prefix);
    prefix_size = head.size();
    number = line_number;
    count = 0;
  }

  std::string_view TextOf(size_t index) const {
    return index == 0 ? std::string_view(head).substr(prefix_size)
                      : std::string_view(pieces[index].text);
  }

  void Add(std::string_view line, size_t line_index, size_t at, Gap gap) {
    if (count == pieces.size()) pieces.emplace_back();
    Piece& piece = pieces[count];
    std::string& out = count == 0 ? head : piece.text;
    if (count > 0) out.clear();
    ++count;
    piece.gap = gap;
    piece.line = line_index;
    piece.start = at;
    piece.run = ReadRun(line, at, out);
  }

  // The Base64 text of the first `used` pieces, the last one's replaced by
  // `last_cut` where it is given, each break written as the reading takes
  // it: a blank as "+" where `blanks_are_plus`, else as a line break.
  void Join(size_t used, bool blanks_are_plus, const std::string* last_cut,
            std::string& out) const {
    out.clear();
    for (size_t i = 0; i < used; ++i) {
      switch (pieces[i].gap) {
        case Gap::kNone:
          break;
        case Gap::kBlank:
          out += blanks_are_plus ? ' ' : '\n';
          break;
        case Gap::kBreak:
          out += '\n';
          break;
        case Gap::kSoftBreak:
          out.pop_back();
          out += '\n';
          break;
      }
      out.append(i + 1 == used && last_cut != nullptr ? std::string_view(*last_cut) : TextOf(i));
    }
  }

  Fit FitOfJoined(size_t used, bool blanks_are_plus, const std::string* last_cut = nullptr) {
    Join(used, blanks_are_plus, last_cut, text);
    return FitOf(prefix.field, text, base64, payload);
  }

  // Whether the last piece ends at the end of `line` in a single "=", which
  // may be a quoted-printable soft break rather than padding.
  bool MayBeSoftBreak(std::string_view line) const {
    const Run& run = pieces[count - 1].run;
    return run.pads == 1 && run.end == line.size() && line.back() == '=';
  }

  // Adds the pieces that follow the last one in `line` (held line
  // `line_index`) across breaks; returns whether the chain is still open at
  // the line's end.
  bool Extend(std::string_view line, size_t line_index) {
    for (;;) {
      const Run& run = pieces[count - 1].run;
      const bool soft = MayBeSoftBreak(line);
      if (run.pads > 0 && !soft) return false;
      const size_t at = run.end;
      const size_t gap = BreakAt(line, at);
      if (at + gap < line.size() && (gap == 0 || run.pads > 0)) return false;
      if (count >= kMostPieces) return false;
      // Without a back marker, even a first piece whose address ends in a
      // file name may go on ("c.zi" of "c.zip"): Choose decides.
      if (HasBackMarker() && FitOfJoined(count, false).whole) return false;
      if (at + gap == line.size()) return true;
      if (!StartsPiece(line.substr(at + gap))) return false;
      Add(line, line_index, at + gap, gap == 1 && line[at] == ' ' ? Gap::kBlank : Gap::kBreak);
    }
  }

  // Whether a blank parts two of the first `used` pieces.
  bool HasBlank(size_t used) const {
    for (size_t i = 1; i < used; ++i) {
      if (pieces[i].gap == Gap::kBlank) return true;
    }
    return false;
  }

  struct Choice {
    size_t used = 1;
    bool blanks_are_plus = false;
    // Where the link ends was not settled: its first piece reads whole,
    // and so does it with the rest of a line that stands as the rest of a
    // link would, its address ending as well.
    bool guessed = false;
  };

  // How many pieces the link takes, and whether its blanks are "+": the
  // most whose joined text reads whole, where the first piece alone does not
  // end as well: for a scheme with a back marker, Extend added no piece
  // after the marker; for one without, the joined address must end better
  // than the first piece's (read whole or not), or as well where its last
  // piece ends in padding, which says that the text ends there. Where the
  // joined text reads whole, ends as well and the pieces after the first
  // stand as the rest of a link would (none after a single blank, as a word
  // of prose stands; the last of four characters or more), the link is the
  // first piece, and guessed.
  Choice Choose() {
    Choice choice;
    if (count == 1) return choice;
    const Fit alone = FitOfJoined(1, false);
    // Without a back marker, a join that ends worse than another one is no
    // candidate: the line after a link's rest may be prose that also reads
    // whole, to an address that ends in nothing.
    std::array<std::array<Fit, 2>, kMostPieces + 1> fits{};
    int best = -1;
    for (size_t used = count; used > 1; --used) {
      const bool has_blank = HasBlank(used);
      for (const bool plus : {false, true}) {
        if (plus && !has_blank) continue;
        fits[used][plus] = FitOfJoined(used, plus);
        if (fits[used][plus].whole) best = std::max(best, fits[used][plus].ending);
      }
    }
    // Of those that end alike, the shortest, unless a longer one ends in
    // padding: what follows a link's rest may read whole with it too.
    const auto ends_best = [&](size_t used) {
      return (fits[used][0].whole && fits[used][0].ending == best) ||
             (fits[used][1].whole && fits[used][1].ending == best);
    };
    size_t longest = count;
    if (!HasBackMarker()) {
      for (size_t used = 2; used <= count; ++used) {
        if (ends_best(used) && pieces[used - 1].run.pads == 0) {
          longest = used;
          break;
        }
      }
      for (size_t used = count; used > longest; --used) {
        if (pieces[used - 1].run.pads > 0 && ends_best(used)) {
          longest = used;
          break;
        }
      }
    }
    for (size_t used = longest; used > 1; --used) {
      const bool has_blank = HasBlank(used);
      for (const bool plus : {false, true}) {
        if (plus && !has_blank) continue;
        const Fit joined = fits[used][plus];
        if (!joined.whole || (!HasBackMarker() && joined.ending < best)) continue;
        if (HasBackMarker() || joined.ending > alone.ending) return {used, plus, false};
        // Padding at the rest's end says that the text ends there.
        if (pieces[used - 1].run.pads > 0) return {used, plus, false};
        const bool fills = used == count || pieces[used].line != pieces[used - 1].line;
        if (joined.ending < alone.ending) {
          // A whole line that reads as the rest, to an address that ends
          // worse than a folder's ("dl.example.com/" and "files/file"):
          // unsettled too. After a file's name it is a word of prose.
          choice.guessed =
              choice.guessed || (fills && !has_blank && alone.whole && alone.ending < kBestEnding);
          continue;
        }
        if (!alone.whole) return {used, plus, false};
        choice.guessed = choice.guessed || (fills && (!has_blank || alone.ending == 2));
      }
    }
    return choice;
  }
};

Extractor::Extractor(std::optional<ConverterField> only)
    : only_(only), chain_(std::make_unique<Chain>()) {}

Extractor::~Extractor() = default;

void Extractor::Feed(std::string_view line, long long number, FoundSink& sink) {
  if (line.find('&') != std::string_view::npos) {
    UnescapeHtml(line, unescaped_);
    line = unescaped_;
  }
  if (chain_->holding) {
    Continue(line, number, sink);
  } else {
    Scan(line, number, 0, false, true, sink);
  }
}

bool Extractor::holding() const {
  return chain_->holding;
}

void Extractor::Finish(FoundSink& sink) {
  if (chain_->holding) SettleHeld({}, 0, false, sink);
}

// Settles the chain: gives its link, and returns the held line (the index
// of `current` after the held ones) and the place in it where the link ends.
std::pair<size_t, size_t> Extractor::Settle(std::string_view current, FoundSink& sink) {
  Chain& chain = *chain_;
  const auto [used, blanks_are_plus, guessed] = chain.Choose();
  const Chain::Piece& last = chain.pieces[used - 1];
  const std::string_view line =
      last.line < chain.lines.size() ? std::string_view(chain.lines[last.line].text) : current;
  size_t end = last.run.end;

  // A link glued to the word after it ends where its text last reads whole
  // within that word (for a scheme without a back marker, a longer word, and
  // an address that ends in a file name).
  const std::string* cut = nullptr;
  const size_t letters = std::min(LettersAtEnd(chain.TextOf(used - 1)), kMostGlued);
  if (last.run.pads == 0 && letters >= (chain.HasBackMarker() ? 2u : 4u) &&
      !chain.FitOfJoined(used, blanks_are_plus).whole) {
    const size_t characters = last.run.characters;
    const size_t shortest = std::max<size_t>(characters - letters, 1);
    for (size_t kept = characters - 1; kept >= shortest; --kept) {
      chain.cut.clear();
      const Run run = ReadRun(line, last.start, chain.cut, kept);
      const Fit fit = chain.FitOfJoined(used, blanks_are_plus, &chain.cut);
      if (fit.whole && (chain.HasBackMarker() || fit.ending == kBestEnding)) {
        end = run.end;
        cut = &chain.cut;
        break;
      }
    }
  }

  FoundLink& link = chain.link;
  link.line = chain.number;
  link.guessed = guessed;
  if (used == 1 && cut == nullptr) {
    link.text.swap(chain.head);
  } else {
    chain.Join(used, blanks_are_plus, cut, chain.text);
    link.text.assign(chain.head, 0, chain.prefix_size);
    link.text.append(chain.text);
  }
  if (used == 1 && last.run.characters == 0 && last.run.pads == 0) {
    // A prefix with nothing to decode: the word after it shows what it held.
    const size_t word_end = WordEnd(line, end);
    link.text.append(line.substr(end, word_end - end));
    end = word_end;
  }
  sink.Link(link);
  return {last.line, end};
}

// Settles the held chain and scans again what of the held lines and of
// `current` (when `has_current`) its link did not take.
void Extractor::SettleHeld(std::string_view current, long long number, bool has_current,
                           FoundSink& sink) {
  Chain& chain = *chain_;
  chain.holding = false;
  const auto [last_line, end] = Settle(current, sink);
  std::vector<Chain::HeldLine>& lines = chain.rescanned;
  lines.swap(chain.lines);
  chain.lines.clear();
  for (size_t i = last_line; i < lines.size(); ++i) {
    // None of these starts a link that is held: their text after the link
    // is breaks and Base64 text to the line's end.
    Scan(lines[i].text, lines[i].number, i == last_line ? end : 0, i == last_line, false, sink);
  }
  const size_t held = lines.size();
  lines.clear();
  if (has_current) {
    if (last_line == held) {
      Scan(current, number, end, true, true, sink);
    } else {
      Scan(current, number, 0, false, true, sink);
    }
  }
}

namespace {

// Where the next link prefix in `line` starts, at `from` or after it, and
// the prefix; npos where none does.
size_t NextPrefix(std::string_view line, size_t from, Prefix& prefix) {
  // Separators are far fewer than the letters that names start with, so the
  // scan looks for them, 64 bytes at a time, and then back for a name.
  for (size_t block = from + kShortestName; block < line.size(); block += 64) {
    for (uint64_t starts = SeparatorStarts(line, block); starts != 0; starts &= starts - 1) {
      const size_t at = block + static_cast<size_t>(__builtin_ctzll(starts));
      // Most separators follow no scheme's name: its last letter tells.
      const char last = static_cast<char>(line[at - 1] | 0x20);
      for (const std::string_view name : kNames) {
        if (name.back() != last || at - from < name.size()) continue;
        const size_t start = at - name.size();
        if (!StartsWithIgnoringCase(line.substr(start, name.size()), name)) continue;
        prefix = PrefixAt(line.substr(start));
        if (prefix.length > 0) return start;
      }
    }
  }
  return std::string_view::npos;
}

}  // namespace

void Extractor::Scan(std::string_view line, long long number, size_t from, bool touched,
                     bool may_hold, FoundSink& sink) {
  Chain& chain = *chain_;
  Prefix prefix;
  for (size_t at = from; (at = NextPrefix(line, at, prefix)) != line.npos; ++at) {
    if (only_ && *only_ != prefix.field) continue;
    touched = true;
    chain.Start(prefix, line.substr(at, prefix.length), number);
    const size_t line_index = chain.lines.size();
    chain.Add(line, line_index, at + prefix.length, Gap::kNone);
    if (chain.Extend(line, line_index) && may_hold) {
      chain.lines.push_back({std::string(line), number});
      chain.holding = true;
      return;
    }
    // Settled within the line: the scan goes on behind the link.
    at = Settle(line, sink).second - 1;
  }
  if (!touched) sink.Line(line, number);
}

void Extractor::Continue(std::string_view line, long long number, FoundSink& sink) {
  Chain& chain = *chain_;
  const size_t line_index = chain.lines.size();
  const Gap gap = chain.MayBeSoftBreak(chain.lines.back().text) ? Gap::kSoftBreak : Gap::kBreak;
  const size_t at = BreakAt(line, 0);
  if (chain.count < kMostPieces && StartsPiece(line.substr(at))) {
    chain.Add(line, line_index, at, gap);
    if (chain.Extend(line, line_index)) {
      chain.lines.push_back({std::string(line), number});
      return;
    }
  }
  SettleHeld(line, number, true, sink);
}

namespace {

uint32_t TagOf(size_t hash) {
  return static_cast<uint32_t>(hash >> (sizeof(size_t) * 8 - 32));
}

}  // namespace

LinksInText FindLinks(std::string_view text) {
  struct Links final : FoundSink {
    LinksInText found;
    void Link(FoundLink& link) override {
      if (found.count++ == 0) {
        found.first = std::move(link.text);
      } else if (link.text != found.first) {
        ++found.others;
      }
    }
    void Line(std::string_view /*line*/, long long /*number*/) override {}
  } links;
  Extractor extractor;
  long long number = 0;
  for (size_t at = 0;;) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    extractor.Feed(line, ++number, links);
    if (end == text.size()) break;
    at = end + 1;
  }
  extractor.Finish(links);
  return std::move(links.found);
}

bool DistinctAddresses::Insert(std::string_view bytes) {
  if (2 * (kept_.size() + 1) > slots_.size()) {
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), Slot{});
    for (size_t i = 0; i < kept_.size(); ++i)
      slots_[Find(kept_[i].bytes, kept_[i].hash)] = {TagOf(kept_[i].hash),
                                                     static_cast<uint32_t>(i + 1)};
  }
  const size_t hash = std::hash<std::string_view>()(bytes);
  Slot& slot = slots_[Find(bytes, hash)];
  if (slot.index != 0) return false;
  kept_.push_back({Keep(bytes), hash});
  slot = {TagOf(hash), static_cast<uint32_t>(kept_.size())};
  return true;
}

bool DistinctAddresses::Contains(std::string_view bytes) const {
  if (slots_.empty()) return false;
  return slots_[Find(bytes, std::hash<std::string_view>()(bytes))].index != 0;
}

size_t DistinctAddresses::Find(std::string_view bytes, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = TagOf(hash);
  size_t at = hash & mask;
  while (slots_[at].index != 0 &&
         (slots_[at].tag != tag || kept_[slots_[at].index - 1].bytes != bytes)) {
    at = (at + 1) & mask;
  }
  return at;
}

std::string_view DistinctAddresses::Keep(std::string_view bytes) {
  // Addresses are kept side by side in blocks: one allocation for many.
  constexpr size_t kBlockSize = 1 << 16;
  if (bytes.size() > room_left_) {
    const size_t size = std::max(kBlockSize, bytes.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    room_ = blocks_.back().get();
    room_left_ = size;
  }
  if (bytes.empty()) return {};
  std::memcpy(room_, bytes.data(), bytes.size());
  const std::string_view kept(room_, bytes.size());
  room_ += bytes.size();
  room_left_ -= bytes.size();
  return kept;
}

}  // namespace tarvik::reading
