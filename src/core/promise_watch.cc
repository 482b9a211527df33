/*
 * Tells two hooks about the promises a global makes and settles, through the engine's Debugger
 * driven by a small script. The first SetHooks that brings a hook has Start build a separate
 * global and evaluate the script there; the function it returns is kept in switch_. Later calls
 * only run that function with the new hooks, and two nulls detach the debuggee.
 */
#include "core/promise_watch.h"

#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Debug.h>
#include <js/SourceText.h>

#include <cstring>

namespace kesh {

namespace {

const JSClass kWatchGlobalClass = {"PromiseWatch", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// Runs in the watcher's global. A hook of the Debugger may run debuggee script only through
// the Debugger's own call, which also keeps a throw from leaving the hook.
const char kWatchSource[] =
    "(function(debuggee) {\n"
    "  var dbg = new Debugger();\n"
    "  var global = null, init = null, settled = null;\n"
    "  function onNew(p) { init.call(undefined, p); }\n"
    "  function onSettled(p) { settled.call(undefined, p); }\n"
    "  return function(i, s) {\n"
    "    if (!i && !s) {\n"
    "      dbg.onNewPromise = dbg.onPromiseSettled = undefined;\n"
    "      dbg.removeAllDebuggees();\n"
    "      global = init = settled = null;\n"
    "      return;\n"
    "    }\n"
    "    if (!global) global = dbg.addDebuggee(debuggee);\n"
    "    init = i && global.makeDebuggeeValue(i);\n"
    "    settled = s && global.makeDebuggeeValue(s);\n"
    "    dbg.onNewPromise = i ? onNew : undefined;\n"
    "    dbg.onPromiseSettled = s ? onSettled : undefined;\n"
    "  };\n"
    "})";

}  // namespace

// The watcher needs a global of its own, because a Debugger cannot observe its own compartment.
bool PromiseWatch::Start(JSContext* cx, JS::HandleObject debuggee) {
  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kWatchGlobalClass, nullptr,
                                                 JS::DontFireOnNewGlobalHook, options));
  if (!global) return false;
  JSAutoRealm ar(cx, global);
  JS::CompileOptions compile(cx);
  compile.setFileAndLine("promise_watch", 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  JS::RootedValue make(cx), fn(cx), arg(cx, JS::ObjectValue(*debuggee));
  // The order matters: the Debugger is defined before the script that uses it is called, and
  // debuggee is wrapped for the new global before it is passed in.
  if (!JS::InitRealmStandardClasses(cx) || !JS_DefineDebuggerObject(cx, global) ||
      !source.init(cx, kWatchSource, strlen(kWatchSource), JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, compile, source, &make) || !JS_WrapValue(cx, &arg) ||
      !JS::Call(cx, JS::UndefinedHandleValue, make, JS::HandleValueArray(arg), &fn) ||
      !fn.isObject())
    return false;
  // Set only once all steps have succeeded, so after a failure the next SetHooks starts afresh.
  global_ = global;
  switch_ = &fn.toObject();
  return true;
}

bool PromiseWatch::SetHooks(JSContext* cx, JS::HandleObject debuggee, JS::HandleObject init,
                            JS::HandleObject settled) {
  if (!global_) {
    // With no watcher there is nothing to turn off, so none is built.
    if (!init && !settled) return true;
    if (!Start(cx, debuggee)) return false;
  }
  JSAutoRealm ar(cx, global_);
  JS::RootedValueArray<2> args(cx);
  args[0].setObjectOrNull(init);
  args[1].setObjectOrNull(settled);
  JS::RootedValue fn(cx, JS::ObjectValue(*switch_)), rval(cx);
  // The hooks come from another realm and are wrapped after entering the watcher's.
  return JS_WrapValue(cx, args[0]) && JS_WrapValue(cx, args[1]) &&
         JS::Call(cx, JS::UndefinedHandleValue, fn, args, &rval);
}

}  // namespace kesh
