// The shape that every vector path's block loops share, written once: the
// decoding loop with its last block and the encoding loop. The paths
// differ only in a small set of primitives over their register: a struct
// (V128 here, V256 and the AVX-512 ones in their files) whose members the
// templates below call.
//
// Included once by each base64_<path>.cpp, inside that file's target region
// (#pragma GCC target, or Clang's attribute push), so that the templates are
// compiled for that instruction set; everything here has internal linkage,
// one copy per file.
//
// What a register type V provides:
//   Reg, Bits (an integer with a bit per character of a block), kChars (the
//   characters of a block: 16, 32 or 64), kInFlight (the blocks that a
//   decoding loop takes at a time), kMasked (whether loads and stores
//   take lane masks), Load, StoreExact (the 3 * kChars / 4 bytes of a block),
//   StoreLoose (the same and up to kLooseSlack more groups' room of garbage),
//   Constants and MakeConstants, Classify (to a Classified block), StopBits,
//   StopSet with StopsOf, Either and Any (the stops of blocks in flight),
//   ValuesOf, CleanValues (values in which stop characters add no bits to
//   the characters before them) and Pack. For encoding: EncodeBlock (the
//   kChars characters of 3 * kChars / 4 bytes, reading kEncodeOverRead bytes
//   more), EncodeBlockAfter (the same, where the four bytes before may be
//   read too) and Store. A masked V also has LoadGroups, StoreBytes and
//   EncodePartial (lane masks); another, DecodeShort, for texts of fewer
//   groups than a block.

#pragma once

namespace tarvik::base64_blocks {
namespace {

// The bytes that the groups before the first stop character give, and the
// bytes of its group that the characters before it complete, from the bits
// of a block's stop characters (not zero).
template <typename Bits>
inline uint32_t BytesBeforeStop(Bits stops) {
  const auto stop = static_cast<uint32_t>(__builtin_ctzll(stops));
  const uint32_t before = stop % 4;
  return 3 * (stop / 4) + (before > 1 ? before - 1 : 0);
}

// The ranges of the alphabet as the 128-bit loops test them, with no mask
// and no blend: each range gives every character a candidate, its value where
// the character lies in the range and 128 or more elsewhere, and the
// smallest of the candidates is the character's value: 0-63, or 128 and more
// (negative) for a stop character. A range low-high gets its candidates from
// two signed saturating steps: adding 127 - high puts high at 127 and what
// lies above it at -128 and beyond, and subtracting 128 - count, saturating,
// leaves the range at 0 to count - 1 and everything else negative; adding its
// first value, unsigned and saturating, then keeps the rest at 128 and more.
// "+" and "/" take their equality masks (-1 where they stand) flipped by the
// complement of their values.
struct CandidateRanges {
  __m128i upper_top, lower_top, digit_top, letter_span, digit_span, lower_first, digit_first, plus,
      slash, not_plus_value, not_slash_value;
};

// Blocks in flight in the main decoding loops (V::kInFlight): each is
// stored as soon as it is decoded, its stop characters gathered with the
// others' and tested once for all of them. A V with StoreInFlight stores the
// blocks in flight together instead, the bytes of all of them from their
// values at once.
template <typename V>
constexpr auto PacksInFlight(int) -> decltype(&V::StoreInFlight, true) {
  return true;
}
template <typename V>
constexpr bool PacksInFlight(long) {
  return false;
}

// Decodes the `groups` groups of four characters at `text` up to the first
// stop character (see DecodeBlocks in base64_blocks.h).
template <typename V>
inline uint32_t DecodeWith(unsigned char* out, const unsigned char* text, uint32_t groups) {
  constexpr uint32_t kGroups = V::kChars / 4;
  constexpr uint32_t kInFlight = V::kInFlight;
  const typename V::Constants k = V::MakeConstants();
  uint32_t done = 0;
  // Stored loosely while the room allows; the bytes of a stop character's
  // block and of those after it are written again below (the room behind the
  // decoded bytes may hold anything).
  if (groups >= kInFlight * kGroups + V::kLooseSlack) {
    const unsigned char* in = text;
    unsigned char* to = out;
    const unsigned char* const last = text + 4 * (groups - kInFlight * kGroups - V::kLooseSlack);
    for (; in <= last; in += kInFlight * V::kChars, to += kInFlight * 3 * kGroups) {
      typename V::StopSet stops{};
      typename V::Reg values[kInFlight];
      for (uint32_t i = 0; i < kInFlight; ++i) {
        const auto block = V::Classify(V::Load(in + i * V::kChars), k);
        if constexpr (PacksInFlight<V>(0))
          values[i] = V::ValuesOf(block);
        else
          V::StoreLoose(to + i * 3 * kGroups, V::Pack(V::ValuesOf(block)));
        stops = i == 0 ? V::StopsOf(block) : V::Either(stops, V::StopsOf(block));
      }
      if constexpr (PacksInFlight<V>(0)) V::StoreInFlight(to, values);
      if (V::Any(stops)) break;
    }
    done = static_cast<uint32_t>(in - text) / 4;
  }
  if constexpr (V::kMasked) {
    // The blocks that follow, the last one partial: the lanes outside the
    // groups are neither read nor written.
    for (;;) {
      const uint32_t take = groups - done < kGroups ? groups - done : kGroups;
      const auto block = V::Classify(V::LoadGroups(text + 4 * done, take), k);
      const typename V::Bits stops = V::StopBits(block) & V::LowBits(4 * take);
      if (stops != 0 || take < kGroups) {
        const uint32_t bytes = stops != 0 ? BytesBeforeStop(stops) : 3 * take;
        V::StoreBytes(out + 3 * done, V::Pack(V::CleanValues(block)), bytes);
        return 3 * done + bytes;
      }
      V::StoreExact(out + 3 * done, V::Pack(V::ValuesOf(block)));
      done += kGroups;
    }
  } else {
    // Whole blocks, stored exactly, up to the one that holds a stop.
    for (; groups - done >= kGroups; done += kGroups) {
      const auto block = V::Classify(V::Load(text + 4 * done), k);
      const typename V::Bits stops = V::StopBits(block);
      if (stops != 0) {
        V::StoreExact(out + 3 * done, V::Pack(V::CleanValues(block)));
        return 3 * done + BytesBeforeStop(stops);
      }
      V::StoreExact(out + 3 * done, V::Pack(V::ValuesOf(block)));
    }
    if (done == groups) return 3 * done;
    if (groups < kGroups) return V::DecodeShort(out, text, groups);
    // The last block ends with the text: it overlaps groups decoded before,
    // which hold no stop and give the same bytes again.
    const uint32_t start = groups - kGroups;
    const auto block = V::Classify(V::Load(text + 4 * start), k);
    const typename V::Bits stops = V::StopBits(block);
    V::StoreExact(out + 3 * start, V::Pack(V::CleanValues(block)));
    return 3 * start + (stops != 0 ? BytesBeforeStop(stops) : 3 * kGroups);
  }
}

// Encodes the whole groups of `data` that its blocks can read within
// `length` bytes (see EncodeBlocks in base64_blocks.h).
template <typename V>
inline uint32_t EncodeWith(char* out, const unsigned char* data, uint32_t length) {
  constexpr uint32_t kBytes = V::kChars / 4 * 3;
  // Blocks in flight in the main encoding loop, on every path.
  constexpr uint32_t kInFlight = 4;
  // The first block alone: the others may read the bytes before theirs.
  uint32_t done = 0;
  if (length >= kBytes + V::kEncodeOverRead) {
    V::Store(out, V::EncodeBlock(data));
    done = kBytes;
    out += V::kChars;
  }
  if (length - done >= kInFlight * kBytes + V::kEncodeOverRead) {
    const unsigned char* in = data + done;
    const unsigned char* const last = data + (length - kInFlight * kBytes - V::kEncodeOverRead);
    for (; in <= last; in += kInFlight * kBytes, out += kInFlight * V::kChars) {
      for (uint32_t i = 0; i < kInFlight; ++i)
        V::Store(out + i * V::kChars, V::EncodeBlockAfter(in + i * kBytes));
    }
    done = static_cast<uint32_t>(in - data);
  }
  for (; length - done >= kBytes + V::kEncodeOverRead; done += kBytes, out += V::kChars)
    V::Store(out, V::EncodeBlockAfter(data + done));
  if constexpr (V::kMasked) {
    const uint32_t rest = (length - done) / 3 * 3;
    V::StoreBytes(out, V::EncodePartial(data + done, rest), rest / 3 * 4);
    done += rest;
  }
  return done;
}

// Copies `size` bytes, at most 32, as up to two moves of a width that may
// overlap: no call, and no byte outside the `size`.
inline void CopyAtMost32(unsigned char* out, const unsigned char* in, uint32_t size) {
  const auto copy = [&](auto word, uint32_t at) {
    __builtin_memcpy(&word, in + at, sizeof word);
    __builtin_memcpy(out + at, &word, sizeof word);
  };
  if (size >= 16) {
    copy(__m128i{}, 0);
    copy(__m128i{}, size - 16);
  } else if (size >= 8) {
    copy(uint64_t{}, 0);
    copy(uint64_t{}, size - 8);
  } else if (size >= 4) {
    copy(uint32_t{}, 0);
    copy(uint32_t{}, size - 4);
  } else {
    for (uint32_t i = 0; i < size; ++i)
      out[i] = in[i];
  }
}

// The vector registers of SSE: eight in 32-bit builds.
#if defined(__x86_64__)
constexpr int kSseRegisters = 16;
#else
constexpr int kSseRegisters = 8;
#endif

// Sixteen characters, twelve bytes: the SSSE3 path, and the short texts of
// the AVX2 path (VEX-encoded there).
struct V128 {
  using Reg = __m128i;
  using Bits = uint32_t;
  using Constants = CandidateRanges;
  using Classified = Reg;
  static constexpr uint32_t kChars = 16;
  // Two blocks at a time where SSE has sixteen registers: the pack's
  // constants become memory operands, which cost the loop less than the wait
  // for one block's operations (Zen 3: 1 MiB 1.06 x as fast as one at a
  // time); four spill the ranges' constants too (Zen 4: 7.2 GB/s against 7.7
  // with one). With eight, one.
  static constexpr uint32_t kInFlight = kSseRegisters >= 16 ? 2 : 1;
  static constexpr bool kMasked = false;
  // StoreLoose writes sixteen bytes for twelve: a fifth group's room.
  static constexpr uint32_t kLooseSlack = 1;
  static constexpr uint32_t kEncodeOverRead = 4;

  static Reg Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
  }
  static void Store(char* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
  static Reg Broadcast(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
  // Keeps a constant in a register across a loop. GCC would otherwise build
  // a byte-broadcast constant again, from an integer register, at every
  // use, which costs the decoding loop more than its own work.
  static Reg Kept(Reg v) {
    __asm__("" : "+x"(v));
    return v;
  }
  static Constants MakeConstants() {
    CandidateRanges r;
    r.upper_top = Kept(Broadcast(127 - 'Z'));
    r.lower_top = Kept(Broadcast(127 - 'z'));
    r.digit_top = Kept(Broadcast(127 - '9'));
    r.letter_span = Kept(Broadcast(128 - 26));
    r.digit_span = Kept(Broadcast(128 - 10));
    r.lower_first = Kept(Broadcast(26));
    r.digit_first = Kept(Broadcast(52));
    r.plus = Kept(Broadcast('+'));
    r.slash = Kept(Broadcast('/'));
    r.not_plus_value = Kept(Broadcast(~62));
    r.not_slash_value = Kept(Broadcast(~63));
    return r;
  }
  static Reg Classify(Reg c, const Constants& r) {
    // The upper-case letters' first value is 0: no third step.
    const Reg upper = _mm_subs_epi8(_mm_add_epi8(c, r.upper_top), r.letter_span);
    const Reg lower =
        _mm_adds_epu8(_mm_subs_epi8(_mm_add_epi8(c, r.lower_top), r.letter_span), r.lower_first);
    const Reg digit =
        _mm_adds_epu8(_mm_subs_epi8(_mm_add_epi8(c, r.digit_top), r.digit_span), r.digit_first);
    const Reg plus = _mm_xor_si128(_mm_cmpeq_epi8(c, r.plus), r.not_plus_value);
    const Reg slash = _mm_xor_si128(_mm_cmpeq_epi8(c, r.slash), r.not_slash_value);
    return _mm_min_epu8(_mm_min_epu8(_mm_min_epu8(upper, lower), _mm_min_epu8(digit, plus)), slash);
  }
  static Bits StopBits(Reg values) { return static_cast<Bits>(_mm_movemask_epi8(values)); }
  using StopSet = Reg;
  static StopSet StopsOf(Reg values) { return values; }
  static StopSet Either(StopSet a, StopSet b) { return _mm_or_si128(a, b); }
  static bool Any(StopSet stops) { return _mm_movemask_epi8(stops) != 0; }
  // Any value 0-63 where a stop character stands, so that its byte adds
  // nothing to the bits of the characters before it.
  static Reg CleanValues(Reg values) { return _mm_and_si128(values, _mm_set1_epi8(0x3F)); }
  static Reg ValuesOf(Reg values) { return values; }

  // The twelve bytes of sixteen 6-bit values, in the low twelve bytes.
  static Reg Pack(Reg values) {
    const Reg pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const Reg groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(groups,
                            _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  }
  static void StoreLoose(unsigned char* p, Reg bytes) {
    _mm_storeu_si128(reinterpret_cast<Reg*>(p), bytes);
  }
  static void StoreExact(unsigned char* p, Reg bytes) {
    _mm_storel_epi64(reinterpret_cast<Reg*>(p), bytes);
    const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    __builtin_memcpy(p + 8, &last, 4);
  }

  // A text of one to three groups, copied into a block padded with zero
  // bytes (stop characters), decoded there and copied out as far as it goes.
  static uint32_t DecodeShort(unsigned char* out, const unsigned char* text, uint32_t groups) {
    alignas(16) unsigned char block[16] = {};
    for (uint32_t i = 0; i < groups; ++i)
      __builtin_memcpy(block + 4 * i, text + 4 * i, 4);
    const Reg decoded = Classify(Load(block), MakeConstants());
    const uint32_t bytes = BytesBeforeStop(StopBits(decoded));
    alignas(16) unsigned char packed[16];
    StoreLoose(packed, Pack(CleanValues(decoded)));
    CopyAtMost32(out, packed, bytes);
    return bytes;
  }

  // The sixteen 6-bit values of twelve bytes laid out by the spread below:
  // each group of three bytes a, b, c sits in one 32-bit lane as b, a, c, b,
  // so that two 16-bit multiplications move each value to a byte of its own.
  static Reg SixBitValues(Reg spread) {
    const Reg first_second = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)),
                                             _mm_set1_epi32(0x04000040));
    const Reg third_fourth = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)),
                                             _mm_set1_epi32(0x01000010));
    return _mm_or_si128(first_second, third_fourth);
  }
  // The characters of sixteen 6-bit values: each value plus the offset of
  // its range of the alphabet, picked by the range's number: 0 for 0-25, 1
  // for 26-51, 2-13 for 52-63 (the last two "+" and "/"). The number is the
  // value less 51, saturating, plus one where the value is past 25 (a compare
  // mask is -1 there).
  static Reg CharactersOf(Reg values) {
    const Reg range = _mm_sub_epi8(_mm_subs_epu8(values, _mm_set1_epi8(51)),
                                   _mm_cmpgt_epi8(values, _mm_set1_epi8(25)));
    return _mm_add_epi8(values, _mm_shuffle_epi8(EncodeOffsets(), range));
  }
  static Reg EncodeOffsets() {
    return _mm_setr_epi8('A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 0, 0);
  }
  static Reg Spread() { return _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10); }
  // Twelve bytes, read as sixteen.
  static Reg EncodeBlock(const unsigned char* data) {
    return CharactersOf(SixBitValues(_mm_shuffle_epi8(Load(data), Spread())));
  }
  static Reg EncodeBlockAfter(const unsigned char* data) { return EncodeBlock(data); }
};

}  // namespace
}  // namespace tarvik::base64_blocks
