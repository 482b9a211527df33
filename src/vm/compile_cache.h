// Compiled code of module files kept on disk between runs, so that a large module is decoded
// instead of compiled again. Entries live in KESH_COMPILE_CACHE (default ~/.cache/kesh; empty
// turns the cache off), one file per module, keyed by its path, its text and the engine build.
// An entry is used only when everything it records matches and it decodes; anything else is
// compiled and written again. Entries are written under a temporary name and renamed, so a
// process never reads one half written; a folder that cannot be written is left alone.
#ifndef KESH_COMPILE_CACHE_H_
#define KESH_COMPILE_CACHE_H_

#include <jsapi.h>
#include <js/experimental/JSStencil.h>

#include <string>

namespace kesh {

// Whether the compiled form of this file is worth keeping: large enough, named by an absolute
// path, with the cache on.
bool KeepsCompiled(const std::string& filename, const std::string& source);

// The compiled form of `source` from the cache; null (nothing pending) when it has none.
RefPtr<JS::Stencil> LoadCompiled(JSContext* cx, const JS::ReadOnlyCompileOptions& options,
                                 const std::string& filename, const std::string& source);

// Keeps `stencil`, the compiled form of `source`, for later runs. Failures are silent.
void StoreCompiled(JSContext* cx, const std::string& filename, const std::string& source,
                   JS::Stencil* stencil);

}  // namespace kesh

#endif  // KESH_COMPILE_CACHE_H_
