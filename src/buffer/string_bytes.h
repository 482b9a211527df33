// Conversion between script strings and bytes in the runtime's encodings.
#ifndef KESH_STRING_BYTES_H_
#define KESH_STRING_BYTES_H_

#include <jsapi.h>

#include <cstddef>

namespace kesh {

enum encoding { ASCII, UTF8, BASE64, UCS2, BINARY, HEX, BUFFER };

// The encoding named by `value` (a string, compared case-insensitively); anything else, or
// an unknown name, gives `default_encoding`.
encoding ParseEncoding(JSContext* cx, JS::HandleValue value, encoding default_encoding = BINARY);

// `value` is a string or a Buffer (a Buffer counts and copies its bytes whatever the
// encoding); any other value counts as empty. Strings are flattened first; running out of
// memory there is fatal.
class StringBytes {
 public:
  // The exact number of bytes `value` takes in `enc`.
  static size_t Size(JSContext* cx, JS::HandleValue value, encoding enc);

  // An upper bound of Size that is cheap to compute (for allocation).
  static size_t StorageSize(JSContext* cx, JS::HandleValue value, encoding enc);

  // Writes at most `buflen` bytes, only whole characters, and returns the bytes written.
  // `chars_written` (optional) gets the characters consumed (for UCS2 the 16-bit units, for
  // HEX twice the bytes).
  static size_t Write(JSContext* cx, char* buf, size_t buflen, JS::HandleValue value,
                      encoding enc, int* chars_written = nullptr);

  // The string of `buflen` bytes in `enc` (a new Buffer for BUFFER). False with an exception
  // pending when the engine could not make it (too long, out of memory).
  static bool Encode(JSContext* cx, const char* buf, size_t buflen, encoding enc,
                     JS::MutableHandleValue out);

  // False only for HEX text of odd length.
  static bool IsValidString(JSContext* cx, JS::HandleString str, encoding enc);

  // For a flat one-byte string whose bytes in `enc` are its characters as they are (BINARY,
  // ASCII, BUFFER, and UTF8 when all are below 0x80): its characters and their count, valid
  // until the engine next allocates. False for anything else.
  static bool GetOneByteParts(JSContext* cx, JS::HandleValue value, encoding enc,
                              const char** data, size_t* length);

  // For a Buffer: its bytes and length. For a string held in external memory: its 16-bit
  // units and their count. False for anything else.
  static bool GetExternalParts(JSContext* cx, JS::HandleValue value, const char** data,
                               size_t* length);
};

inline bool Encode(JSContext* cx, const char* buf, size_t len, encoding enc,
                   JS::MutableHandleValue out) {
  return StringBytes::Encode(cx, buf, len, enc, out);
}

// StringBytes::Size, refusing arrays of integers (an encoding that no longer exists).
size_t DecodeBytes(JSContext* cx, JS::HandleValue value, encoding enc = BINARY);

inline size_t DecodeWrite(JSContext* cx, char* buf, size_t buflen, JS::HandleValue value,
                          encoding enc = BINARY) {
  return StringBytes::Write(cx, buf, buflen, value, enc);
}

}  // namespace kesh

#endif  // KESH_STRING_BYTES_H_
