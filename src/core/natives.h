// The embedded script sources: the bootstrap ("kesh"), the build configuration ("config")
// and every built-in module of lib/.
#ifndef KESH_NATIVES_H_
#define KESH_NATIVES_H_

#include <cstddef>
#include <cstring>

namespace kesh {

struct NativeSource {
  const char* name;
  const char* source;
  size_t length;
};

// Ends with an entry whose name is null.
extern const NativeSource kNativeSources[];

inline const NativeSource* FindNativeSource(const char* name) {
  for (const NativeSource* s = kNativeSources; s->name; s++)
    if (strcmp(s->name, name) == 0) return s;
  return nullptr;
}

}  // namespace kesh

#endif  // KESH_NATIVES_H_
