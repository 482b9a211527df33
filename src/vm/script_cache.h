// Compiled scripts by source text: the same text compiled again (for this context or for any
// sandbox) is taken from here, so that running one script in many contexts compiles it once.
#ifndef KESH_SCRIPT_CACHE_H_
#define KESH_SCRIPT_CACHE_H_

#include <jsapi.h>
#include <js/experimental/JSStencil.h>

#include <string>

namespace kesh {

// Scripts run in this context see its global directly; sandbox scripts look names up through
// the sandbox first and so are compiled differently.
enum class ScriptScope { kGlobal, kSandbox };

// The compiled form of `source`; null with the exception (a syntax error) pending.
RefPtr<JS::Stencil> CompileScript(JSContext* cx, ScriptScope scope, const std::string& filename,
                                  const std::string& source);

// `source` compiled for one run in this context, as the module loader runs each file: not
// cached in memory, but for a large file kept on disk between runs (vm/compile_cache.h). Null
// with the exception pending.
JSScript* CompileToRunOnce(JSContext* cx, const std::string& filename, const std::string& source);

// Drops every cached script. Must happen before the engine shuts down.
void ClearScriptCache();

}  // namespace kesh

#endif  // KESH_SCRIPT_CACHE_H_
