/*
 * Runs the debugger's script environment on its own thread and passes UTF-16 text between it and
 * the main thread through two queues under one mutex. Text for clients enters messages_, an async
 * signal wakes the agent's loop, and DeliverMessages hands it to the script's `_debugAPI` object
 * as onmessage or onclose. Client commands come back through that object's sendCommand into
 * commands_, where TakeCommand picks them up. Start blocks on a semaphore until the script reports
 * whether it listens; Stop queues a close message, joins the thread and only then closes the loop.
 */
#include "debugger-agent.h"

#include <js/Object.h>

#include "core/async_wrap.h"
#include "core/errors.h"
#include "core/util.h"
#include "kesh.h"

namespace kesh {
namespace debugger {

namespace {

// The reserved slot holds the Agent pointer, and the address of this class is what AgentOf uses to
// recognise a receiver.
const JSClass kDebugApiClass = {"DebugAPI", JSCLASS_HAS_RESERVED_SLOTS(1)};

// Null for a foreign receiver, and also for a genuine API object whose slot RunEnvironment has
// cleared at its end.
Agent* AgentOf(const JS::CallArgs& args) {
  JSObject* self = args.thisv().isObject() ? &args.thisv().toObject() : nullptr;
  if (!self || JS::GetClass(self) != &kDebugApiClass) return nullptr;
  return JS::GetMaybePtrFromReservedSlot<Agent>(self, 0);
}

bool WrongReceiver(JSContext* cx) { return ThrowTypeError(cx, "Illegal invocation"); }

void Listening(Agent* agent) { agent->NotifyListen(true); }
void ListenFailed(Agent* agent) { agent->NotifyListen(false); }
void Wait(Agent* agent) { agent->NotifyWait(); }

// notifyListen(), notifyListenFailed(), notifyWait()
template <void (*notify)(Agent*)>
bool Notify(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Agent* agent = AgentOf(args);
  if (!agent) return WrongReceiver(cx);
  notify(agent);
  args.rval().setUndefined();
  return true;
}

// notifyClients(count)
bool NotifyClients(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Agent* agent = AgentOf(args);
  if (!agent) return WrongReceiver(cx);
  int32_t count = 0;
  if (!JS::ToInt32(cx, args.get(0), &count)) return false;
  agent->NotifyClients(count);
  args.rval().setUndefined();
  return true;
}

// sendCommand(text)
bool SendCommand(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Agent* agent = AgentOf(args);
  if (!agent) return WrongReceiver(cx);
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  if (!text) return false;
  // Sized first because the copy fills an existing range of exactly that many UTF-16 units.
  std::u16string command(JS_GetStringLength(text), u'\0');
  if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(&command[0], command.size()), text))
    return false;
  agent->SendCommand(std::move(command));
  args.rval().setUndefined();
  return true;
}

const JSFunctionSpec kDebugApiMethods[] = {
    JS_FN("notifyListen", Notify<Listening>, 0, 0),
    JS_FN("notifyListenFailed", Notify<ListenFailed>, 0, 0),
    JS_FN("notifyWait", Notify<Wait>, 0, 0),
    JS_FN("notifyClients", NotifyClients, 1, 0),
    JS_FN("sendCommand", SendCommand, 1, 0),
    JS_FS_END};

JSObject* NewDebugApi(JSContext* cx, Agent* agent) {
  JS::RootedObject api(cx, JS_NewObject(cx, &kDebugApiClass));
  if (!api) return nullptr;
  JS::SetReservedSlot(api, 0, JS::PrivateValue(agent));
  if (!JS_DefineFunctions(cx, api, kDebugApiMethods) ||
      !SetNumberProperty(cx, api, "port", agent->port()))
    return nullptr;
  return api;
}

}  // namespace

Agent::Agent(const EngineOptions& options, const EngineImages& images)
    : options_(options), images_(images) {
  CHECK(uv_sem_init(&start_semaphore_, 0) == 0);
}

Agent::~Agent() {
  Stop();
  uv_sem_destroy(&start_semaphore_);
}

// The signal handle and the shared fields are set up before the thread exists, since the thread
// uses them at once. Failure paths close the loop again, so a later Start can initialise it anew.
bool Agent::Start(int port, bool wait) {
  if (state_ == kRunning) return false;
  if (uv_loop_init(&child_loop_) != 0) return false;
  uv_async_init(&child_loop_, &child_signal_, OnChildSignal);
  child_signal_.data = this;
  // Unreferenced, the signal alone does not keep the agent's uv_run going; the loop can end once
  // the script's own handles are closed.
  uv_unref(reinterpret_cast<uv_handle_t*>(&child_signal_));
  port_ = port;
  clients_.store(0);
  {
    std::lock_guard<std::mutex> lock(message_lock_);
    wait_ = wait;
    messages_.clear();
    commands_.clear();
    commands_closed_ = false;
  }
  listening_ = false;
  start_reported_ = false;
  if (uv_thread_create(&thread_, WorkerRun, this) != 0) {
    CloseLoop();
    return false;
  }
  uv_sem_wait(&start_semaphore_);
  if (!listening_) {
    uv_thread_join(&thread_);
    CloseLoop();
    return false;
  }
  state_ = kRunning;
  return true;
}

// The close goes to the back of the queue, so text queued earlier is delivered first. The loop is
// closed after the join because the thread runs on it until then.
void Agent::Stop() {
  if (state_ != kRunning) return;
  {
    std::lock_guard<std::mutex> lock(message_lock_);
    messages_.push_back(Message{true, std::u16string()});
    // Held messages must not keep the close from its turn.
    wait_ = false;
  }
  uv_async_send(&child_signal_);
  uv_thread_join(&thread_);
  CloseLoop();
  {
    std::lock_guard<std::mutex> lock(message_lock_);
    messages_.clear();
    commands_.clear();
    commands_closed_ = true;
  }
  command_ready_.notify_all();
  state_ = kStopped;
}

void Agent::CloseLoop() {
  uv_close(reinterpret_cast<uv_handle_t*>(&child_signal_), nullptr);
  // uv_close finishes only in a turn of the loop; without this run uv_loop_close would report the
  // loop as busy and the CHECK would fail.
  uv_run(&child_loop_, UV_RUN_NOWAIT);
  CHECK(uv_loop_close(&child_loop_) == 0);
}

void Agent::EnqueueMessage(std::u16string message) {
  if (state_ != kRunning) return;
  {
    std::lock_guard<std::mutex> lock(message_lock_);
    messages_.push_back(Message{false, std::move(message)});
  }
  uv_async_send(&child_signal_);
}

bool Agent::TakeCommand(std::u16string* command, bool wait) {
  std::unique_lock<std::mutex> lock(message_lock_);
  // Closing wakes the waiter but does not discard commands: if the thread ends with two queued,
  // two calls still return true and the third returns false, unless Stop has cleared the queue.
  if (wait) command_ready_.wait(lock, [this] { return !commands_.empty() || commands_closed_; });
  if (commands_.empty()) return false;
  *command = std::move(commands_.front());
  commands_.pop_front();
  return true;
}

void Agent::NotifyListen(bool listening) {
  // Only the first report counts. After a successful listen, the final NotifyListen(false) in
  // RunEnvironment must not post again, or the next Start would get past its wait before its
  // server had reported.
  if (start_reported_) return;
  start_reported_ = true;
  listening_ = listening;
  uv_sem_post(&start_semaphore_);
}

void Agent::NotifyWait() {
  {
    std::lock_guard<std::mutex> lock(message_lock_);
    wait_ = false;
  }
  // Messages held so far already used up their signals, so a new one is needed to get them
  // delivered.
  uv_async_send(&child_signal_);
}

void Agent::SendCommand(std::u16string command) {
  {
    std::lock_guard<std::mutex> lock(message_lock_);
    commands_.push_back(std::move(command));
  }
  command_ready_.notify_all();
  // Called without the lock, so the handler may call TakeCommand, which locks the same mutex.
  if (dispatch_handler_) dispatch_handler_(this);
}

void Agent::WorkerRun(void* arg) {
  Agent* agent = static_cast<Agent*>(arg);
  agent->RunEnvironment();
  {
    // Whatever happens to the thread, the main side stops waiting for commands.
    std::lock_guard<std::mutex> lock(agent->message_lock_);
    agent->commands_closed_ = true;
  }
  agent->command_ready_.notify_all();
}

// Each way out reports through NotifyListen, because Start is blocked until it does. The engine is
// declared before the environment and so outlives it.
void Agent::RunEnvironment() {
  Engine engine(options_, &child_loop_, images_);
  if (!engine.ok()) {
    NotifyListen(false);
    return;
  }
  JSContext* cx = engine.cx();
  JS::RootedObject global(cx, engine.NewGlobal());
  if (!global) {
    NotifyListen(false);
    return;
  }
  JSAutoRealm ar(cx, global);
  const std::vector<std::string> args = {"kesh", "--debug-agent"};
  std::unique_ptr<Environment> env = NewEnvironment(cx, global, args, args);
  JS::RootedObject api(cx, env ? NewDebugApi(cx, this) : nullptr);
  JS::RootedObject process(cx, env ? env->process_object() : nullptr);
  JS::RootedValue api_value(cx, JS::ObjectOrNullValue(api));
  // Without an environment `api` is null too, and testing it first keeps `process` from being
  // used.
  if (!api || !JS_SetProperty(cx, process, "_debugAPI", api_value)) {
    ReportPendingException(cx);
    NotifyListen(false);
    return;
  }
  // Set only once `_debugAPI` is in place; until then DeliverMessages returns and leaves the queue
  // as it is.
  child_env_ = env.get();
  LoadEnvironment(env.get());
  uv_run(&child_loop_, UV_RUN_DEFAULT);
  // A bootstrap that failed before the server listened must still release Start.
  NotifyListen(false);
  // Script that still holds the object now gets "Illegal invocation" instead of reaching the
  // agent.
  JS::SetReservedSlot(api, 0, JS::PrivateValue(nullptr));
  env->CleanupHandles();
  child_env_ = nullptr;
}

void Agent::OnChildSignal(uv_async_t* handle) {
  static_cast<Agent*>(handle->data)->DeliverMessages();
}

void Agent::DeliverMessages() {
  if (!child_env_) return;
  JSContext* cx = child_env_->cx();
  JSAutoRealm ar(cx, child_env_->global());
  JS::RootedObject process(cx, child_env_->process_object());
  JS::RootedValue api_value(cx);
  if (!JS_GetProperty(cx, process, "_debugAPI", &api_value) || !api_value.isObject()) return;
  JS::RootedObject api(cx, &api_value.toObject());
  // libuv may merge several sends into one callback, so one call has to drain the queue.
  for (;;) {
    Message message;
    {
      // Held only while taking one message: the callback below may run sendCommand or notifyWait,
      // which lock this non-recursive mutex.
      std::lock_guard<std::mutex> lock(message_lock_);
      if (messages_.empty()) return;
      // Held text at the front stops the messages behind it as well, which keeps their order.
      if (!messages_.front().close && wait_) return;
      message = std::move(messages_.front());
      messages_.pop_front();
    }
    JS::RootedValueArray<1> args(cx);
    if (!message.close) {
      JSString* text = JS_NewUCStringCopyN(cx, message.text.data(), message.text.size());
      if (!text) return;
      args[0].setString(text);
    }
    JS::RootedValue rval(cx);
    MakeCallback(child_env_, api, message.close ? "onclose" : "onmessage",
                 message.close ? JS::HandleValueArray::empty() : JS::HandleValueArray(args), &rval);
  }
}

}  // namespace debugger
}  // namespace kesh
