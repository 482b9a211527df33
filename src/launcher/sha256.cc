/*
 * Computes SHA-256 in two stages. Where the processor has the needed instructions, Sha256 runs
 * CompressWithSha over the whole 64-byte blocks directly on nettle's state, then lets nettle hash
 * the tail and add the padding; otherwise nettle does everything. The instruction check runs once
 * per process and its answer is kept.
 */
#include "launcher/sha256.h"

#include <cpuid.h>
#include <immintrin.h>
#include <nettle/sha2.h>

namespace kesh {

namespace {

// Aligned to 16 bytes because _mm_load_si128 faults on an unaligned address.
alignas(16) const uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool HasShaInstructions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
  // Leaf 7 may be read only when the processor reports it; SSSE3 and SSE4.1 are required too,
  // since the shuffles and blends use them.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_SHA) != 0;
}

// Runs the compression function over `blocks` blocks of 64 bytes; `state` holds A..H.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithSha(uint32_t state[8],
                                                                  const uint8_t* data,
                                                                  size_t blocks) {
  // Reverses the bytes in each 32-bit word: SHA-256 reads its input big-endian.
  const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
  __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
  // The SHA instructions want the state as ABEF and CDGH, highest word first, not as A..D and
  // E..H.
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
  for (; blocks > 0; blocks--, data += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    for (int g = 0; g < 16; g++) {
      __m128i& now = w[g % 4];
      if (g < 4)
        now = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), order);
      __m128i k = _mm_add_epi32(now, _mm_load_si128(reinterpret_cast<const __m128i*>(kRounds + 4 * g)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
      if (g >= 3 && g <= 14) {
        __m128i& next = w[(g + 1) % 4];
        // The words of group g+1 need groups g-3 to g. The alignr takes one word of `now` and
        // three of group g-1, so this must precede the msg1 step below, which overwrites group
        // g-1.
        next = _mm_add_epi32(next, _mm_alignr_epi8(now, w[(g + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, now);
      }
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(k, 0x0e));
      if (g >= 1 && g <= 12) w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], now);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

void Sha256(const uint8_t* data, size_t size, uint8_t digest[32]) {
  static const bool sha_instructions = HasShaInstructions();
  struct sha256_ctx hash;
  sha256_init(&hash);
  if (sha_instructions) {
    // The whole blocks here; the library takes the rest and the padding.
    size_t blocks = size / SHA256_BLOCK_SIZE;
    CompressWithSha(hash.state, data, blocks);
    // nettle derives the message length from this block count. For 150 bytes, 2 blocks are done
    // here, 128 bytes are skipped and the last 22 go to sha256_update.
    hash.count = blocks;
    data += blocks * SHA256_BLOCK_SIZE;
    size -= blocks * SHA256_BLOCK_SIZE;
  }
  sha256_update(&hash, size, data);
  sha256_digest(&hash, SHA256_DIGEST_SIZE, digest);
}

}  // namespace kesh
