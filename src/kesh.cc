// Process entry: start-up, the loop driver, the end of the process.
#include "kesh.h"

#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <uv.h>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/async_wrap.h"
#include "core/binding.h"
#include "core/engine.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/idle_collector.h"
#include "core/natives.h"
#include "core/options.h"
#include "core/runtime.h"
#include "image/snapshot_images.h"
#include "os/process_object.h"
#include "core/util.h"
#include "debug/debug_start.h"

namespace kesh {

namespace {

// The executable carries an application image it cannot use.
const int kDamagedImageExitCode = 13;

// One registered exit callback. Each entry is heap-allocated by AtExit and deleted by RunAtExit
// straight after its callback returns; the argument is passed through and never freed here.
struct AtExitEntry {
  void (*fn)(void*);
  void* arg;
  AtExitEntry* next;
};
// Head of the list, which is pushed at the front, so walking it from here runs the newest entry
// first.
AtExitEntry* at_exit_functions = nullptr;

void RunAtExit() {
  AtExitEntry* entry = at_exit_functions;
  // The list is detached before the walk, so a callback that calls AtExit starts a new list which
  // this pass does not visit.
  at_exit_functions = nullptr;
  while (entry) {
    AtExitEntry* next = entry->next;
    entry->fn(entry->arg);
    delete entry;
    entry = next;
  }
}

// With reset_handler the signal goes back to its default action as the handler is entered, which
// SignalExit depends on. The full mask holds back other signals while a handler runs.
void RegisterSignalHandler(int signal, void (*handler)(int), bool reset_handler) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = reset_handler ? SA_RESETHAND : 0;
  sigfillset(&sa.sa_mask);
  CHECK(sigaction(signal, &sa, nullptr) == 0);
}

// Relies on SA_RESETHAND: the default action is already back, so the raised signal ends the
// process and the parent sees death by that signal, not an ordinary exit status. The signal is
// blocked inside its own handler and takes effect once this returns.
void SignalExit(int signo) {
  uv_tty_reset_mode();
  raise(signo);
}

// Read buffers and conversion results are blocks of 64 KiB to a few MB that the collector
// frees in batches. By default the allocator maps the large ones one by one and hands freed
// memory back to the system, so that every new block costs page faults; kept in the heap,
// the next blocks reuse memory that is already mapped.
void TuneAllocator() {
#ifdef __GLIBC__
  // The largest threshold the allocator accepts: 16 MB on 32-bit systems, 32 MB on 64-bit.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(4 * 1024 * 1024 * sizeof(long)));
  // Free memory at the top of the heap is returned to the system only beyond 64 MB.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

// Raises the soft limit on open descriptors. With a finite hard limit, low and high both start
// there, so the loop makes one attempt at exactly that value. With no hard limit it searches by
// halves up to 1048576: from a soft limit of 1024 the first try is 1024 + 1047552 / 2 = 524800,
// and success moves low up while refusal moves high down. A refused call changes nothing, so the
// last accepted value stays in force.
void RaiseDescriptorLimit() {
  struct rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == lim.rlim_max) return;
  rlim_t low = lim.rlim_cur, high = 1 << 20;
  if (lim.rlim_max != RLIM_INFINITY) low = high = lim.rlim_max;
  do {
    rlim_t mid = low + (high - low) / 2;
    lim.rlim_cur = mid;
    if (setrlimit(RLIMIT_NOFILE, &lim) == 0)
      low = mid;
    else
      high = mid;
  } while (low + 1 < high);
}

// Parses the command line; prints and exits for the options that end the process.
void ParseCommandLine(int argc, char** argv, std::vector<std::string>* script_args,
                      std::vector<std::string>* exec_args) {
  std::vector<std::string> args(argv, argv + argc);
  ParseOutcome outcome = ParseArgs(args, &runtime().options, script_args, exec_args);
  if (outcome.action == ParseOutcome::kRun) return;
  fputs(outcome.error_output.c_str(), stderr);
  fputs(outcome.output.c_str(), stdout);
  Exit(outcome.exit_code);
}

void InstallSignalHandlers() {
  // With SIGPIPE ignored, writing to a closed pipe or socket fails with EPIPE instead of killing
  // the process.
  RegisterSignalHandler(SIGPIPE, SIG_IGN, false);
  RegisterSignalHandler(SIGINT, SignalExit, true);
  RegisterSignalHandler(SIGTERM, SignalExit, true);
  if (!runtime().options.use_debug_agent) InstallDebugSignalHandler();
}


// Calls process.emit(event, code) through MakeCallback.
void EmitProcessEvent(Environment* env, const char* event, int32_t code) {
  JSContext* cx = env->cx();
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValue emit(cx);
  if (!JS_GetProperty(cx, process, "emit", &emit)) {
    TriggerUncaughtException(cx);
    return;
  }
  CHECK(IsFunction(emit));
  JS::RootedValueArray<2> args(cx);
  JS::RootedString name(cx, JS_NewStringCopyZ(cx, event));
  CHECK(name != nullptr);
  args[0].setString(name);
  args[1].setInt32(code);
  JS::RootedValue recv(cx, JS::ObjectValue(*process)), rval(cx);
  MakeCallback(env, recv, emit, args, &rval);
}

// Reads the property afresh on each call, since scripts may change it at any time. An undefined
// value converts to 0, and a getter or conversion that throws also counts as 0, with its exception
// dropped.
int32_t ProcessExitCode(Environment* env) {
  JSContext* cx = env->cx();
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValue code(cx);
  int32_t n = 0;
  if (!JS_GetPropertyById(cx, process, env->exit_code_string(), &code) || !JS::ToInt32(cx, code, &n)) {
    JS_ClearPendingException(cx);
    return 0;
  }
  return n;
}

void EmitBeforeExit(Environment* env) { EmitProcessEvent(env, "beforeExit", ProcessExitCode(env)); }

int EmitExit(Environment* env) {
  JSContext* cx = env->cx();
  JS::RootedObject process(cx, env->process_object());
  // A failure to set the flag is swallowed so that the exit event is still emitted.
  if (!JS_SetPropertyById(cx, process, env->exiting_string(), JS::TrueHandleValue))
    JS_ClearPendingException(cx);
  EmitProcessEvent(env, "exit", ProcessExitCode(env));
  // Read again because an exit listener may have changed the code: if it was 0 before the event
  // and a listener sets 3, the process ends with 3.
  return ProcessExitCode(env);
}

// Runs the loop until it is empty, then emits beforeExit, whose listeners may start new work. If
// they leave the loop alive, everything repeats, so beforeExit can be emitted more than once.
void RunLoop(Environment* env) {
  uv_loop_t* loop = env->event_loop();
  bool more;
  do {
    while (uv_run(loop, UV_RUN_ONCE) != 0) {
    }
    EmitBeforeExit(env);
    // Sampled before the non-blocking pass, since that pass may finish the new work and return 0;
    // beforeExit is still due again in that case.
    more = uv_loop_alive(loop) != 0;
    if (uv_run(loop, UV_RUN_NOWAIT) != 0) more = true;
  } while (more);
}

int RunEnvironment(Engine* engine, const std::vector<std::string>& argv,
                   const std::vector<std::string>& exec_argv) {
  JSContext* cx = engine->cx();
  JS::RootedObject global(cx, engine->NewGlobal());
  if (!global) FatalError("kesh::Start", "cannot create the global object");
  JSAutoRealm ar(cx, global);
  std::unique_ptr<Environment> env = NewEnvironment(cx, global, argv, exec_argv);
  if (!env) Exit(10);
  // Published before the debugger and the bootstrap start, and cleared only after the handles are
  // cleaned up.
  runtime().env = env.get();
  if (runtime().options.use_debug_agent) StartDebug(env.get(), runtime().options.debug_wait_connect);
  LoadEnvironment(env.get());
  if (runtime().options.use_debug_agent) EnableDebug(env.get());
  env->part<IdleCollector>();
  RunLoop(env.get());
  int code = EmitExit(env.get());
  RunAtExit();
  // Closing the handles closes a terminal's descriptor: its mode must be restored first.
  uv_tty_reset_mode();
  env->CleanupHandles();
  runtime().env = nullptr;
  return code;
}

}  // namespace

// The caller must already be in the realm of `global`, as RunEnvironment is, because the plain
// object and the array are created in the current realm.
std::unique_ptr<Environment> NewEnvironment(JSContext* cx, JS::HandleObject global,
                                            const std::vector<std::string>& argv,
                                            const std::vector<std::string>& exec_argv) {
  auto env = std::make_unique<Environment>(cx, global);
  JS::RootedObject cache(cx, JS_NewPlainObject(cx));
  JS::RootedObject load_list(cx, JS::NewArrayObject(cx, 0));
  CHECK(cache && load_list);
  env->set_binding_cache_object(cache);
  env->set_module_load_list_array(load_list);
  if (!CreateProcessObject(env.get(), argv, exec_argv)) {
    ReportPendingException(cx);
    return nullptr;
  }
  return env;
}

// Runs the bootstrap: its value is a function taking `process`.
void LoadEnvironment(Environment* env) {
  JSContext* cx = env->cx();
  // Covers exits that never reach the terminal reset in RunEnvironment, such as the Exit calls
  // below.
  atexit([] { uv_tty_reset_mode(); });
  const NativeSource* bootstrap = FindNativeSource("kesh");
  CHECK(bootstrap != nullptr);
  JS::RootedScript script(cx, InstantiateBuiltinScript(cx, "kesh"));
  // A missing image script leaves no exception pending, so the linked-in source can be compiled
  // instead. Borrowed means the engine does not take ownership of that text.
  if (!script) {
    RegisterScriptSource("kesh.js", std::string(bootstrap->source, bootstrap->length));
    JS::CompileOptions opts(cx);
    opts.setFileAndLine("kesh.js", 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    CHECK(text.init(cx, bootstrap->source, bootstrap->length, JS::SourceOwnership::Borrowed));
    script = JS::Compile(cx, opts, text);
  }
  if (!script) {
    ReportPendingException(cx);
    Exit(3);
  }
  JS::RootedValue fn(cx);
  if (!JS_ExecuteScript(cx, script, &fn)) {
    ReportPendingException(cx);
    Exit(4);
  }
  CHECK(IsFunction(fn));

  JS::RootedObject process(cx, env->process_object());
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*process);
  JS::RootedValue rval(cx);
  // Unlike the failures above, which exit with 3 or 4, an exception thrown here takes the uncaught
  // exception path.
  if (!JS_CallFunctionValue(cx, env->global(), fn, args, &rval)) TriggerUncaughtException(cx);
}

void AtExit(void (*fn)(void*), void* arg) {
  at_exit_functions = new AtExitEntry{fn, arg, at_exit_functions};
}

int Start(int argc, char** argv) {
  EndProcessOnExit();
  // Only the variable's presence counts; an empty value also turns replacement off.
  if (getenv("KESH_INVALID_UTF8")) runtime().replace_invalid_utf8 = false;
  InstallEarlyDebugSignalHandler();
  CHECK(argc > 0);
  TuneAllocator();
  // libuv may move the arguments, so only the returned pointer is used from here on.
  argv = uv_setup_args(argc, argv);

  uv_loop_t* loop = uv_default_loop();
  runtime().prog_start_time = static_cast<double>(uv_now(loop));
  uv_disable_stdio_inheritance();
  InitDebugDispatch(loop);

  std::vector<std::string> script_args, exec_args;
  ParseCommandLine(argc, argv, &script_args, &exec_args);
  RaiseDescriptorLimit();
  InstallSignalHandlers();

  uint64_t images_start = uv_hrtime();
  std::string damaged_image;
  if (!LoadStartupImages(argv[0], &damaged_image)) {
    fprintf(stderr, "the application image in %s is damaged or was made for another build\n",
            damaged_image.c_str());
    Exit(kDamagedImageExitCode);
  }
  if (!Engine::InitializeProcess(runtime().options.engine, EngineBuildId()))
    FatalError("kesh::Start", "JS_Init failed");
  SetEngineInitialized();
  int code;
  {
    // The inner block destroys the engine before ShutdownProcess, as the engine library must have
    // no live context when it shuts down.
    Engine engine(runtime().options.engine, loop, ImagesForEngine());
    if (!engine.ok()) FatalError("kesh::Start", "cannot create the engine context");
    // The time covers reading the images, initializing the library and creating the engine;
    // 2500000 ns prints as 2.500 ms.
    if (runtime().options.engine.profile_deserialization)
      fprintf(stderr, "[Snapshot loading and deserialization took %0.3f ms]\n",
              (uv_hrtime() - images_start) / 1e6);
    runtime().engine = &engine;
    code = RunEnvironment(&engine, script_args, exec_args);
    runtime().engine = nullptr;
  }
  Engine::ShutdownProcess();
  CloseDebugDispatch();
  // One non-blocking pass lets callbacks of handles that are already closing run.
  uv_run(loop, UV_RUN_NOWAIT);
  SetExitStatus(code);
  return code;
}

}  // namespace kesh
