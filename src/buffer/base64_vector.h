// The vector codec over one register width. The SSSE3 and AVX2 files include it inside their
// target regions with an `Ops` of their width, after every other header: whatever this file
// defines is compiled for that instruction set alone. So it includes nothing itself, and all
// of it stays private to the file that includes it.
#ifndef KESH_BUFFER_BASE64_VECTOR_H_
#define KESH_BUFFER_BASE64_VECTOR_H_

namespace kesh {
namespace base64 {
namespace {

// Each 16-byte lane holds 12 bytes or 16 characters, so one register takes whole groups.
template <typename Ops>
struct VectorCodec {
  using V = typename Ops::V;
  static constexpr size_t kBytes = Ops::kWidth / 16 * 12;
  static constexpr size_t kChars = Ops::kWidth;

  static V Lane(__m128i x) { return Ops::FromLane(x); }

  // The twelve bytes of each lane as sixteen 6-bit values, one a byte. Each 32-bit word gets
  // the three bytes of its group, and two multiplications move the four fields into place.
  static V Split(V in) {
    in = Ops::Shuffle(in, Lane(_mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10)));
    V first_third = Ops::MulHiU16(Ops::And(in, Lane(_mm_set1_epi32(0x0FC0FC00))),
                                  Lane(_mm_set1_epi32(0x04000040)));
    V second_fourth = Ops::MulLo16(Ops::And(in, Lane(_mm_set1_epi32(0x003F03F0))),
                                   Lane(_mm_set1_epi32(0x01000010)));
    return Ops::Or(first_third, second_fourth);
  }

  // 6-bit values to characters: each range of the alphabet is an offset from its values,
  // picked by a table lookup on a small class number (0 for 'a'-'z', 13 for 'A'-'Z', 1-10 for
  // digits, 11 and 12 for '+' and '/').
  static V Characters(V values) {
    V kind = Ops::SubsU8(values, Lane(_mm_set1_epi8(51)));
    V upper = Ops::CmpGt8(Lane(_mm_set1_epi8(26)), values);
    kind = Ops::Or(kind, Ops::And(upper, Lane(_mm_set1_epi8(13))));
    V offsets = Lane(_mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                   '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62,
                                   '/' - 63, 'A', 0, 0));
    return Ops::Add8(values, Ops::Shuffle(offsets, kind));
  }

  // Characters to 6-bit values; false when any is outside both alphabets. A character is in
  // them when the bit of its high nibble is set in the mask of its low nibble.
  static bool Values(V chars, V* values) {
    V low_nibbles = Lane(_mm_set1_epi8(0x0F));
    V hi = Ops::And(Ops::ShiftRight4(chars), low_nibbles);
    V lo = Ops::And(chars, low_nibbles);
    // High nibbles 2 to 7 are bits 0x01 to 0x20.
    V lo_masks = Lane(_mm_setr_epi8(0x2A, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E,
                                    0x3C, 0x15, 0x14, 0x15, 0x14, 0x1D));
    V hi_bits = Lane(_mm_setr_epi8(0, 0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0, 0, 0, 0, 0, 0,
                                   0, 0));
    if (Ops::AnyZero(Ops::And(Ops::Shuffle(lo_masks, lo), Ops::Shuffle(hi_bits, hi)))) return false;
    // Letters and digits are an offset by high nibble; '+' '-' '/' '_' take their value by
    // low nibble.
    V offsets = Lane(_mm_setr_epi8(0, 0, 0, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0));
    V signs = Lane(_mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 62, 0, 63));
    V sign = Ops::Or(Ops::CmpEq8(hi, Lane(_mm_set1_epi8(2))),
                     Ops::CmpEq8(chars, Lane(_mm_set1_epi8('_'))));
    V letter_or_digit = Ops::Add8(chars, Ops::Shuffle(offsets, hi));
    *values = Ops::Or(Ops::AndNot(sign, letter_or_digit), Ops::And(sign, Ops::Shuffle(signs, lo)));
    return true;
  }

  // Sixteen 6-bit values a lane to their twelve bytes, at the start of the register.
  static V Pack(V values) {
    V pairs = Ops::MaddUbs(values, Lane(_mm_set1_epi32(0x01400140)));
    V words = Ops::Madd16(pairs, Lane(_mm_set1_epi32(0x00011000)));
    return Ops::Compact(Ops::Shuffle(
        words, Lane(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1))));
  }

  static size_t EncodeBulk(const uint8_t* src, size_t n, char* dst) {
    size_t i = 0;
    // The loads reach four bytes past the groups they use.
    for (; i + kBytes + 4 <= n; i += kBytes, dst += kChars)
      Ops::Store(dst, Characters(Split(Ops::LoadGroups(src + i))));
    return i;
  }

  template <typename CharT>
  static Progress DecodeBulk(const CharT* src, size_t srclen, char* dst, size_t dstlen) {
    size_t i = 0, o = 0;
    V values;
    while (i + kChars <= srclen && o + kBytes <= dstlen && Values(Ops::LoadChars(src + i), &values)) {
      Ops::StoreDecoded(dst + o, Pack(values));  // exactly the bytes decoded, never past them
      i += kChars;
      o += kBytes;
    }
    return {i, o};
  }
};

}  // namespace
}  // namespace base64
}  // namespace kesh

#endif  // KESH_BUFFER_BASE64_VECTOR_H_
