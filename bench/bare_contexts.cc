// The bare engine making contexts: runs one script N times, each time in a fresh global of
// the same compartment with a property `a`, compiling it every time or instantiating one
// compilation. Prints microseconds per run. The runtime's vm benchmarks compare with it.
//   bare_contexts compile|once N 'script text'
#include <jsapi.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Initialization.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/experimental/JSStencil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// A stencil is compiled code not tied to a global, which is what lets one result be instantiated
// in many. The source is borrowed, so `code` has to outlive the call. Null means failure.
RefPtr<JS::Stencil> Compile(JSContext* cx, const char* code) {
  JS::CompileOptions opts(cx);
  opts.setFileAndLine("bench.js", 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, code, strlen(code), JS::SourceOwnership::Borrowed)) return nullptr;
  return JS::CompileGlobalScriptToStencil(cx, opts, text);
}

// `first` only names the compartment to share. A null `compiled` means the script is compiled
// again in this run. False covers a failed setup step as well as a script that threw.
bool RunInFreshGlobal(JSContext* cx, JS::HandleObject first, int i, const char* code,
                      JS::Stencil* compiled) {
  JS::RealmOptions ro;
  ro.creationOptions().setExistingCompartment(first);
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr,
                                                 JS::FireOnNewGlobalHook, ro));
  if (!global) return false;
  // The property, the compilation and the execution all belong to the new global's realm, which is
  // left again on return.
  JSAutoRealm ar(cx, global);
  JS::RootedValue a(cx, JS::Int32Value(i));
  if (!JS_SetProperty(cx, global, "a", a)) return false;
  // Copying into a RefPtr adds a reference, so the release at return leaves the shared stencil
  // alive for the next run.
  RefPtr<JS::Stencil> stencil = compiled ? RefPtr<JS::Stencil>(compiled) : Compile(cx, code);
  if (!stencil) return false;
  JS::InstantiateOptions instantiate;
  JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, instantiate, stencil));
  JS::RootedValue rv(cx);
  return script && JS_ExecuteScript(cx, script, &rv);
}

// The time includes creating the global and setting `a`, not just the script: 1000 runs in 50 ms
// give 50000 / 1000 = 50.
double MicrosecondsPerRun(JSContext* cx, JS::HandleObject first, int n, const char* code,
                          JS::Stencil* compiled) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) {
    if (!RunInFreshGlobal(cx, first, i, code, compiled)) {
      fprintf(stderr, "bare_contexts: the script failed\n");
      exit(1);
    }
  }
  std::chrono::duration<double, std::micro> us = std::chrono::steady_clock::now() - start;
  return us.count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "compile") != 0 && strcmp(argv[1], "once") != 0)) {
    fprintf(stderr, "usage: bare_contexts compile|once N 'script text'\n");
    return 2;
  }
  bool once = strcmp(argv[1], "once") == 0;
  int n = atoi(argv[2]);
  const char* code = argv[3];
  if (!JS_Init()) return 1;
  JSContext* cx = JS_NewContext(0xffffffffu);
  // Self-hosted code has to be ready before the first global is created.
  if (!cx || !JS::InitSelfHostedCode(cx)) return 1;
  {
    // The enclosing block ends the roots, the realm and the stencil before the context they depend
    // on is destroyed.
    JS::RootedObject first(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr,
                                                  JS::FireOnNewGlobalHook, JS::RealmOptions()));
    if (!first) return 1;
    JSAutoRealm ar(cx, first);
    // Compiled before the clock starts, so "once" leaves compilation out of the result.
    RefPtr<JS::Stencil> compiled = once ? Compile(cx, code) : nullptr;
    if (once && !compiled) return 1;
    printf("%.2f\n", MicrosecondsPerRun(cx, first, n, code, compiled));
  }
  JS_DestroyContext(cx);
  JS_ShutDown();
  return 0;
}
