/*
 * Converts bytes to script strings and script strings to bytes, picking the cheapest route for
 * each encoding and storage width. Encode sends bytes through an encoder into a malloc'd or stack
 * block, which MakeOneByte or MakeTwoByte turns into an engine string. Write goes the other way:
 * it tries copies and engine calls that avoid flattening a long string, then falls back to a flat
 * string read through FlatChars. Size and StorageSize tell a caller how large a buffer Write
 * needs. Raw character pointers are used only while a no-GC guard is in scope, since a collection
 * could move or free the characters.
 */
#include "buffer/string_bytes.h"

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/ErrorReport.h>
#include <js/GCAPI.h>
#include <js/String.h>
#include <mozilla/Span.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "buffer/base64.h"
#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "buffer/smalloc.h"
#include "core/util.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "UCS2 conversion assumes a little-endian machine"
#endif

namespace kesh {

namespace {

using JS::Latin1Char;

// Results at least this long are kept outside the collected heap (two-byte results as
// external strings; one-byte results are handed over in their malloc'd block).
constexpr size_t kExternalStringMinLength = 1031913;
// Results up to this long are copied into the string, which the engine then stores inline.
constexpr size_t kInlineLength = 128;

// --- tables ---------------------------------------------------------------------------

constexpr char kHexDigits[] = "0123456789abcdef";
// Valid digit values stay below 16, so the high four bits of a table entry alone tell an invalid
// character from a digit.
constexpr uint8_t kInvalid = 0xFF;

// Built once and read-only afterwards. Storing both digits of a byte as one 16-bit entry lets
// HexEncode emit them with a single copy: byte 0x3F has the entry holding '3' then 'f'. The copy
// through `pair` keeps that order in memory.
struct Tables {
  uint16_t hex_pairs[256];      // byte -> its two hex digits, in memory order
  uint8_t hex_values[256];      // character -> 4-bit value or kInvalid

  Tables() {
    for (int i = 0; i < 256; i++) {
      char pair[2] = {kHexDigits[i >> 4], kHexDigits[i & 15]};
      memcpy(&hex_pairs[i], pair, 2);
    }
    memset(hex_values, kInvalid, sizeof hex_values);
    for (int i = 0; i < 10; i++) hex_values['0' + i] = i;
    for (int i = 0; i < 6; i++) hex_values['a' + i] = hex_values['A' + i] = 10 + i;
  }
};

// The static local is built on the first call, and the language makes that construction
// thread-safe, so no start-up order has to be kept.
const Tables& tables() {
  static const Tables t;
  return t;
}

// Two-byte text can hold characters beyond the 256 entries, so the range is tested before
// indexing; U+0130 gives kInvalid instead of being cut down to 0x30, the digit '0'.
template <typename CharT>
inline uint8_t Lookup(const uint8_t* table, CharT c) {
  return c < 256 ? table[c] : kInvalid;
}

// --- scanning -------------------------------------------------------------------------

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Sixteen bytes as one value: the compiler uses vector registers where the machine has them.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// The length of the prefix of 7-bit bytes.
size_t AsciiPrefix(const uint8_t* p, size_t n) {
  // The three loops share `i`: a coarse loop stops at the start of the block with a high bit and
  // the finer ones resume there. With 100 bytes and the first high one at 77, the 64-byte loop
  // reaches 64, the 8-byte loop stops at 72 and the last loop returns 77. The memcpy calls allow
  // `p` to have any alignment.
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    Bytes16 v[4];
    memcpy(v, p + i, 64);
    Bytes16 high = (v[0] | v[1] | v[2] | v[3]) & 0x80;
    uint64_t w[2];
    memcpy(w, &high, 16);
    if (w[0] | w[1]) break;
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    if (w & kHighBits) break;
  }
  while (i < n && p[i] < 0x80) i++;
  return i;
}

// The UTF-8 length of one-byte characters: one more byte for each character above 0x7F.
size_t Latin1Utf8Length(const Latin1Char* p, size_t n) {
  // At most eight ones are added per word, so the sum cannot overflow the top byte. Eight
  // characters with a single 0xE9 among them add 1 to `extra`, giving a length of 9.
  size_t extra = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    // Each byte becomes 0 or 1; the multiplication adds them up in the top byte.
    extra += ((w & kHighBits) >> 7) * 0x0101010101010101ull >> 56;
  }
  for (; i < n; i++) extra += p[i] >> 7;
  return n + extra;
}

// --- encoders (bytes -> characters) ---------------------------------------------------

void HexEncode(const uint8_t* src, size_t n, char* dst) {
  const uint16_t* pairs = tables().hex_pairs;
  for (size_t i = 0; i < n; i++) memcpy(dst + 2 * i, &pairs[src[i]], 2);
}

// Clears the top bit instead of rejecting the byte, so 0xC1 becomes 'A' (0x41).
void AsciiMask(const uint8_t* src, size_t n, char* dst) {
  for (size_t i = 0; i < n; i++) dst[i] = static_cast<char>(src[i] & 0x7F);
}

// UTF-8 to UTF-16 with one U+FFFD for each maximal invalid subsequence. `dst` has room for
// `n` units. Returns the units written; *wide tells whether any is above 0xFF.
size_t Utf8Decode(const uint8_t* src, size_t n, char16_t* dst, bool* wide) {
  // No sequence yields more units than it has bytes (the four-byte form yields two), which is why
  // `n` units of room are enough. `max` tracks the largest unit seen; ASCII runs need not update
  // it because they cannot affect the test against 0xFF.
  size_t i = 0, o = 0;
  char16_t max = 0;
  while (i < n) {
    uint8_t b = src[i];
    if (b < 0x80) {
      size_t run = AsciiPrefix(src + i, n - i);
      for (size_t k = 0; k < run; k++) dst[o + k] = src[i + k];
      i += run;
      o += run;
      continue;
    }
    // `lower` and `upper` bound the next continuation byte. The lead bytes below narrow them for
    // the first one only: E0 and F0 raise the floor to refuse overlong forms, ED lowers the
    // ceiling to refuse surrogates, and F4 lowers it to refuse values above U+10FFFF.
    uint32_t need, cp, lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      // A stray continuation byte, C0, C1 or anything from F5 up can never start a character, so
      // it is replaced alone and decoding resumes at the next byte.
      dst[o++] = 0xFFFD;
      max = 0xFFFD;
      i++;
      continue;
    }
    size_t j = i + 1;
    uint32_t seen = 0;
    for (; seen < need && j < n; seen++, j++) {
      uint8_t c = src[j];
      if (c < lower || c > upper) break;
      cp = cp << 6 | (c & 0x3F);
      // The narrowed range applied to the first continuation byte; later ones take the full 80 to
      // BF.
      lower = 0x80, upper = 0xBF;
    }
    // The byte that broke the sequence is not consumed. For E2 82 41 the first two bytes become
    // one U+FFFD and 41 is then decoded as 'A'. A sequence cut off by the end of input is replaced
    // once in the same way.
    i = j;
    if (seen < need) {
      dst[o++] = 0xFFFD;
      max = 0xFFFD;
    } else if (cp >= 0x10000) {
      // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, which splits into D83D and DE00.
      // Setting `max` to 0xFFFF merely marks the result as wide.
      cp -= 0x10000;
      dst[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      dst[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      max = 0xFFFF;
    } else {
      dst[o++] = static_cast<char16_t>(cp);
      if (cp > max) max = static_cast<char16_t>(cp);
    }
  }
  *wide = max > 0xFF;
  return o;
}

// --- decoders (characters -> bytes) ---------------------------------------------------

// Pairs of hex digits to bytes, up to the first pair with another character.
template <typename CharT>
size_t HexDecode(char* dst, size_t dstlen, const CharT* src, size_t srclen) {
  const uint8_t* values = tables().hex_values;
  // Halving drops an unpaired last digit, and the destination size caps the count, so the loop
  // needs no further bounds checks.
  size_t n = srclen / 2 < dstlen ? srclen / 2 : dstlen;
  size_t i = 0;
  for (; i < n; i++) {
    uint8_t a = Lookup(values, src[2 * i]), b = Lookup(values, src[2 * i + 1]);
    // One test covers both digits: for "4g" the values are 0x04 and 0xFF, whose union has high
    // bits set, so decoding ends there and the bytes already written count.
    if ((a | b) & 0xF0) break;
    dst[i] = static_cast<char>(a << 4 | b);
  }
  return i;
}

// Low bytes of the characters.
template <typename CharT>
void Narrow(char* dst, const CharT* src, size_t n) {
  // One-byte text is already in the wanted form and is copied whole. Two-byte units lose their
  // high byte, so U+20AC is written as 0xAC.
  if (sizeof(CharT) == 1) {
    memcpy(dst, src, n);
  } else {
    for (size_t i = 0; i < n; i++) dst[i] = static_cast<char>(src[i]);
  }
}

// Little-endian 16-bit units.
template <typename CharT>
void Widen(char* dst, const CharT* src, size_t n) {
  // Stored two-byte units already have the output layout on a little-endian machine, which the
  // check at the top of the file guarantees. One-byte characters get a zero high byte.
  if (sizeof(CharT) == 2) {
    memcpy(dst, src, 2 * n);
  } else {
    for (size_t i = 0; i < n; i++) {
      dst[2 * i] = static_cast<char>(src[i]);
      dst[2 * i + 1] = 0;
    }
  }
}

// UTF-8 that keeps lone surrogates as their three-byte forms. Whole characters only.
size_t Utf8EncodeKeepingSurrogates(char* dst, size_t cap, const char16_t* src, size_t n,
                                   size_t* read) {
  size_t i = 0, o = 0;
  while (i < n) {
    uint32_t c = src[i];
    size_t units = 1;
    // Only a high surrogate directly followed by a low one is combined: D83D DE00 gives 0x1F600
    // and four bytes. Any other surrogate keeps its own value and takes the three-byte branch, so
    // a lone D800 becomes ED A0 80.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      units = 2;
    }
    size_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Checked before anything is written, so a character that does not fit leaves neither partial
    // bytes nor a count in `*read`.
    if (o + need > cap) break;
    switch (need) {
      case 1:
        dst[o] = static_cast<char>(c);
        break;
      case 2:
        dst[o] = static_cast<char>(0xC0 | c >> 6);
        dst[o + 1] = static_cast<char>(0x80 | (c & 0x3F));
        break;
      case 3:
        dst[o] = static_cast<char>(0xE0 | c >> 12);
        dst[o + 1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        dst[o + 2] = static_cast<char>(0x80 | (c & 0x3F));
        break;
      default:
        dst[o] = static_cast<char>(0xF0 | c >> 18);
        dst[o + 1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        dst[o + 2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        dst[o + 3] = static_cast<char>(0x80 | (c & 0x3F));
    }
    o += need;
    i += units;
  }
  *read = i;
  return o;
}

// --- strings --------------------------------------------------------------------------

// Two-byte characters in a malloc'd block that the string owns.
struct OwnedTwoByte : JSExternalStringCallbacks {
  void finalize(char16_t* chars) const override { free(chars); }
  size_t sizeOfBuffer(const char16_t* chars, mozilla::MallocSizeOf malloc_size_of) const override {
    return malloc_size_of(chars);
  }
};
const OwnedTwoByte kOwnedTwoByte;

// Allocates one element more than asked, for the terminator the callers store at index `n`. On
// null the exception is already pending, so callers just return false.
template <typename T>
T* AllocChars(JSContext* cx, size_t n) {
  T* chars = static_cast<T*>(smalloc::AllocateBlock((n + 1) * sizeof(T)));
  if (!chars) ThrowRangeError(cx, "Out Of Memory");
  return chars;
}

// A one-byte string of `length` characters produced by `fill(char*)`.
template <typename Fill>
bool MakeOneByte(JSContext* cx, size_t length, JS::MutableHandleValue out, Fill fill) {
  // `fill` has to write exactly `length` characters, as neither block is cleared first. In the
  // long case the unique pointer passes ownership to the engine call, so no path after it frees
  // the block.
  JSString* str;
  if (length <= kInlineLength) {
    char scratch[kInlineLength];
    fill(scratch);
    str = JS_NewStringCopyN(cx, scratch, length);
  } else {
    Latin1Char* chars = AllocChars<Latin1Char>(cx, length);
    if (!chars) return false;
    fill(reinterpret_cast<char*>(chars));
    chars[length] = 0;
    str = JS_NewLatin1String(cx, JS::UniqueLatin1Chars(chars), length);
  }
  if (!str) return false;
  out.setString(str);
  return true;
}

// A string taking `chars` (room for `capacity` units, `length` used). `wide`: some unit is
// above 0xFF, or the caller does not want one-byte storage looked for.
bool MakeTwoByte(JSContext* cx, char16_t* chars, size_t length, size_t capacity, bool wide,
                 JS::MutableHandleValue out) {
  // UTF-8 often decodes to fewer units than bytes: "€" takes 3 bytes, so it starts with room for 4
  // units and needs 2 with its terminator. If shrinking fails, the old block is still valid and is
  // used as it is.
  if (length + 1 < capacity) {
    void* smaller = realloc(chars, (length + 1) * sizeof(char16_t));
    if (smaller) chars = static_cast<char16_t*>(smaller);
  }
  chars[length] = 0;
  JSString* str;
  // JS_NewExternalString takes a bare pointer and leaves it with the caller on failure, hence the
  // explicit free. The other two calls receive a unique pointer, which covers failure too. Text
  // that is not wide goes to JS_NewUCString, which can store it as one-byte characters.
  if (wide && length >= kExternalStringMinLength) {
    str = JS_NewExternalString(cx, chars, length, &kOwnedTwoByte);
    if (!str) free(chars);
  } else if (wide) {
    str = JS_NewUCStringDontDeflate(cx, JS::UniqueTwoByteChars(chars), length);
  } else {
    str = JS_NewUCString(cx, JS::UniqueTwoByteChars(chars), length);
  }
  if (!str) return false;
  out.setString(str);
  return true;
}

// Pure ASCII skips the decoder and the two-byte block altogether. Otherwise one unit per input
// byte is reserved, the worst case of Utf8Decode, and the count it returns lets MakeTwoByte trim
// the block.
bool EncodeUtf8(JSContext* cx, const uint8_t* src, size_t n, JS::MutableHandleValue out) {
  if (AsciiPrefix(src, n) == n)
    return MakeOneByte(cx, n, out, [&](char* dst) { memcpy(dst, src, n); });
  char16_t* chars = AllocChars<char16_t>(cx, n);
  if (!chars) return false;
  bool wide = false;
  size_t length = Utf8Decode(src, n, chars, &wide);
  return MakeTwoByte(cx, chars, length, n + 1, wide, out);
}

// An odd last byte is dropped: 5 bytes give 2 units. Copying with memcpy lets `src` start at an
// odd address.
bool EncodeUcs2(JSContext* cx, const char* src, size_t n, JS::MutableHandleValue out) {
  size_t units = n / 2;
  char16_t* chars = AllocChars<char16_t>(cx, units);
  if (!chars) return false;
  memcpy(chars, src, 2 * units);
  // Long results skip the scan for one-byte storage and stay external.
  return MakeTwoByte(cx, chars, units, units + 1, units >= kExternalStringMinLength, out);
}

// The characters of a flat string, for reading without collection in between.
class FlatChars {
 public:
  // The guard is not stored, so the caller must keep it in scope for as long as the pointers are
  // used. Exactly one of the two pointers is set, according to `latin1_`; the other stays null.
  FlatChars(JSLinearString* str, const JS::AutoRequireNoGC& nogc)
      : length_(JS::GetLinearStringLength(str)), latin1_(JS::LinearStringHasLatin1Chars(str)) {
    if (latin1_)
      latin1_chars_ = JS::GetLatin1LinearStringChars(nogc, str);
    else
      two_byte_chars_ = JS::GetTwoByteLinearStringChars(nogc, str);
  }
  size_t length() const { return length_; }
  bool latin1() const { return latin1_; }
  const Latin1Char* latin1_chars() const { return latin1_chars_; }
  const char16_t* two_byte_chars() const { return two_byte_chars_; }

  // Calls fn(chars, length) with the characters in their stored width.
  template <typename Fn>
  auto Visit(Fn fn) const {
    // `fn` is instantiated for both widths whichever is stored, so it must accept either pointer
    // type and return compatible types for them.
    return latin1_ ? fn(latin1_chars_, length_) : fn(two_byte_chars_, length_);
  }

 private:
  size_t length_;
  bool latin1_;
  const Latin1Char* latin1_chars_ = nullptr;
  const char16_t* two_byte_chars_ = nullptr;
};

// Counts at most two '=' at the very end: 2 for "QQ==", 1 for "QUI=" or a lone "=".
template <typename CharT>
size_t TrailingPadding(const CharT* chars, size_t n) {
  if (n > 0 && chars[n - 1] == '=') return n > 1 && chars[n - 2] == '=' ? 2 : 1;
  return 0;
}

// Strings up to this length are flattened to be written: copying a short string costs less
// than walking its pieces.
constexpr size_t kShortText = 4096;

// Null stands both for a value that is not a string and for a failed flattening; callers count
// either as zero bytes.
JSLinearString* Flatten(JSContext* cx, JS::HandleValue value) {
  return value.isString() ? JS_EnsureLinearString(cx, value.toString()) : nullptr;
}

}  // namespace

encoding ParseEncoding(JSContext* cx, JS::HandleValue value, encoding default_encoding) {
  if (!value.isString()) return default_encoding;
  JSString* str = value.toString();
  size_t length = JS_GetStringLength(str);
  // Room for the longest accepted name, "utf-16le", and its terminator. Longer names are turned
  // away before the copy.
  char name[9];
  if (length == 0 || length >= sizeof name) return default_encoding;
  for (size_t i = 0; i < length; i++) {
    char16_t c;
    if (!JS_GetStringCharAt(cx, str, i, &c)) {
      // A name that cannot be read counts as unknown, so the exception is cleared rather than left
      // pending for a caller that sees only a normal result.
      JS_ClearPendingException(cx);
      return default_encoding;
    }
    if (c >= 0x80) return default_encoding;
    name[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  name[length] = '\0';
  static const struct {
    const char* name;
    encoding enc;
  } kNames[] = {{"utf8", UTF8},    {"utf-8", UTF8},   {"ascii", ASCII},    {"base64", BASE64},
                {"ucs2", UCS2},    {"ucs-2", UCS2},   {"utf16le", UCS2},   {"utf-16le", UCS2},
                {"binary", BINARY}, {"latin1", BINARY}, {"buffer", BUFFER}, {"hex", HEX}};
  // Names in the table return here. The two retired names below still map to BINARY, with a
  // warning on each use unless the option silences it.
  for (const auto& entry : kNames)
    if (strcmp(name, entry.name) == 0) return entry.enc;
  const char* warning = nullptr;
  if (strcmp(name, "raw") == 0)
    warning = "'raw' (array of integers) has been removed. Use 'binary'.\n";
  else if (strcmp(name, "raws") == 0)
    warning = "'raws' encoding has been renamed to 'binary'. Please update your code.\n";
  else
    return default_encoding;
  if (!runtime().options.no_deprecation) fputs(warning, stderr);
  return BINARY;
}

size_t StringBytes::Size(JSContext* cx, JS::HandleValue value, encoding enc) {
  if (value.isObject() && Buffer::HasInstance(&value.toObject())) return Buffer::Length(value);
  JSLinearString* str = Flatten(cx, value);
  if (!str) return 0;
  size_t length = JS::GetLinearStringLength(str);
  switch (enc) {
    case UTF8:
      if (JS::LinearStringHasLatin1Chars(str)) {
        JS::AutoCheckCannotGC nogc;
        return Latin1Utf8Length(JS::GetLatin1LinearStringChars(nogc, str), length);
      }
      // A lone surrogate takes three bytes both as U+FFFD and in its kept form, so the size does
      // not depend on which way Write treats it.
      return JS::GetDeflatedUTF8StringLength(str);
    case UCS2:
      return 2 * length;
    case HEX:
      return length / 2;
    case BASE64: {
      JS::AutoCheckCannotGC nogc;
      FlatChars chars(str, nogc);
      // Padding carries no data, so it is removed before the size is computed: "QQ==" is measured
      // as 2 characters.
      size_t c = length - chars.Visit([](auto p, size_t n) { return TrailingPadding(p, n); });
      return base64::DecodedSize(c);
    }
    default:
      return length;
  }
}

size_t StringBytes::StorageSize(JSContext* cx, JS::HandleValue value, encoding enc) {
  if (value.isObject() && Buffer::HasInstance(&value.toObject())) return Buffer::Length(value);
  if (!value.isString()) return 0;
  size_t length = JS_GetStringLength(value.toString());
  switch (enc) {
    case UTF8:
      // One unit needs at most three bytes. A surrogate pair needs four, within the six allowed
      // for its two units.
      return 3 * length;
    case UCS2:
      return 2 * length;
    case BASE64:
      return base64::DecodedSize(length);
    case HEX:
      // Odd-length text fails the check here, whereas Size rounds it down, so HEX text should pass
      // IsValidString before this call.
      CHECK(length % 2 == 0);
      return length / 2;
    default:
      return length;
  }
}

size_t StringBytes::Write(JSContext* cx, char* buf, size_t buflen, JS::HandleValue value,
                          encoding enc, int* chars_written) {
  size_t read = 0, written = 0;
  if (chars_written) *chars_written = 0;
  if (buflen == 0) return 0;
  if (value.isObject() && Buffer::HasInstance(&value.toObject())) {
    written = Buffer::Length(value) < buflen ? Buffer::Length(value) : buflen;
    // The source Buffer may share memory with `buf`, so the copy has to tolerate overlap.
    if (written) memmove(buf, Buffer::Data(value), written);
    if (chars_written) *chars_written = static_cast<int>(written);
    return written;
  }
  // Short ASCII text (the head and body of most HTTP messages) has the same bytes in UTF-8:
  // flattened and copied, it costs a fraction of what the engine's encoder takes.
  if (enc == UTF8 && value.isString() && JS::StringHasLatin1Chars(value.toString()) &&
      JS_GetStringLength(value.toString()) <= kShortText) {
    JSLinearString* str = Flatten(cx, value);
    if (!str) return 0;
    JS::AutoCheckCannotGC nogc;
    const Latin1Char* chars = JS::GetLatin1LinearStringChars(nogc, str);
    // Only the part that fits is scanned, so a later character above 0x7F does not prevent the
    // plain copy. If one lies within that part, the engine's encoder below takes over.
    size_t n = std::min(buflen, JS::GetLinearStringLength(str));
    if (AsciiPrefix(chars, n) == n) {
      memcpy(buf, chars, n);
      if (chars_written) *chars_written = static_cast<int>(n);
      return n;
    }
  }
  // The engine's encoder replaces lone surrogates (one-byte strings have none), and walks a
  // string made by concatenation without flattening it, which costs far more than encoding.
  if (enc == UTF8 && value.isString() &&
      (runtime().replace_invalid_utf8 || JS::StringHasLatin1Chars(value.toString()))) {
    auto result = JS_EncodeStringToUTF8BufferPartial(cx, value.toString(),
                                                     mozilla::Span<char>(buf, buflen));
    if (result.isSome()) {
      read = mozilla::Get<0>(*result);
      written = mozilla::Get<1>(*result);
      if (chars_written) *chars_written = static_cast<int>(read);
      return written;
    }
    // Out of memory for the walk: a flat string needs none.
  }
  if ((enc == BINARY || enc == ASCII) && value.isString() &&
      JS::StringHasLatin1Chars(value.toString())) {
    // ASCII text has the same bytes in UTF-8, which the engine writes without flattening.
    // Anything else takes the flat path below, which writes the buffer afresh.
    size_t want = std::min(buflen, JS_GetStringLength(value.toString()));
    auto result = JS_EncodeStringToUTF8BufferPartial(cx, value.toString(),
                                                     mozilla::Span<char>(buf, want));
    // A one-byte character above 0x7F needs two UTF-8 bytes, so both counts reach `want` only for
    // pure ASCII. For 'a' followed by 0xE9, `want` is 2 but just one character fits, and the flat
    // path rewrites the buffer.
    if (result.isSome() && mozilla::Get<0>(*result) == want && mozilla::Get<1>(*result) == want) {
      if (chars_written) *chars_written = static_cast<int>(want);
      return want;
    }
  }
  JSLinearString* str = Flatten(cx, value);
  if (!str) return 0;
  // Reached for these strings only after the earlier encoder call returned nothing; the same
  // condition there had already tried the unflattened string.
  if (enc == UTF8 && (runtime().replace_invalid_utf8 || JS::LinearStringHasLatin1Chars(str))) {
    auto result = JS_EncodeStringToUTF8BufferPartial(cx, JS_FORGET_STRING_LINEARNESS(str),
                                                     mozilla::Span<char>(buf, buflen));
    CHECK(result.isSome());  // a flat string needs no allocation
    read = mozilla::Get<0>(*result);
    written = mozilla::Get<1>(*result);
  } else {
    JS::AutoCheckCannotGC nogc;
    FlatChars chars(str, nogc);
    size_t length = chars.length();
    switch (enc) {
      case UTF8:
        // The branch above has taken every one-byte string in UTF8, so the two-byte pointer is set
        // here.
        written = Utf8EncodeKeepingSurrogates(buf, buflen, chars.two_byte_chars(), length, &read);
        break;
      case UCS2:
        // Halving the buffer size keeps units whole: 5 bytes of room take 2 units and leave the
        // last byte untouched.
        read = length < buflen / 2 ? length : buflen / 2;
        chars.Visit([&](auto p, size_t) { Widen(buf, p, read); return 0; });
        written = 2 * read;
        break;
      case BASE64:
        written = chars.Visit([&](auto p, size_t n) { return base64::Decode(buf, buflen, p, n); });
        read = written;
        break;
      case HEX:
        written = chars.Visit([&](auto p, size_t n) { return HexDecode(buf, buflen, p, n); });
        read = 2 * written;
        break;
      default:  // ASCII, BINARY, BUFFER
        written = length < buflen ? length : buflen;
        chars.Visit([&](auto p, size_t) { Narrow(buf, p, written); return 0; });
        read = written;
    }
  }
  if (chars_written) *chars_written = static_cast<int>(read);
  return written;
}

bool StringBytes::Encode(JSContext* cx, const char* buf, size_t buflen, encoding enc,
                         JS::MutableHandleValue out) {
  CHECK(buflen <= Buffer::kMaxLength);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buf);
  // Handled before the empty case so that zero bytes still give a Buffer rather than an empty
  // string.
  if (enc == BUFFER) {
    JSObject* obj = Buffer::Copy(cx, buf, buflen);
    if (!obj) return false;
    out.setObject(*obj);
    return true;
  }
  if (buflen == 0) {
    out.setString(JS_GetEmptyString(cx));
    return true;
  }
  switch (enc) {
    case UTF8:
      return EncodeUtf8(cx, bytes, buflen, out);
    case UCS2:
      return EncodeUcs2(cx, buf, buflen, out);
    case BASE64:
      return MakeOneByte(cx, base64::EncodedLength(buflen), out,
                         [&](char* dst) { base64::Encode(bytes, buflen, dst); });
    case HEX:
      return MakeOneByte(cx, 2 * buflen, out, [&](char* dst) { HexEncode(bytes, buflen, dst); });
    case ASCII:
      // Masking is needed only when some byte has its top bit set; otherwise the plain copy of
      // BINARY gives the same result.
      if (AsciiPrefix(bytes, buflen) != buflen)
        return MakeOneByte(cx, buflen, out, [&](char* dst) { AsciiMask(bytes, buflen, dst); });
      [[fallthrough]];
    default:  // BINARY
      return MakeOneByte(cx, buflen, out, [&](char* dst) { memcpy(dst, buf, buflen); });
  }
}

bool StringBytes::IsValidString(JSContext*, JS::HandleString str, encoding enc) {
  return enc != HEX || JS_GetStringLength(str) % 2 == 0;
}

// Never flattens: a string still in pieces gives false, as does a two-byte one, and then the
// caller has to convert with Write. The outputs are set only on success.
bool StringBytes::GetOneByteParts(JSContext*, JS::HandleValue value, encoding enc,
                                  const char** data, size_t* length) {
  if (enc != BINARY && enc != ASCII && enc != BUFFER && enc != UTF8) return false;
  if (!value.isString() || !JS_StringIsLinear(value.toString())) return false;
  JSLinearString* str = JS_ASSERT_STRING_IS_LINEAR(value.toString());
  if (!JS::LinearStringHasLatin1Chars(str)) return false;
  JS::AutoCheckCannotGC nogc;
  const Latin1Char* chars = JS::GetLatin1LinearStringChars(nogc, str);
  size_t count = JS::GetLinearStringLength(str);
  if (enc == UTF8 && AsciiPrefix(chars, count) != count) return false;
  *data = reinterpret_cast<const char*>(chars);
  *length = count;
  return true;
}

// Long wide strings made by MakeTwoByte are external and can be read here without a copy. The
// count is in bytes for a Buffer but in 16-bit units for a string, so the caller must look at the
// type of `value` before using it.
bool StringBytes::GetExternalParts(JSContext*, JS::HandleValue value, const char** data,
                                   size_t* length) {
  if (value.isObject() && Buffer::HasInstance(&value.toObject())) {
    *data = Buffer::Data(value);
    *length = Buffer::Length(value);
    return true;
  }
  const JSExternalStringCallbacks* callbacks = nullptr;
  const char16_t* chars = nullptr;
  if (!value.isString() || !JS::IsExternalString(value.toString(), &callbacks, &chars)) return false;
  *data = reinterpret_cast<const char*>(chars);
  *length = JS_GetStringLength(value.toString());
  return true;
}

size_t DecodeBytes(JSContext* cx, JS::HandleValue value, encoding enc) {
  bool is_array = false;
  if (value.isObject()) {
    JS::RootedObject obj(cx, &value.toObject());
    if (!JS::IsArrayObject(cx, obj, &is_array)) JS_ClearPendingException(cx);
  }
  if (is_array) {
    fputs("'raw' encoding (array of integers) has been removed. Use 'binary'.\n", stderr);
    // Always fails inside this branch; the message is printed first so that it appears before the
    // process stops.
    CHECK(!is_array);
  }
  return StringBytes::Size(cx, value, enc);
}

}  // namespace kesh
