// Checks of the arguments that script passes to a bound function. Bindings are reachable from
// any script through process.binding, so a wrong argument throws a TypeError instead of
// failing an assertion.
#ifndef KESH_ARGS_H_
#define KESH_ARGS_H_

#include <jsapi.h>

#include <cstdint>
#include <initializer_list>

namespace kesh {

enum class ArgType {
  kAny, kString, kInt32, kUint32, kNumber, kBoolean, kObject, kArray, kFunction, kBytes
};

struct Arg {
  ArgType type;
  const char* wrong;              // message when it has the wrong type
  const char* missing = nullptr;  // message when it is absent; `wrong` when null
};

// Every count check comes before every type check; each failure is a TypeError.
bool CheckArgs(JSContext* cx, const JS::CallArgs& args, std::initializer_list<Arg> expected);

bool IsInt32(const JS::Value& v);
bool IsUint32(const JS::Value& v);
// kBytes: a Uint8Array (every Buffer is one). False with an exception pending only when
// asking a proxy whether it is an array threw.
bool HasType(JSContext* cx, JS::HandleValue v, ArgType type, bool* ok);

// The value of a number that IsInt32 or IsUint32 accepted.
int32_t Int32(const JS::Value& v);
uint32_t Uint32(const JS::Value& v);

}  // namespace kesh

#endif  // KESH_ARGS_H_
