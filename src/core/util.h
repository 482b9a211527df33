// Small helpers shared by the whole native layer: assertions, string conversion, property set-up.
#ifndef KESH_UTIL_H_
#define KESH_UTIL_H_

#include <jsapi.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <cstddef>
#include <string>

namespace kesh {

// Ends the process with SIGABRT. The engine library replaces the C library's abort() with a
// crash of its own, so the runtime never calls abort() directly.
[[noreturn]] void Abort();

[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line,
                                  const char* function);

// Native invariants: print file, line and function, then abort. A macro only because the
// expression text and the call site are needed.
#define CHECK(expr) \
  ((expr) ? static_cast<void>(0) : ::kesh::AssertionFailed(#expr, __FILE__, __LINE__, __func__))

// The UTF-8 text of any script value (after string conversion); empty when conversion threw,
// which leaves the exception pending.
class Utf8Value {
 public:
  Utf8Value(JSContext* cx, JS::HandleValue value);
  Utf8Value(JSContext* cx, JS::HandleString str);
  const char* get() const { return chars_ ? chars_.get() : ""; }
  const char* operator*() const { return get(); }
  size_t length() const { return length_; }
  bool ok() const { return static_cast<bool>(chars_); }

 private:
  void Init(JSContext* cx, JS::HandleString str);
  JS::UniqueChars chars_;
  size_t length_ = 0;
};

// A new script string from UTF-8 bytes, invalid sequences replaced by U+FFFD.
JSString* NewStringFromUtf8(JSContext* cx, const char* data, size_t length);
inline JSString* NewStringFromUtf8(JSContext* cx, const std::string& s) {
  return NewStringFromUtf8(cx, s.data(), s.size());
}

bool SetMethod(JSContext* cx, JS::HandleObject target, const char* name, JSNative fn,
               unsigned nargs = 0);
bool SetProperty(JSContext* cx, JS::HandleObject target, const char* name, JS::HandleValue v);
bool SetStringProperty(JSContext* cx, JS::HandleObject target, const char* name,
                       const char* value);
bool SetNumberProperty(JSContext* cx, JS::HandleObject target, const char* name, double value);
// Enumerable, read-only, permanent: the form of every exported constant.
bool DefineConstant(JSContext* cx, JS::HandleObject target, const char* name, double value);
bool DefineReadOnly(JSContext* cx, JS::HandleObject target, const char* name, JS::HandleValue v);

// Reads `name` from `obj`; false with an exception pending when the read threw.
bool GetProperty(JSContext* cx, JS::HandleObject obj, const char* name,
                 JS::MutableHandleValue out);

bool IsFunction(JS::HandleValue v);

// A Uint32Array over native memory that outlives every script use of it (counters shared
// between native code and script).
JSObject* NewSharedUint32Array(JSContext* cx, uint32_t* fields, size_t count);

}  // namespace kesh

#endif  // KESH_UTIL_H_
