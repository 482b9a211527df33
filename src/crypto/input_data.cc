/*
 * Turns a script value into a pointer and a length for the crypto operations. A Buffer is only
 * pointed at, while a string is given an encoding, checked against it and written into storage
 * that the InputData owns. The result for a string therefore lives as long as that object.
 */
#include "crypto/input_data.h"

#include <js/String.h>

#include <new>

#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"

namespace kesh {
namespace crypto {

encoding DefaultStringEncoding(JSContext* cx, JS::HandleString str) {
  JSLinearString* linear = JS_EnsureLinearString(cx, str);
  if (!linear) {
    // Only running out of memory fails here; the string is then read as it always was.
    JS_ClearPendingException(cx);
    return BINARY;
  }
  // Latin-1 storage proves that no character exceeds U+00FF. Two-byte storage proves nothing, so
  // it is scanned: "é" (U+00E9) stays BINARY, "€" (U+20AC) makes the whole string UTF8.
  if (JS::LinearStringHasLatin1Chars(linear)) return BINARY;
  JS::AutoCheckCannotGC nogc;
  const char16_t* chars = JS::GetTwoByteLinearStringChars(nogc, linear);
  size_t length = JS::GetLinearStringLength(linear);
  for (size_t i = 0; i < length; i++)
    if (chars[i] > 0xFF) return UTF8;
  return BINARY;
}

encoding InputEncoding(JSContext* cx, JS::HandleString str, JS::HandleValue value) {
  if (value.isNullOrUndefined()) return DefaultStringEncoding(cx, str);
  return ParseEncoding(cx, value, BINARY);
}

bool InputData::Init(JSContext* cx, JS::HandleValue data, JS::HandleValue encoding_arg) {
  if (Buffer::HasInstance(data)) {
    data_ = Buffer::Data(data);
    size_ = Buffer::Length(data);
    return true;
  }
  if (!data.isString()) return ThrowTypeError(cx, "Not a string or buffer");
  JS::RootedString str(cx, data.toString());
  encoding enc = InputEncoding(cx, str, encoding_arg);
  if (!StringBytes::IsValidString(cx, str, enc)) return ThrowTypeError(cx, "Bad input string");
  size_t capacity = StringBytes::StorageSize(cx, data, enc);
  storage_.reset(new (std::nothrow) char[capacity ? capacity : 1]);
  if (!storage_) return ThrowRangeError(cx, "Out of memory");
  // The size is the count Write returns, since the capacity may be larger than what is written.
  size_ = StringBytes::Write(cx, storage_.get(), capacity, data, enc);
  data_ = storage_.get();
  return true;
}

}  // namespace crypto
}  // namespace kesh
