/*
 * Tests script values against an ArgType by their kind and numeric range, without converting them.
 * CheckArgs walks the expected list twice, first for the count and then through HasType for the
 * types, and throws at the first mismatch. Once it has succeeded, a binding can unpack its
 * arguments directly, with Int32 and Uint32 for the integers.
 */
#include "core/args.h"

#include <js/Array.h>
#include <js/experimental/TypedData.h>
#include <mozilla/FloatingPoint.h>

#include <cmath>

#include "core/errors.h"
#include "core/util.h"

namespace kesh {

// A whole number may be stored as a double, so 3.0 passes here while 3.5 and 2147483648 do not.
bool IsInt32(const JS::Value& v) {
  int32_t unused;
  return v.isInt32() || (v.isDouble() && mozilla::NumberEqualsInt32(v.toDouble(), &unused));
}

bool IsUint32(const JS::Value& v) {
  if (!v.isNumber()) return false;
  double d = v.toNumber();
  // NaN fails the comparisons, and floor rejects fractions such as 1.5.
  return d >= 0 && d <= 4294967295.0 && d == std::floor(d);
}

// The cast of a double is defined only in the int32 range, so IsInt32 must have accepted `v`.
int32_t Int32(const JS::Value& v) {
  return v.isInt32() ? v.toInt32() : static_cast<int32_t>(v.toDouble());
}

uint32_t Uint32(const JS::Value& v) { return static_cast<uint32_t>(v.toNumber()); }

bool HasType(JSContext* cx, JS::HandleValue v, ArgType type, bool* ok) {
  *ok = true;
  switch (type) {
    case ArgType::kAny: return true;
    case ArgType::kString: return v.isString();
    case ArgType::kInt32: return IsInt32(v);
    case ArgType::kUint32: return IsUint32(v);
    case ArgType::kNumber: return v.isNumber();
    case ArgType::kBoolean: return v.isBoolean();
    case ArgType::kObject: return v.isObject();
    case ArgType::kArray: {
      if (!v.isObject()) return false;
      JS::RootedObject obj(cx, &v.toObject());
      bool is_array = false;
      *ok = JS::IsArrayObject(cx, obj, &is_array);
      return *ok && is_array;
    }
    case ArgType::kFunction: return v.isObject() && JS::IsCallable(&v.toObject());
    case ArgType::kBytes: return v.isObject() && JS_IsUint8Array(&v.toObject());
  }
  return false;
}

bool CheckArgs(JSContext* cx, const JS::CallArgs& args, std::initializer_list<Arg> expected) {
  unsigned i = 0;
  // With two arguments passed and three expected, the third round compares 2 <= 2 and throws that
  // entry's message.
  for (const Arg& a : expected)
    if (args.length() <= i++) return ThrowTypeError(cx, a.missing ? a.missing : a.wrong);
  i = 0;
  for (const Arg& a : expected) {
    bool ok = true;
    // When `ok` is false an exception is already pending, so no second one is thrown over it.
    if (!HasType(cx, args[i++], a.type, &ok)) return ok && ThrowTypeError(cx, a.wrong);
  }
  return true;
}

}  // namespace kesh
