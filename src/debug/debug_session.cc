/*
 * Runs the debugger protocol's script in a global of its own and connects it with the agent. The
 * constructor creates that global, stores the session in a reserved slot, evaluates the script,
 * and calls its `attach` with the wrapped program global and a host object; the object `attach`
 * returns is kept as the protocol. Dispatch, Pause and the destructor call that object's methods
 * by name, while the host functions find the session through the slot. If construction fails, ok()
 * stays false and those calls are skipped.
 */
#include "debug/debug_session.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Debug.h>
#include <js/Object.h>
#include <js/SourceText.h>
#include <js/Wrapper.h>

#include <string>

#include "core/errors.h"
#include "core/natives.h"
#include "core/util.h"

namespace kesh {

namespace {

const uint32_t kSessionSlot = JSCLASS_GLOBAL_SLOT_COUNT;
const JSClass kDebuggerGlobalClass = {"DebuggerGlobal", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(1),
                                      &JS::DefaultGlobalClassOps};

// Null once the session is gone: its script may still be on the stack then.
DebugSession* SessionOf(JSContext* cx) {
  // A native runs in the realm it was defined in, so this is the debugger's global even when the
  // program's own code is further down the stack.
  JSObject* global = JS::CurrentGlobalOrNull(cx);
  return JS::GetMaybePtrFromReservedSlot<DebugSession>(global, kSessionSlot);
}

// send(text): a message for every client
bool Send(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  if (!text) return false;
  // An empty text works too: index 0 of an empty std::u16string is its terminator, and the range
  // then has length zero.
  std::u16string message(JS_GetStringLength(text), u'\0');
  if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(&message[0], message.size()), text))
    return false;
  if (DebugSession* session = SessionOf(cx)) session->agent()->EnqueueMessage(std::move(message));
  args.rval().setUndefined();
  return true;
}

// takeCommand(wait) -> the oldest command of a client, or null: none queued, or (waiting)
// the agent stopped
bool TakeCommand(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::u16string command;
  DebugSession* session = SessionOf(cx);
  if (!session || !session->agent()->TakeCommand(&command, JS::ToBoolean(args.get(0)))) {
    args.rval().setNull();
    return true;
  }
  JSString* text = JS_NewUCStringCopyN(cx, command.data(), command.size());
  if (!text) return false;
  args.rval().setString(text);
  return true;
}

// hasClients()
bool HasClients(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  DebugSession* session = SessionOf(cx);
  args.rval().setBoolean(session && session->agent()->clients() > 0);
  return true;
}

const JSFunctionSpec kHostMethods[] = {
    JS_FN("send", Send, 1, 0),
    JS_FN("takeCommand", TakeCommand, 1, 0),
    JS_FN("hasClients", HasClients, 0, 0),
    JS_FS_END};

// The protocol script, as a function of (exports) evaluated in the debugger's global.
bool LoadProtocol(JSContext* cx, JS::MutableHandleObject exports) {
  const NativeSource* source = FindNativeSource("_debugger_protocol");
  CHECK(source != nullptr);
  // The newline keeps a line comment at the end of the script from swallowing the closing
  // brackets. The opening text shares the script's first line, so reported line numbers match the
  // source.
  std::string text = "(function (exports) {" + std::string(source->source, source->length) + "\n})";
  JS::CompileOptions opts(cx);
  opts.setFileAndLine("_debugger_protocol.js", 1);
  JS::SourceText<mozilla::Utf8Unit> src;
  JS::RootedValue fn(cx);
  if (!src.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, opts, src, &fn))
    return false;
  exports.set(JS_NewPlainObject(cx));
  if (!exports) return false;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*exports);
  JS::RootedValue rval(cx);
  return JS_CallFunctionValue(cx, nullptr, fn, args, &rval);
}

}  // namespace

DebugSession::DebugSession(Environment* env, debugger::Agent* agent, bool break_on_start)
    : env_(env), agent_(agent) {
  JSContext* cx = env->cx();
  JS::RealmOptions options;
  // A Debugger cannot observe its own compartment. The default options give this global a new one,
  // which is why the program's global has to be wrapped below.
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kDebuggerGlobalClass, nullptr,
                                                 JS::DontFireOnNewGlobalHook, options));
  if (!global) {
    ReportPendingException(cx);
    return;
  }
  // Set before the steps that can still fail, so the destructor can clear the slot after a partial
  // construction.
  global_.init(cx, global);
  JSAutoRealm ar(cx, global);
  JS::SetReservedSlot(global, kSessionSlot, JS::PrivateValue(this));
  JS::RootedObject exports(cx), host(cx, JS_NewPlainObject(cx));
  JS::RootedValue debuggee(cx, JS::ObjectValue(*env->global()));
  JS::RootedValue attach(cx), protocol(cx);
  JS::RootedValueArray<2> args(cx);
  if (!JS::InitRealmStandardClasses(cx) || !JS_DefineDebuggerObject(cx, global) || !host ||
      !JS_DefineFunctions(cx, host, kHostMethods) ||
      !JS_WrapValue(cx, &debuggee) || !LoadProtocol(cx, &exports) ||
      !JS_GetProperty(cx, exports, "attach", &attach)) {
    ReportPendingException(cx);
    return;
  }
  JS::RootedValue flag(cx, JS::BooleanValue(break_on_start));
  if (!JS_SetProperty(cx, host, "breakOnStart", flag)) {
    ReportPendingException(cx);
    return;
  }
  args[0].set(debuggee);
  args[1].setObject(*host);
  if (!JS_CallFunctionValue(cx, nullptr, attach, args, &protocol) || !protocol.isObject()) {
    ReportPendingException(cx);
    return;
  }
  protocol_.init(cx, &protocol.toObject());
}

// The slot is cleared after `detach`, so the host functions still reach the agent during that
// call; script left on the stack later finds null instead of a dangling pointer.
DebugSession::~DebugSession() {
  if (ok()) CallProtocol("detach", JS::HandleValueArray::empty());
  if (global_.initialized()) JS::SetReservedSlot(global_, kSessionSlot, JS::PrivateValue(nullptr));
}

// Callers may be in the program's realm, so the call enters the debugger's first. A thrown
// exception is reported here and the caller just gets false; the method's own return value is
// dropped.
bool DebugSession::CallProtocol(const char* name, const JS::HandleValueArray& args) {
  JSContext* cx = env_->cx();
  JSAutoRealm ar(cx, global_);
  JS::RootedObject protocol(cx, protocol_);
  JS::RootedValue rval(cx);
  bool ok = JS_CallFunctionName(cx, protocol, name, args, &rval);
  if (!ok && !JS_IsExceptionPending(cx)) return false;  // terminated
  if (!ok) ReportPendingException(cx);
  return ok;
}

void DebugSession::Dispatch() {
  if (!ok() || busy_) return;
  // The interrupt callback can fire while the protocol script runs and lead back here; the flag
  // makes that inner call return at once. It is cleared whether or not the call succeeded.
  busy_ = true;
  CallProtocol("dispatch", JS::HandleValueArray::empty());
  busy_ = false;
}

void DebugSession::Pause() {
  if (ok()) CallProtocol("requestPause", JS::HandleValueArray::empty());
}

}  // namespace kesh
