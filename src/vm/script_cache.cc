/*
 * Compiles source text to stencils or scripts along two paths. CompileScript looks in a
 * process-wide list keyed by scope, hash, filename and text, and adds what it had to compile.
 * CompileToRunOnce bypasses that list: KeepsCompiled decides between a direct compile and a
 * stencil that is loaded, or else compiled and stored, then instantiated. The list is bounded by
 * entry count and source bytes, and gives up entries from its back.
 */
#include "vm/script_cache.h"

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <functional>
#include <list>
#include <string_view>

#include "vm/compile_cache.h"

namespace kesh {

namespace {

// Most recently used first. Small: a hit saves a compile, a miss costs one hash.
class ScriptCache {
 public:
  JS::Stencil* Find(ScriptScope scope, size_t hash, const std::string& filename,
                    const std::string& source) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // The hash rejects most entries cheaply, but two texts can share one, so the full source is
      // compared as well.
      if (it->hash != hash || it->scope != scope || it->source != source ||
          it->filename != filename)
        continue;
      // Splicing relinks the node without copying the strings, and leaves the iterator valid for
      // the return below.
      entries_.splice(entries_.begin(), entries_, it);
      return it->stencil;
    }
    return nullptr;
  }

  void Clear() {
    entries_.clear();
    bytes_ = 0;
  }

  void Add(ScriptScope scope, size_t hash, const std::string& filename, const std::string& source,
           JS::Stencil* stencil) {
    // Sources above 2 MiB (8 MiB / 4) are not kept, so one huge script cannot empty the list. It
    // also means a new entry always fits by itself, and the loop below stops before dropping it.
    if (source.size() > kMaxBytes / 4) return;
    entries_.push_front(Entry{scope, hash, filename, source, stencil});
    bytes_ += source.size();
    // With four 2 MiB sources held, a fifth brings bytes_ to 10 MiB; dropping the last entry
    // returns it to 8 MiB, which is allowed. Only source text is counted, not the stencils.
    while (entries_.size() > kMaxEntries || bytes_ > kMaxBytes) {
      bytes_ -= entries_.back().source.size();
      entries_.pop_back();
    }
  }

 private:
  static const size_t kMaxEntries = 64;
  static const size_t kMaxBytes = 8 << 20;

  struct Entry {
    ScriptScope scope;
    size_t hash;
    std::string filename;
    std::string source;
    RefPtr<JS::Stencil> stencil;
  };
  std::list<Entry> entries_;
  size_t bytes_ = 0;
};

// Never destroyed (its entries are dropped by ClearScriptCache instead): released stencils
// must not outlive the engine.
ScriptCache& Cache() {
  static ScriptCache* cache = new ScriptCache();
  return *cache;
}

}  // namespace

RefPtr<JS::Stencil> CompileScript(JSContext* cx, ScriptScope scope, const std::string& filename,
                                  const std::string& source) {
  size_t hash = std::hash<std::string_view>()(source);
  if (JS::Stencil* cached = Cache().Find(scope, hash, filename, source)) return cached;
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(filename.c_str(), 1);
  // Names in a sandbox script must be looked up through the objects on its scope chain, which is
  // why the scope is part of the cache key.
  opts.setNonSyntacticScope(scope == ScriptScope::kSandbox);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) return nullptr;
  RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, opts, text);
  // A failed compile is not remembered, so the same bad text is parsed again and throws its error
  // anew.
  if (stencil) Cache().Add(scope, hash, filename, source, stencil);
  return stencil;
}

JSScript* CompileToRunOnce(JSContext* cx, const std::string& filename, const std::string& source) {
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(filename.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) return nullptr;
  // Most files are small: compiled straight to a script, whose compiled form is freed at once
  // instead of lingering in a cache.
  if (!KeepsCompiled(filename, source)) return JS::Compile(cx, opts, text);
  RefPtr<JS::Stencil> stencil = LoadCompiled(cx, opts, filename, source);
  if (!stencil) {
    stencil = JS::CompileGlobalScriptToStencil(cx, opts, text);
    if (!stencil) return nullptr;
    StoreCompiled(cx, filename, source, stencil);
  }
  JS::InstantiateOptions instantiate(opts);
  return JS::InstantiateGlobalStencil(cx, instantiate, stencil);
}

void ClearScriptCache() { Cache().Clear(); }

}  // namespace kesh
