/*
 * Converts bytes to base64 text and back by letting a codec's bulk routine take the long regular
 * runs and finishing in common scalar code. Encode and Decode continue from the count the routine
 * reports, so it may stop early, even at zero, without changing the result. The portable codec and
 * the scalar code share lookup tables built on first use. The default codec is picked once, as the
 * last supported entry of the codec list, so the order of that list is a ranking.
 */
#include "buffer/base64.h"

#include <cstring>

namespace kesh {
namespace base64 {

#if defined(__i386__) || defined(__x86_64__)
// Defined beside their vector kernels.
extern const Codec kSsse3Codec;
extern const Codec kAvx2Codec;
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has bit 7 set, which no 6-bit value has, so OR-ing several lookups and testing 0x80 finds a bad
// character among them.
constexpr uint8_t kInvalid = 0xFF;
// The bit just above the 24 that a group fills, so it survives OR-ing the four placed values.
constexpr uint32_t kBadGroup = 1u << 24;

struct Tables {
  uint16_t pairs[4096];  // 12 bits -> two characters, in memory order
  uint8_t values[256];   // character -> 6-bit value or kInvalid
  // Character -> its value in place k of a group of four (bits 18 - 6k up), kBadGroup when it
  // is not in the alphabet.
  uint32_t placed[4][256];

  Tables() {
    for (int i = 0; i < 4096; i++) {
      char pair[2] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
      memcpy(&pairs[i], pair, 2);
    }
    memset(values, kInvalid, sizeof values);
    for (int i = 0; i < 64; i++) values[static_cast<uint8_t>(kAlphabet[i])] = i;
    values['-'] = 62;  // the URL-safe alphabet
    values['_'] = 63;
    for (int k = 0; k < 4; k++) {
      for (int c = 0; c < 256; c++)
        placed[k][c] = values[c] == kInvalid ? kBadGroup : uint32_t(values[c]) << (18 - 6 * k);
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

template <typename CharT>
inline uint8_t Lookup(const uint8_t* table, CharT c) {
  return c < 256 ? table[c] : kInvalid;
}

// Six bytes (four 12-bit halves) per step, read as one big-endian word.
size_t PortableEncodeBulk(const uint8_t* src, size_t n, char* dst) {
  const uint16_t* pairs = tables().pairs;
  size_t i = 0;
  // Each step loads eight bytes but uses six, hence the bound of 8; up to seven bytes are left for
  // Encode. With n = 12 one step runs and 6 is returned.
  for (; i + 8 <= n; i += 6, dst += 8) {
    uint64_t w;
    memcpy(&w, src + i, 8);
    w = __builtin_bswap64(w);
    uint64_t out = uint64_t(pairs[w >> 52]) | uint64_t(pairs[w >> 40 & 0xFFF]) << 16 |
                   uint64_t(pairs[w >> 28 & 0xFFF]) << 32 | uint64_t(pairs[w >> 16 & 0xFFF]) << 48;
    memcpy(dst, &out, 8);
  }
  return i;
}

// Two groups of four characters at a time, made as one word of which only the six bytes that
// count are stored.
Progress PortableDecodeBulk(const uint8_t* src, size_t srclen, char* dst, size_t dstlen) {
  const uint32_t(*placed)[256] = tables().placed;
  size_t i = 0, o = 0;
  while (i + 8 <= srclen && o + 6 <= dstlen) {
    uint32_t a = placed[0][src[i]] | placed[1][src[i + 1]] | placed[2][src[i + 2]] |
                 placed[3][src[i + 3]];
    uint32_t b = placed[0][src[i + 4]] | placed[1][src[i + 5]] | placed[2][src[i + 6]] |
                 placed[3][src[i + 7]];
    // Leaves before storing or advancing, so the caller resumes exactly at the first of these two
    // groups.
    if ((a | b) & kBadGroup) break;
    // The 48 decoded bits go to the top of the word, so that after the swap they are its first six
    // bytes in memory.
    uint64_t v = __builtin_bswap64(uint64_t(a) << 40 | uint64_t(b) << 16);
    memcpy(dst + o, &v, 6);
    i += 8;
    o += 6;
  }
  return {i, o};
}

// Two-byte text is rare enough to take the group-by-group path.
Progress NoBulk(const char16_t*, size_t, char*, size_t) { return {0, 0}; }

bool Always() { return true; }

const Codec kPortableCodec = {"portable", Always, PortableEncodeBulk, PortableDecodeBulk, NoBulk};

inline Progress DecodeBulk(const Codec& codec, const uint8_t* src, size_t srclen, char* dst,
                           size_t dstlen) {
  return codec.decode_bulk(src, srclen, dst, dstlen);
}

inline Progress DecodeBulk(const Codec& codec, const char16_t* src, size_t srclen, char* dst,
                           size_t dstlen) {
  return codec.decode_bulk_two_byte(src, srclen, dst, dstlen);
}

// Alternates three speeds: the codec's bulk run, single clean groups, then one group gathered
// across skipped characters, after which the bulk run is tried again. For "TW", a newline and
// "Fu", only the last step succeeds, giving "Man".
template <typename CharT>
size_t DecodeWith(const Codec& codec, char* dst, size_t dstlen, const CharT* src, size_t srclen) {
  const uint8_t* values = tables().values;
  size_t i = 0, o = 0;
  for (;;) {
    Progress bulk = DecodeBulk(codec, src + i, srclen - i, dst + o, dstlen - o);
    i += bulk.read;
    o += bulk.written;
    // Whole groups of four valid characters.
    while (i + 4 <= srclen && o + 3 <= dstlen) {
      uint32_t a = Lookup(values, src[i]), b = Lookup(values, src[i + 1]);
      uint32_t c = Lookup(values, src[i + 2]), d = Lookup(values, src[i + 3]);
      if ((a | b | c | d) & 0x80) break;
      uint32_t v = a << 18 | b << 12 | c << 6 | d;
      dst[o] = static_cast<char>(v >> 16);
      dst[o + 1] = static_cast<char>(v >> 8);
      dst[o + 2] = static_cast<char>(v);
      i += 4;
      o += 3;
    }
    // One group the slow way, skipping other characters.
    uint32_t v = 0;
    int have = 0;
    while (have < 4 && i < srclen) {
      uint8_t x = Lookup(values, src[i++]);
      if (x == kInvalid) continue;
      v = v << 6 | x;
      have++;
    }
    if (have < 4) {
      // One leftover value is only 6 bits, too few for a byte.
      if (have < 2) return o;
      v <<= 6 * (4 - have);  // 2 values: 1 byte, 3 values: 2 bytes
    }
    int bytes = have == 4 ? 3 : have - 1;
    // Also fills a destination with room for only one or two more bytes, cutting the group short.
    for (int k = 0; k < bytes && o < dstlen; k++) dst[o++] = static_cast<char>(v >> (16 - 8 * k));
    if (have < 4 || o >= dstlen) return o;
  }
}

const Codec& Choose() {
  const auto& all = Codecs();
  // Tests entries from the last down to index 1; entry 0 is the fallback and is not asked.
  for (size_t k = all.size(); k-- > 1;) {
    if (all[k]->supported()) return *all[k];
  }
  return *all[0];
}

}  // namespace

const std::vector<const Codec*>& Codecs() {
#if defined(__i386__) || defined(__x86_64__)
  static const std::vector<const Codec*> all = {&kPortableCodec, &kSsse3Codec, &kAvx2Codec};
#else
  static const std::vector<const Codec*> all = {&kPortableCodec};
#endif
  return all;
}

const Codec& BestCodec() {
  static const Codec& best = Choose();
  return best;
}

size_t DecodedSize(size_t chars) {
  if (chars <= 1) return 0;
  // Dividing first keeps the product from overflowing. Seven characters give 3 + 2 = 5 bytes.
  size_t size = chars / 4 * 3;
  switch (chars % 4) {
    case 1:
    case 2:
      return size + 1;
    case 3:
      return size + 2;
  }
  return size;
}

void Encode(const uint8_t* src, size_t n, char* dst, const Codec& codec) {
  const uint16_t* pairs = tables().pairs;
  size_t i = codec.encode_bulk(src, n, dst);
  // The bulk count must be a multiple of three: 6 bytes consumed means 8 characters written.
  dst += i / 3 * 4;
  for (; i + 3 <= n; i += 3, dst += 4) {
    uint32_t v = uint32_t(src[i]) << 16 | uint32_t(src[i + 1]) << 8 | src[i + 2];
    memcpy(dst, &pairs[v >> 12], 2);
    memcpy(dst + 2, &pairs[v & 0xFFF], 2);
  }
  if (i < n) {
    // One or two bytes remain, with zero bits standing in for the absent ones: "Ma" is 0x4D6100
    // and becomes "TWE=".
    uint32_t v = uint32_t(src[i]) << 16 | (i + 1 < n ? uint32_t(src[i + 1]) << 8 : 0);
    dst[0] = kAlphabet[v >> 18];
    dst[1] = kAlphabet[v >> 12 & 63];
    dst[2] = i + 1 < n ? kAlphabet[v >> 6 & 63] : '=';
    dst[3] = '=';
  }
}

size_t Decode(char* dst, size_t dstlen, const uint8_t* src, size_t srclen, const Codec& codec) {
  return DecodeWith(codec, dst, dstlen, src, srclen);
}

size_t Decode(char* dst, size_t dstlen, const char16_t* src, size_t srclen, const Codec& codec) {
  return DecodeWith(codec, dst, dstlen, src, srclen);
}

}  // namespace base64
}  // namespace kesh
