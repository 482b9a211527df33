// The bytes that script hands to crypto operations: Buffers in place, strings converted once.
#ifndef KESH_CRYPTO_INPUT_DATA_H_
#define KESH_CRYPTO_INPUT_DATA_H_

#include <jsapi.h>

#include <cstddef>
#include <memory>

#include "buffer/string_bytes.h"

namespace kesh {
namespace crypto {

// The encoding of a string that came without one: one byte per character (BINARY), unless a
// character above U+00FF would lose its high byte that way, and then UTF-8.
encoding DefaultStringEncoding(JSContext* cx, JS::HandleString str);

// The encoding named by `value`, or DefaultStringEncoding when `value` is undefined or null.
encoding InputEncoding(JSContext* cx, JS::HandleString str, JS::HandleValue value);

// The data argument of an update: a Buffer (used in place; valid until script runs again) or a
// string in the given encoding.
class InputData {
 public:
  // False with a TypeError pending: "Not a string or buffer", "Bad input string".
  bool Init(JSContext* cx, JS::HandleValue data, JS::HandleValue encoding_arg);

  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(data_); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> storage_;
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace crypto
}  // namespace kesh

#endif  // KESH_CRYPTO_INPUT_DATA_H_
