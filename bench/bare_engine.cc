// The bare engine: starts the engine, evaluates one script file in a fresh global that has only
// print(text) and now() (milliseconds), and shuts down. Benchmarks compare the runtime with it.
//   bare_engine [--self-hosted-cache FILE] [SCRIPT]
// With a cache file the engine's self-hosted code is decoded from FILE, as a minimal embedding
// does at start; the first run, finding no FILE, parses it and writes FILE.
#include <jsapi.h>
#include <js/BuildId.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Initialization.h>
#include <js/SourceText.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string cache_path;
std::vector<uint8_t> cache;  // the engine reads it until JS_ShutDown

bool BuildId(JS::BuildIdCharVector* id) {
  static const char kId[] = "kesh-bench-bare-engine";
  return id->append(kId, sizeof kId - 1);
}

bool WriteCache(JSContext*, JS::SelfHostedCache data) {
  std::ofstream out(cache_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), data.size());
  return bool(out);
}

// One read of the whole file: reading it a character at a time cost more than the engine's
// own start (5 M instructions for the 277 KB cache).
template <typename Bytes>
bool ReadFile(const std::string& path, Bytes* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  long size = ok ? ftell(f) : -1;
  ok = size >= 0 && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = size == 0 || fread(&(*out)[0], 1, out->size(), f) == out->size();
  }
  fclose(f);
  return ok;
}

bool InitSelfHosted(JSContext* cx) {
  if (cache_path.empty()) return JS::InitSelfHostedCode(cx);
  if (!ReadFile(cache_path, &cache)) cache.clear();
  if (cache.empty()) return JS::InitSelfHostedCode(cx, nullptr, WriteCache);
  return JS::InitSelfHostedCode(cx, JS::SelfHostedCache(cache.data(), cache.size()));
}

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

bool Print(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString s(cx, JS::ToString(cx, args.get(0)));
  if (!s) return false;
  JS::UniqueChars text = JS_EncodeStringToUTF8(cx, s);
  if (!text) return false;
  printf("%s\n", text.get());
  args.rval().setUndefined();
  return true;
}

bool Now(JSContext*, unsigned argc, JS::Value* vp) {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  JS::CallArgsFromVp(argc, vp).rval().setNumber(
      std::chrono::duration<double, std::milli>(t).count());
  return true;
}

int Run(JSContext* cx, const std::string& file, const std::string& source) {
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr,
                                                 JS::FireOnNewGlobalHook, JS::RealmOptions()));
  if (!global) return 1;
  JSAutoRealm ar(cx, global);
  if (!JS::InitRealmStandardClasses(cx) || !JS_DefineFunction(cx, global, "print", Print, 1, 0) ||
      !JS_DefineFunction(cx, global, "now", Now, 0, 0))
    return 1;
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(file.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  JS::RootedValue rv(cx);
  if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, opts, text, &rv)) {
    fprintf(stderr, "bare_engine: %s failed\n", file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (argc > 2 && std::string(argv[1]) == "--self-hosted-cache") {
    cache_path = argv[2];
    arg = 3;
  }
  std::string file = argc > arg ? argv[arg] : "";
  std::string source;
  if (!file.empty() && !ReadFile(file, &source)) {
    fprintf(stderr, "bare_engine: cannot read %s\n", file.c_str());
    return 1;
  }
  JS::SetProcessBuildIdOp(BuildId);
  if (!JS_Init()) return 1;
  JSContext* cx = JS_NewContext(0xffffffffu);
  if (!cx || !InitSelfHosted(cx)) return 1;
  int rc = Run(cx, file.empty() ? "empty.js" : file, source);
  JS_DestroyContext(cx);
  JS_ShutDown();
  return rc;
}
