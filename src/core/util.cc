/*
 * Gives the native layer its process abort, its conversions between script strings and UTF-8, and
 * its ways to define and read properties. Helpers that call the engine report failure through
 * false, null or, for Utf8Value, an ok() that is false, so callers must check before going on.
 * SetStringProperty builds on NewStringFromUtf8 and, like SetNumberProperty, ends in SetProperty.
 */
#include "core/util.h"

#include <js/CharacterEncoding.h>
#include <js/ArrayBuffer.h>
#include <js/Object.h>
#include <js/experimental/TypedData.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace kesh {

void Abort() {
  fflush(nullptr);
  // A handler installed for SIGABRT would otherwise run in place of the default action. The _exit
  // below covers a raise that returns, as with a blocked signal, and gives status 128 + 6 = 134 on
  // Linux.
  signal(SIGABRT, SIG_DFL);
  raise(SIGABRT);
  _exit(128 + SIGABRT);
}

void AssertionFailed(const char* expression, const char* file, int line, const char* function) {
  fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
  Abort();
}

Utf8Value::Utf8Value(JSContext* cx, JS::HandleValue value) {
  // Converting an object can run script and throw; str is then null, Init is skipped and ok()
  // stays false.
  JS::RootedString str(cx, value.isString() ? value.toString() : JS::ToString(cx, value));
  if (str) Init(cx, str);
}

Utf8Value::Utf8Value(JSContext* cx, JS::HandleString str) {
  if (str) Init(cx, str);
}

void Utf8Value::Init(JSContext* cx, JS::HandleString str) {
  chars_ = JS_EncodeStringToUTF8(cx, str);
  if (chars_) length_ = strlen(chars_.get());
}

JSString* NewStringFromUtf8(JSContext* cx, const char* data, size_t length) {
  bool ascii = true;
  for (size_t i = 0; i < length; i++) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so plain ASCII needs no decoding.
  if (ascii) return JS_NewStringCopyN(cx, data, length);
  size_t outlen = 0;
  JS::UniqueTwoByteChars chars(
      JS::LossyUTF8CharsToNewTwoByteCharsZ(cx, JS::UTF8Chars(data, length), &outlen,
                                           js::MallocArena)
          .get());
  if (!chars) return nullptr;
  // The string takes over the buffer. Passing outlen keeps embedded zeros; the bytes C3 A9 decode
  // to one unit, so outlen is 1.
  return JS_NewUCString(cx, std::move(chars), outlen);
}

bool SetMethod(JSContext* cx, JS::HandleObject target, const char* name, JSNative fn,
               unsigned nargs) {
  return JS_DefineFunction(cx, target, name, fn, nargs, JSPROP_ENUMERATE) != nullptr;
}

bool SetProperty(JSContext* cx, JS::HandleObject target, const char* name, JS::HandleValue v) {
  return JS_DefineProperty(cx, target, name, v, JSPROP_ENUMERATE);
}

bool SetStringProperty(JSContext* cx, JS::HandleObject target, const char* name,
                       const char* value) {
  JS::RootedString s(cx, NewStringFromUtf8(cx, value, strlen(value)));
  if (!s) return false;
  JS::RootedValue v(cx, JS::StringValue(s));
  return SetProperty(cx, target, name, v);
}

bool SetNumberProperty(JSContext* cx, JS::HandleObject target, const char* name, double value) {
  JS::RootedValue v(cx, JS::NumberValue(value));
  return SetProperty(cx, target, name, v);
}

bool DefineConstant(JSContext* cx, JS::HandleObject target, const char* name, double value) {
  JS::RootedValue v(cx, JS::NumberValue(value));
  return JS_DefineProperty(cx, target, name, v, JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT);
}

bool DefineReadOnly(JSContext* cx, JS::HandleObject target, const char* name, JS::HandleValue v) {
  // Without JSPROP_PERMANENT script can still delete or redefine the property, unlike one from
  // DefineConstant.
  return JS_DefineProperty(cx, target, name, v, JSPROP_ENUMERATE | JSPROP_READONLY);
}

bool GetProperty(JSContext* cx, JS::HandleObject obj, const char* name,
                 JS::MutableHandleValue out) {
  return JS_GetProperty(cx, obj, name, out);
}

bool IsFunction(JS::HandleValue v) {
  return v.isObject() && JS::IsCallable(&v.toObject());
}

JSObject* NewSharedUint32Array(JSContext* cx, uint32_t* fields, size_t count) {
  // The free callback does nothing because the memory stays with native code; 4 fields make a
  // 16-byte buffer.
  JS::RootedObject buffer(cx, JS::NewExternalArrayBuffer(cx, count * sizeof(uint32_t), fields,
                                                         [](void*, void*) {}, nullptr));
  if (!buffer) return nullptr;
  return JS_NewUint32ArrayWithBuffer(cx, buffer, 0, static_cast<int64_t>(count));
}

}  // namespace kesh
