// Reading the options of a child-process spawn: owned copies of string lists for libuv, and
// value tests.
#ifndef KESH_SPAWN_OPTIONS_H_
#define KESH_SPAWN_OPTIONS_H_

#include <jsapi.h>

#include <string>
#include <vector>

namespace kesh {

// Owned copies of script strings as a NUL-terminated vector of C strings (argument vectors
// and environments).
class StringVector {
 public:
  // Appends the UTF-8 text of `v` after string conversion; false when conversion threw.
  bool Append(JSContext* cx, JS::HandleValue v);
  // Appends every element of the array `array`.
  bool AppendAll(JSContext* cx, JS::HandleObject array);
  // The strings followed by a null pointer; valid until the next Append.
  char** Pointers();

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// A number that is a 32-bit integer (signed or unsigned, as asked).
bool IsInt32Number(JS::HandleValue v);
bool IsUint32Number(JS::HandleValue v);

// Sets `array` and `*is_array` when `v` is an array; false when the test threw.
bool GetArray(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject array, bool* is_array);

}  // namespace kesh

#endif  // KESH_SPAWN_OPTIONS_H_
