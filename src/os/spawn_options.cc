/*
 * Copies script strings into C++ storage for use by C interfaces, and tests script values without
 * converting them. The store is filled first; the null-terminated pointer view is then built over
 * the stored strings.
 */
#include "os/spawn_options.h"

#include <js/Array.h>

#include <cmath>
#include <cstdint>

#include "core/util.h"

namespace kesh {

bool StringVector::Append(JSContext* cx, JS::HandleValue v) {
  Utf8Value text(cx, v);
  if (!text.ok()) return false;
  strings_.emplace_back(text.get(), text.length());
  return true;
}

bool StringVector::AppendAll(JSContext* cx, JS::HandleObject array) {
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) return false;
  JS::RootedValue element(cx);
  for (uint32_t i = 0; i < length; i++) {
    if (!JS_GetElement(cx, array, i, &element) || !Append(cx, element)) return false;
  }
  return true;
}

char** StringVector::Pointers() {
  // Rebuilt on each call, because appending can move the strings and leave older pointers
  // dangling.
  pointers_.clear();
  for (std::string& s : strings_) pointers_.push_back(&s[0]);
  pointers_.push_back(nullptr);
  return pointers_.data();
}

namespace {

bool IsIntegerIn(JS::HandleValue v, double low, double high) {
  if (!v.isNumber()) return false;
  double d = v.toNumber();
  // NaN fails the comparisons and infinities fall outside the bounds; 3.5 fails because its
  // truncation is 3.
  return d >= low && d <= high && d == std::trunc(d);
}

}  // namespace

bool IsInt32Number(JS::HandleValue v) { return IsIntegerIn(v, INT32_MIN, INT32_MAX); }
bool IsUint32Number(JS::HandleValue v) { return IsIntegerIn(v, 0, UINT32_MAX); }

bool GetArray(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject array, bool* is_array) {
  *is_array = false;
  if (!v.isObject()) return true;
  array.set(&v.toObject());
  return JS::IsArrayObject(cx, array, is_array);
}

}  // namespace kesh
