// The vector codec on 32-byte registers, for processors with AVX2.
#include <immintrin.h>

#include <cstring>

#include "buffer/base64.h"

namespace kesh {
namespace base64 {
namespace {

bool Supported() { return __builtin_cpu_supports("avx2"); }

}  // namespace
}  // namespace base64
}  // namespace kesh

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace kesh {
namespace base64 {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr size_t kWidth = 32;

  // Written as a vector of constants so that the compiler folds it rather than broadcasting.
  static V FromLane(__m128i x) { return V{x[0], x[1], x[0], x[1]}; }
  static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  // The first 24 bytes.
  static void StoreDecoded(char* p, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
  }
  // Bytes 0-11 into the low lane and 12-23 into the high one, from two 16-byte loads.
  static V LoadGroups(const uint8_t* src) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  }
  static V LoadChars(const uint8_t* src) { return Load(src); }
  // Units above 0xFF become 0x00 or 0xFF, neither of them a base64 character. The pack works
  // lane by lane, so the quarters are put back in order.
  static V LoadChars(const char16_t* src) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(Load(src), Load(src + 16)), 0xD8);
  }
  // The twelve bytes of each lane together.
  static V Compact(V v) {
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  }

  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
  static V SubsU8(V a, V b) { return _mm256_subs_epu8(a, b); }
  static V CmpGt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
  static V CmpEq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V Shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
  static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V MaddUbs(V a, V b) { return _mm256_maddubs_epi16(a, b); }
  static V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V ShiftRight4(V a) { return _mm256_srli_epi32(a, 4); }
  static bool AnyZero(V a) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, _mm256_setzero_si256())) != 0;
  }
};

}  // namespace
}  // namespace base64
}  // namespace kesh

#include "buffer/base64_vector.h"

namespace kesh {
namespace base64 {

extern const Codec kAvx2Codec = {"avx2", Supported, VectorCodec<Avx2>::EncodeBulk,
                                  VectorCodec<Avx2>::DecodeBulk<uint8_t>,
                                  VectorCodec<Avx2>::DecodeBulk<char16_t>};

}  // namespace base64
}  // namespace kesh

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
