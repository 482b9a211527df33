// The vector codec on 16-byte registers, for processors with SSSE3.
#include <immintrin.h>

#include <cstring>

#include "buffer/base64.h"

namespace kesh {
namespace base64 {
namespace {

// Stands before the target region, so the check itself is not compiled for SSSE3 and can run on a
// processor without it.
bool Supported() { return __builtin_cpu_supports("ssse3"); }

}  // namespace
}  // namespace base64
}  // namespace kesh

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

namespace kesh {
namespace base64 {
namespace {

// The operations that VectorCodec is built from. With a single lane there is nothing to reorder,
// so FromLane and Compact return their argument.
struct Ssse3 {
  using V = __m128i;
  static constexpr size_t kWidth = 16;

  static V FromLane(__m128i x) { return x; }
  static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  // The first 12 bytes.
  static void StoreDecoded(char* p, V v) {
    // Stores 8 and then 4 bytes, because DecodeBulk only makes sure that 12 fit.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    memcpy(p + 8, &last, 4);
  }
  // Reads 16 bytes to use 12; the extra 4 in EncodeBulk's loop bound cover this.
  static V LoadGroups(const uint8_t* src) { return Load(src); }
  static V LoadChars(const uint8_t* src) { return Load(src); }
  // Units above 0xFF become 0x00 or 0xFF, neither of them a base64 character.
  static V LoadChars(const char16_t* src) { return _mm_packus_epi16(Load(src), Load(src + 8)); }
  static V Compact(V v) { return v; }

  static V And(V a, V b) { return _mm_and_si128(a, b); }
  // Inverts the first operand, not the second: the result is ~a & b.
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
  static V SubsU8(V a, V b) { return _mm_subs_epu8(a, b); }
  static V CmpGt8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
  static V CmpEq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  // An index byte with its top bit set yields zero, which Pack uses to clear the last four bytes.
  static V Shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
  static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  // Takes a as unsigned and b as signed bytes, so the operands cannot be exchanged.
  static V MaddUbs(V a, V b) { return _mm_maddubs_epi16(a, b); }
  static V Madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  // Shifts whole 32-bit words, so bits cross between bytes and the caller must mask them off.
  static V ShiftRight4(V a) { return _mm_srli_epi32(a, 4); }
  static bool AnyZero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) != 0; }
};

}  // namespace
}  // namespace base64
}  // namespace kesh

#include "buffer/base64_vector.h"

namespace kesh {
namespace base64 {

// A const at namespace scope is private to its file by default; extern lets base64.cc link to it.
extern const Codec kSsse3Codec = {"ssse3", Supported, VectorCodec<Ssse3>::EncodeBulk,
                                  VectorCodec<Ssse3>::DecodeBulk<uint8_t>,
                                  VectorCodec<Ssse3>::DecodeBulk<char16_t>};

}  // namespace base64
}  // namespace kesh

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
