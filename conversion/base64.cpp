#include "conversion/base64.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "conversion/base64_blocks.h"
#include "conversion/base64_paths.h"

namespace tarvik {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, first character first, made from
// the alphabet at compile time: two lookups encode three bytes.
struct CharacterPairs {
  char pair[4096][2] = {};
};

constexpr CharacterPairs MakeCharacterPairs() {
  CharacterPairs pairs;
  for (int value = 0; value < 4096; ++value) {
    pairs.pair[value][0] = kBase64Alphabet[value >> 6];
    pairs.pair[value][1] = kBase64Alphabet[value & 0x3F];
  }
  return pairs;
}

constexpr CharacterPairs kCharacterPairs = MakeCharacterPairs();

inline void PutPair(char* out, uint64_t value) {
  std::memcpy(out, kCharacterPairs.pair[value & 0xFFF], 2);
}

// Unaligned word access through memcpy, which compilers turn into single
// moves; the byte order is the host's, so words are swapped where needed.
inline bool LittleEndianHost() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

inline uint64_t ByteSwap64(uint64_t w) {
#if defined(__GNUC__)
  return __builtin_bswap64(w);
#else
  w = (w & 0x00000000FFFFFFFFu) << 32 | (w & 0xFFFFFFFF00000000u) >> 32;
  w = (w & 0x0000FFFF0000FFFFu) << 16 | (w & 0xFFFF0000FFFF0000u) >> 16;
  return (w & 0x00FF00FF00FF00FFu) << 8 | (w & 0xFF00FF00FF00FF00u) >> 8;
#endif
}

inline uint64_t LoadLittleEndian64(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return LittleEndianHost() ? word : ByteSwap64(word);
}

inline uint64_t LoadBigEndian64(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return LittleEndianHost() ? ByteSwap64(word) : word;
}

// The top six bytes of `word`, top byte first.
inline void StoreBigEndian48(void* p, uint64_t word) {
  if (LittleEndianHost()) word = ByteSwap64(word);
  std::memcpy(p, &word, 6);
}

// The values of sixteen characters (four groups), one per byte, first
// character in the lowest byte of the first word; the high bit of a byte is
// set where its character is a stop character. Branch-free range comparisons,
// one lane per character, written so that compilers turn the loop into vector
// code.
struct FourGroups {
  uint64_t first;
  uint64_t second;
};

inline FourGroups ValuesOfFourGroups(const unsigned char* in) {
  unsigned char values[16];
  for (int i = 0; i < 16; ++i) {
    const unsigned char c = in[i];
    const unsigned char upper = static_cast<unsigned char>(c - 'A') < 26;
    const unsigned char lower = static_cast<unsigned char>(c - 'a') < 26;
    const unsigned char digit = static_cast<unsigned char>(c - '0') < 10;
    const unsigned char plus = c == '+';
    const unsigned char slash = c == '/';
    const unsigned char stop =
        static_cast<unsigned char>((upper | lower | digit | plus | slash) - 1);
    // value = character + offset, modulo 256: 0xBF is -0x41, 0xB9 is -0x47.
    values[i] = static_cast<unsigned char>((c + (-upper & 0xBF) + (-lower & 0xB9) +
                                            (-digit & 0x04) + (-plus & 0x13) + (-slash & 0x10)) |
                                           (stop & 0x80));
  }
  return {LoadLittleEndian64(values), LoadLittleEndian64(values + 8)};
}

constexpr uint64_t kHighBits = 0x8080808080808080u;

// The six bytes of two groups, from the eight values of their characters
// (one per byte, first character in the lowest byte), as a big-endian word
// with two zero bytes at its end.
inline uint64_t PackTwoGroups(uint64_t values) {
  const uint64_t pairs =
      ((values & 0x003F003F003F003Fu) << 6) | ((values >> 8) & 0x003F003F003F003Fu);
  const uint64_t groups =
      ((pairs & 0x00000FFF00000FFFu) << 12) | ((pairs >> 16) & 0x00000FFF00000FFFu);
  return (groups & 0xFFFFFFu) << 40 | (groups >> 32) << 16;
}

// The scalar codec: the reference for the vector paths, and the tail of
// every input that a vector encoding loop leaves.
int32_t ScalarEncode(char* out, const unsigned char* data, uint32_t length) {
  char* const start = out;
  // Twelve input bytes make sixteen characters, from two word reads of eight
  // bytes each; this runs only while fourteen remain, so that it never reads
  // past the input.
  for (; length >= 14; length -= 12, data += 12, out += 16) {
    const uint64_t first = LoadBigEndian64(data);
    const uint64_t second = LoadBigEndian64(data + 6);
    PutPair(out, first >> 52);
    PutPair(out + 2, first >> 40);
    PutPair(out + 4, first >> 28);
    PutPair(out + 6, first >> 16);
    PutPair(out + 8, second >> 52);
    PutPair(out + 10, second >> 40);
    PutPair(out + 12, second >> 28);
    PutPair(out + 14, second >> 16);
  }
  for (; length >= 3; length -= 3, data += 3, out += 4) {
    const uint32_t bits = uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2];
    out[0] = kBase64Alphabet[bits >> 18];
    out[1] = kBase64Alphabet[(bits >> 12) & 0x3F];
    out[2] = kBase64Alphabet[(bits >> 6) & 0x3F];
    out[3] = kBase64Alphabet[bits & 0x3F];
  }
  if (length > 0) {
    const uint32_t bits = uint32_t{data[0]} << 16 | (length == 2 ? uint32_t{data[1]} << 8 : 0);
    out[0] = kBase64Alphabet[bits >> 18];
    out[1] = kBase64Alphabet[(bits >> 12) & 0x3F];
    out[2] = length == 2 ? kBase64Alphabet[(bits >> 6) & 0x3F] : '=';
    out[3] = '=';
    out += 4;
  }
  *out = '\0';
  return static_cast<int32_t>(out - start);
}

int32_t ScalarDecode(unsigned char* out, const unsigned char* in, uint32_t bound) {
  unsigned char* const start = out;
  uint32_t groups = bound / 4;
  for (; groups >= 4; groups -= 4, in += 16, out += 12) {
    const FourGroups values = ValuesOfFourGroups(in);
    if (((values.first | values.second) & kHighBits) != 0) break;
    StoreBigEndian48(out, PackTwoGroups(values.first));
    StoreBigEndian48(out + 6, PackTwoGroups(values.second));
  }
  // The rest, and the four groups that hold a stop character, one group at a
  // time; a stop character ends decoding with the bytes its group completes.
  for (; groups > 0; --groups, in += 4) {
    int v[4];
    int count = 0;
    while (count < 4 && (v[count] = Base64Value(in[count])) >= 0)
      ++count;
    if (count >= 2) *out++ = static_cast<unsigned char>(v[0] << 2 | v[1] >> 4);
    if (count >= 3) *out++ = static_cast<unsigned char>(v[1] << 4 | v[2] >> 2);
    if (count < 4) break;
    *out++ = static_cast<unsigned char>(v[2] << 6 | v[3]);
  }
  *out = 0;
  return static_cast<int32_t>(out - start);
}

// One row per Base64Path, in its order: the vector loops that run before the
// scalar code, none for the scalar path and where the build has none.
struct PathRow {
  const char* name;
  base64_blocks::EncodeBlocks encode;
  base64_blocks::DecodeBlocks decode;
};

#if TARVIK_BASE64_X86
constexpr PathRow kPaths[] = {
    {"scalar", nullptr, nullptr},
    {"ssse3", base64_blocks::EncodeSsse3, base64_blocks::DecodeSsse3},
    {"avx2", base64_blocks::EncodeAvx2, base64_blocks::DecodeAvx2},
    {"avx512bw", base64_blocks::EncodeAvx512Bw, base64_blocks::DecodeAvx512Bw},
    {"avx512vbmi", base64_blocks::EncodeAvx512Vbmi, base64_blocks::DecodeAvx512Vbmi},
};
#else
constexpr PathRow kPaths[] = {
    {"scalar", nullptr, nullptr},   {"ssse3", nullptr, nullptr},      {"avx2", nullptr, nullptr},
    {"avx512bw", nullptr, nullptr}, {"avx512vbmi", nullptr, nullptr},
};
#endif
static_assert(std::size(kPaths) == std::size(kAllBase64Paths));

const PathRow& RowOf(Base64Path path) {
  return kPaths[static_cast<int>(path)];
}

Base64Path DetectBestPath() {
#if TARVIK_BASE64_X86
  // The checks include the system's support for the wider registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    return __builtin_cpu_supports("avx512vbmi") ? Base64Path::Avx512Vbmi : Base64Path::Avx512Bw;
  }
  if (__builtin_cpu_supports("avx2")) return Base64Path::Avx2;
  if (__builtin_cpu_supports("ssse3")) return Base64Path::Ssse3;
#endif
  return Base64Path::Scalar;
}

Base64Path BestPath() {
  static const Base64Path best = DetectBestPath();
  return best;
}

// The row that Base64Encode and Base64Decode use: null until the first call
// or Base64CapPath sets it. An atomic load costs a plain move on x86.
std::atomic<const PathRow*> g_active_row{nullptr};

const PathRow& ActiveRow() {
  const PathRow* row = g_active_row.load(std::memory_order_relaxed);
  if (row == nullptr) {
    const PathRow* const best = &RowOf(BestPath());
    // A cap set meanwhile wins over the first call's choice.
    g_active_row.compare_exchange_strong(row, best, std::memory_order_relaxed);
    row = g_active_row.load(std::memory_order_relaxed);
  }
  return *row;
}

int32_t EncodeOn(const PathRow& path, char* out, const unsigned char* data, uint32_t length) {
  const uint32_t done = path.encode == nullptr ? 0 : path.encode(out, data, length);
  const uint32_t written = done / 3 * 4;
  return static_cast<int32_t>(written) + ScalarEncode(out + written, data + done, length - done);
}

int32_t DecodeOn(const PathRow& path, unsigned char* out, const char* text, uint32_t bound) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  if (path.decode == nullptr) return ScalarDecode(out, in, bound);
  const uint32_t decoded = path.decode(out, in, bound / 4);
  out[decoded] = 0;
  return static_cast<int32_t>(decoded);
}

}  // namespace

const char* Base64PathName(Base64Path path) {
  return RowOf(path).name;
}

std::optional<Base64Path> Base64PathNamed(std::string_view name) {
  for (const Base64Path path : kAllBase64Paths) {
    if (name == Base64PathName(path)) return path;
  }
  return std::nullopt;
}

Base64Path Base64BestPath() {
  return BestPath();
}

Base64Path Base64ActivePath() {
  return static_cast<Base64Path>(&ActiveRow() - kPaths);
}

void Base64CapPath(Base64Path cap) {
  g_active_row.store(&RowOf(std::min(cap, BestPath())), std::memory_order_relaxed);
}

int32_t Base64EncodeOn(Base64Path path, char* out, const unsigned char* data, uint32_t length) {
  return EncodeOn(RowOf(std::min(path, Base64BestPath())), out, data, length);
}

int32_t Base64DecodeOn(Base64Path path, unsigned char* out, const char* text, uint32_t bound) {
  return DecodeOn(RowOf(std::min(path, Base64BestPath())), out, text, bound);
}

int32_t Base64Encode(char* out, const unsigned char* data, uint32_t length) {
  return EncodeOn(ActiveRow(), out, data, length);
}

int32_t Base64Decode(unsigned char* out, const char* text, uint32_t bound) {
  return DecodeOn(ActiveRow(), out, text, bound);
}

// The codec counts in 32 bits; longer inputs go through it in pieces. A
// piece of whole groups encodes or decodes exactly as it would inside the
// whole, and the zero byte behind a piece's output falls where the next
// piece's output begins.
size_t Base64EncodeAny(char* out, const unsigned char* data, size_t length) {
  size_t written = 0;
  do {
    const size_t take = std::min(length, kBase64EncodePiece);
    written += static_cast<size_t>(Base64Encode(out + written, data, static_cast<uint32_t>(take)));
    data += take;
    length -= take;
  } while (length > 0);
  return written;
}

size_t Base64DecodeAny(unsigned char* out, const char* text, size_t bound) {
  size_t decoded = 0;
  for (; bound > kBase64DecodePiece; bound -= kBase64DecodePiece, text += kBase64DecodePiece) {
    const auto piece = static_cast<size_t>(
        Base64Decode(out + decoded, text, static_cast<uint32_t>(kBase64DecodePiece)));
    decoded += piece;
    if (piece < kBase64DecodePiece / 4 * 3) return decoded;
  }
  return decoded +
         static_cast<size_t>(Base64Decode(out + decoded, text, static_cast<uint32_t>(bound)));
}

void AppendBase64Encoded(std::string& out, std::string_view bytes) {
  const size_t base = out.size();
  out.resize(base + (bytes.size() + 2) / 3 * 4 + 1);
  out.resize(base + Base64EncodeAny(&out[base],
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size()));
}

// The text's own end counts as a stop character, as the zero byte behind a
// zero-terminated text would: its last, partial group is decoded from a copy
// padded with zero bytes, so the codec never reads past the text.
void AppendBase64Decoded(std::string& out, std::string_view text) {
  const size_t whole = text.size() / 4 * 4;
  const size_t room = whole / 4 * 3;
  const size_t base = out.size();
  out.resize(base + room + 1);
  const size_t decoded =
      Base64DecodeAny(reinterpret_cast<unsigned char*>(&out[base]), text.data(), whole);
  out.resize(base + decoded);
  if (decoded < room || whole == text.size()) return;
  char last_group[4] = {};
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(whole), text.end(), last_group);
  unsigned char bytes[4];
  const int32_t last = Base64Decode(bytes, last_group, sizeof last_group);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(last));
}

}  // namespace tarvik
