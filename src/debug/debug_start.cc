#include "debug/debug_start.h"

#include <js/Interrupt.h>

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/async_wrap.h"
#include "core/engine.h"
#include "core/runtime.h"
#include "core/util.h"
#include "debug/debug_session.h"
#include "debugger-agent.h"
#include "image/snapshot_images.h"

namespace kesh {

namespace {

volatile sig_atomic_t early_debug_signal = 0;
uv_async_t dispatch_debug_messages_async;
// The main engine context, for the agent thread's interrupt requests.
std::atomic<JSContext*> main_cx{nullptr};

// The debugger of one environment: the agent, and the protocol once enabled.
class Debug : public EnvironmentPart {
 public:
  explicit Debug(Environment* env)
      : agent(runtime().options.engine, ImagesForEngine()) {}
  ~Debug() override {
    session.reset();
    agent.Stop();
  }
  // The program's code runs as fast as without a debugger until the protocol is first needed.
  std::unique_ptr<DebugSession> NewSession(Environment* env) {
    return std::make_unique<DebugSession>(env, &agent, wait_connect);
  }
  debugger::Agent agent;
  std::unique_ptr<DebugSession> session;
  bool wait_connect = false;
};

// Answers the queued commands; a stop that came with one of them ends the session after it.
void DispatchCommands() {
  Environment* env = runtime().env;
  if (!env || !runtime().debugger_running) return;
  Debug* debug = env->part<Debug>();
  if (!debug->session) debug->session = debug->NewSession(env);
  debug->session->Dispatch();
  if (!runtime().debugger_running && !debug->session->busy()) debug->session.reset();
}

// Agent thread: wakes the main thread whether it waits in the loop or runs script.
void OnAgentCommand(debugger::Agent*) {
  uv_async_send(&dispatch_debug_messages_async);
  if (JSContext* cx = main_cx.load()) JS_RequestInterruptCallback(cx);
}

bool DebugInterrupt(JSContext*) {
  DispatchCommands();
  return true;
}

void DebugSignalHandler(int) { uv_async_send(&dispatch_debug_messages_async); }

void DispatchDebugMessages(uv_async_t*) {
  Environment* env = runtime().env;
  if (!env) return;
  if (!runtime().debugger_running) {
    fprintf(stderr, "Starting debugger agent.\n");
    fflush(stderr);
    JSAutoRealm ar(env->cx(), env->global());
    if (StartDebug(env, false)) EnableDebug(env);
  }
  DispatchCommands();
}

}  // namespace

void InstallEarlyDebugSignalHandler() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = [](int) { early_debug_signal = 1; };
  sigaction(SIGUSR1, &sa, nullptr);
}

void InitDebugDispatch(uv_loop_t* loop) {
  uv_async_init(loop, &dispatch_debug_messages_async, DispatchDebugMessages);
  uv_unref(reinterpret_cast<uv_handle_t*>(&dispatch_debug_messages_async));
}

void CloseDebugDispatch() {
  uv_close(reinterpret_cast<uv_handle_t*>(&dispatch_debug_messages_async), nullptr);
}

void InstallDebugSignalHandler() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = DebugSignalHandler;
  sigfillset(&sa.sa_mask);
  CHECK(sigaction(SIGUSR1, &sa, nullptr) == 0);
  if (early_debug_signal) raise(SIGUSR1);
}

bool StartDebug(Environment* env, bool wait_connect) {
  CHECK(!runtime().debugger_running);
  Debug* debug = env->part<Debug>();
  debug->agent.set_dispatch_handler(OnAgentCommand);
  debug->wait_connect = wait_connect;
  int port = runtime().options.debug_port;
  runtime().debugger_running = debug->agent.Start(port, wait_connect);
  if (!runtime().debugger_running) {
    fprintf(stderr, "Starting debugger on port %d failed\n", port);
    fflush(stderr);
  }
  return runtime().debugger_running;
}

void EnableDebug(Environment* env) {
  if (!runtime().debugger_running) return;
  JSContext* cx = env->cx();
  Debug* debug = env->part<Debug>();
  JS::RootedObject message(cx, JS_NewPlainObject(cx));
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValueArray<2> args(cx);
  JS::RootedValue emit(cx), rval(cx), recv(cx, JS::ObjectValue(*process));
  if (message && SetStringProperty(cx, message, "cmd", "KESH_DEBUG_ENABLED") &&
      JS_GetProperty(cx, process, "emit", &emit) && IsFunction(emit)) {
    JSString* name = JS_NewStringCopyZ(cx, "internalMessage");
    if (name) {
      args[0].setString(name);
      args[1].setObject(*message);
      MakeCallback(env, recv, emit, args, &rval);
    }
  }
  JS_ClearPendingException(cx);
  // Stopping before the first line needs the protocol at once; otherwise the first command
  // sets it up.
  if (debug->wait_connect) debug->session = debug->NewSession(env);
  if (!main_cx.exchange(cx)) JS_AddInterruptCallback(cx, DebugInterrupt);
  // Commands that came while the protocol was being set up.
  uv_async_send(&dispatch_debug_messages_async);
}

void StopDebug(Environment* env) {
  if (!runtime().debugger_running) return;
  Debug* debug = env->part<Debug>();
  debug->agent.Stop();
  runtime().debugger_running = false;
  if (debug->session && !debug->session->busy()) debug->session.reset();
}

void PauseDebug(Environment* env) {
  if (!runtime().debugger_running) return;
  Debug* debug = env->part<Debug>();
  if (!debug->session) debug->session = debug->NewSession(env);
  debug->session->Pause();
}

}  // namespace kesh
