// The contextify binding: ContextifyScript compiles script text once and runs it in this
// context or in the context made for a sandbox object (makeContext), optionally under a time
// limit.
//
// A sandbox's context is a global of its own. A script run there has the sandbox's proxy (see
// sandbox_proxy.h) on its scope chain, so declarations land on the sandbox and names read the
// sandbox first; names the script assigns without declaring them land on the context's global
// and are copied to the sandbox after the run.
#include <jsfriendapi.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Debug.h>
#include <js/Exception.h>
#include <js/experimental/JSStencil.h>
#include <js/Realm.h>
#include <js/WeakMap.h>
#include <js/Wrapper.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/base_object.h"
#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "vm/sandbox_proxy.h"
#include "vm/script_cache.h"
#include "core/util.h"
#include "vm/watchdog.h"

namespace kesh {

namespace {

const char kDefaultFilename[] = "evalmachine.<anonymous>";
const char kTimedOut[] = "Script execution timed out.";

// State of the binding, reached from its functions' reserved slot 0: the contexts by sandbox
// (a weak map, so a context lives as long as its sandbox or code running in it), and the
// debug context once made. It lives until the engine's last collection, which is when the
// compiled scripts cached for the engine must go too.
enum StateSlot { kContextsSlot, kDebugGlobalSlot, kStateSlotCount };
const JSClassOps kStateOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              [](JS::GCContext*, JSObject*) { ClearScriptCache(); },
                              nullptr, nullptr, nullptr};
const JSClass kStateClass = {"ContextifyState",
                             JSCLASS_HAS_RESERVED_SLOTS(kStateSlotCount) | JSCLASS_FOREGROUND_FINALIZE,
                             &kStateOps};

JSObject* StateOf(const JS::CallArgs& args) {
  return &js::GetFunctionNativeReserved(&args.callee(), 0).toObject();
}

// The sandbox proxy of a sandbox made into a context, or null.
bool FindContext(JSContext* cx, JS::HandleObject state, JS::HandleObject sandbox,
                 JS::MutableHandleObject proxy) {
  JS::RootedObject contexts(cx, &JS::GetReservedSlot(state, kContextsSlot).toObject());
  JS::RootedValue entry(cx);
  if (!JS::GetWeakMapEntry(cx, contexts, sandbox, &entry)) return false;
  proxy.set(entry.isObject() ? &entry.toObject() : nullptr);
  return true;
}

// Every global besides the main one: the runtime's extras, and the main environment for the
// natives that run in it.
JSObject* NewContextGlobal(JSContext* cx, Environment* env, JS::HandleObject same_compartment_as) {
  JSObject* global = runtime().engine->NewGlobal(same_compartment_as);
  if (!global) {
    if (!JS_IsExceptionPending(cx)) JS_ReportOutOfMemory(cx);
    return nullptr;
  }
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), env);
  return global;
}

struct ScriptOptions {
  std::string filename = kDefaultFilename;
  bool display_errors = true;
  uint64_t timeout = 0;  // milliseconds; 0 for none
};

// Undefined or a string mean the defaults (a string names the file when compiling); anything
// else must be an object.
bool ReadOptions(JSContext* cx, JS::HandleValue value, bool compiling, ScriptOptions* out) {
  if (value.isUndefined()) return true;
  if (value.isString()) {
    if (!compiling) return true;
    Utf8Value name(cx, value);
    if (!name.ok()) return false;
    out->filename.assign(name.get(), name.length());
    return true;
  }
  if (!value.isObject()) return ThrowTypeError(cx, "options must be an object");
  JS::RootedObject options(cx, &value.toObject());
  JS::RootedValue v(cx);
  if (compiling) {
    if (!JS_GetProperty(cx, options, "filename", &v)) return false;
    if (!v.isUndefined()) {
      Utf8Value name(cx, v);
      if (!name.ok()) return false;
      out->filename.assign(name.get(), name.length());
    }
  } else {
    if (!JS_GetProperty(cx, options, "timeout", &v)) return false;
    if (!v.isUndefined()) {
      double ms = 0;
      if (!JS::ToNumber(cx, v, &ms)) return false;
      ms = std::trunc(ms);
      if (!(ms > 0)) return ThrowRangeError(cx, "timeout must be a positive number");
      out->timeout = ms < 9007199254740992.0 ? static_cast<uint64_t>(ms) : UINT64_MAX;
    }
  }
  if (!JS_GetProperty(cx, options, "displayErrors", &v)) return false;
  if (!v.isUndefined()) out->display_errors = JS::ToBoolean(v);
  return true;
}

// The text (argument 0) and options (argument 1) of a call that compiles; the text is kept
// for the source lines of reports.
bool ReadSource(JSContext* cx, const JS::CallArgs& args, std::string* source, ScriptOptions* options) {
  Utf8Value code(cx, args.get(0));
  if (!code.ok() || !ReadOptions(cx, args.get(1), true, options)) return false;
  source->assign(code.get(), code.length());
  RegisterScriptSource(options->filename, *source);
  return true;
}

// Gives the pending exception its source line (AppendExceptionLine) and leaves it pending.
void DecoratePendingError(JSContext* cx) {
  JS::ExceptionStack es(cx);
  if (!JS::StealPendingExceptionStack(cx, &es)) return;
  AppendExceptionLine(cx, es.exception(), es.stack());
  JS::SetPendingExceptionStack(cx, es);
}

// Runs a script of the current realm, with `scope` (empty, or the sandbox proxy) on its scope
// chain. A run stopped by the time limit returns false with nothing pending and sets
// `timed_out`.
bool RunScript(JSContext* cx, JS::HandleScript script, JS::HandleObjectVector scope,
               const ScriptOptions& options, JS::MutableHandleValue rval, bool* timed_out) {
  // import() in a file's code resolves against that file.
  const char* filename = JS_GetScriptFilename(script);
  if (filename && filename[0] == '/') {
    JSString* name = JS_NewStringCopyZ(cx, filename);
    if (!name) return false;
    JS::SetScriptPrivate(script, JS::StringValue(name));
  }
  bool ok;
  if (options.timeout == 0) {
    ok = scope.empty() ? JS_ExecuteScript(cx, script, rval) : JS_ExecuteScript(cx, scope, script, rval);
  } else {
    Watchdog watchdog(runtime().engine, options.timeout);
    ok = scope.empty() ? JS_ExecuteScript(cx, script, rval) : JS_ExecuteScript(cx, scope, script, rval);
    *timed_out = watchdog.Stop() && !ok && !JS_IsExceptionPending(cx);
  }
  if (!ok && options.display_errors && JS_IsExceptionPending(cx)) DecoratePendingError(cx);
  return ok;
}

// Instantiates a compiled script in the current realm and runs it (RunScript).
bool Execute(JSContext* cx, JS::Stencil* stencil, JS::HandleObjectVector scope,
             const ScriptOptions& options, JS::MutableHandleValue rval, bool* timed_out) {
  JS::InstantiateOptions instantiate;
  JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, instantiate, stencil));
  return script && RunScript(cx, script, scope, options, rval, timed_out);
}

// Globals a run created by assignment (`x = 1`) become properties of the sandbox, unless it
// has an own property of that name. Properties that cannot be defined are skipped.
bool CopyGlobals(JSContext* cx, JS::HandleObject proxy) {
  JS::RootedObject sandbox(cx, SandboxOf(proxy)), global(cx, GlobalOf(proxy));
  JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
  if (!JS_Enumerate(cx, global, &ids)) return false;
  JS::RootedId id(cx);
  JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> found(cx);
  JS::Rooted<JS::PropertyDescriptor> desc(cx);
  JS::RootedValue sandbox_value(cx, JS::ObjectValue(*sandbox));
  for (size_t i = 0; i < ids.length(); i++) {
    id = ids[i];
    bool own = false;
    if (!JS_HasOwnPropertyById(cx, sandbox, id, &own)) return false;
    if (own) continue;
    if (!JS_GetOwnPropertyDescriptorById(cx, global, id, &found)) return false;
    if (found.isNothing()) continue;
    desc = *found;
    if (desc.hasValue() && desc.value().isObject() &&
        (&desc.value().toObject() == global || &desc.value().toObject() == proxy))
      desc.setValue(sandbox_value);
    JS::ObjectOpResult ignored;
    if (!JS_DefinePropertyById(cx, sandbox, id, desc, ignored)) {
      if (!JS_IsExceptionPending(cx)) return false;
      JS_ClearPendingException(cx);
    }
  }
  return true;
}

class ContextifyScript : public BaseObject {
 public:
  static const JSClass kClass;

  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args.isConstructing()) return ThrowTypeError(cx, "Must call vm.Script as a constructor.");
    JS::RootedObject obj(cx, NewWrapperObject(cx, &kClass, args));
    if (!obj) return false;
    std::string source;
    ScriptOptions options;
    if (!ReadSource(cx, args, &source, &options)) return false;
    RefPtr<JS::Stencil> stencil = CompileScript(cx, ScriptScope::kGlobal, options.filename, source);
    if (!stencil) {
      if (options.display_errors) DecoratePendingError(cx);
      return false;
    }
    new ContextifyScript(Environment::GetCurrent(cx), obj, std::move(options.filename),
                         std::move(source), std::move(stencil));
    args.rval().setObject(*obj);
    return true;
  }

  // runInThisContext([options]) -> the completion value, in the caller's global
  static bool RunInThisContext(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptOptions options;
    if (!ReadOptions(cx, args.get(0), false, &options)) return false;
    ContextifyScript* self = Receiver(cx, args);
    if (!self) return false;
    JS::RootedObjectVector no_scope(cx);
    bool timed_out = false;
    if (Execute(cx, self->global_stencil_, no_scope, options, args.rval(), &timed_out)) return true;
    return timed_out ? ThrowError(cx, kTimedOut) : false;
  }

  static bool RunInContext(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args.get(0).isObject())
      return ThrowTypeError(cx, "contextifiedSandbox argument must be an object.");
    JS::RootedObject state(cx, StateOf(args)), sandbox(cx, &args[0].toObject()), proxy(cx);
    if (!FindContext(cx, state, sandbox, &proxy)) return false;
    if (!proxy) return ThrowTypeError(cx, "sandbox argument must have been converted to a context.");
    ScriptOptions options;
    if (!ReadOptions(cx, args.get(1), false, &options)) return false;
    ContextifyScript* self = Receiver(cx, args);
    if (!self) return false;
    JS::Stencil* stencil = self->SandboxStencil(cx);
    if (!stencil) return false;
    JS::RootedObjectVector scope(cx);
    if (!scope.append(proxy)) {
      JS_ReportOutOfMemory(cx);
      return false;
    }
    bool ok, timed_out = false;
    {
      JSAutoRealm ar(cx, GlobalOf(proxy));
      ok = Execute(cx, stencil, scope, options, args.rval(), &timed_out) && CopyGlobals(cx, proxy);
    }
    if (timed_out) return ThrowError(cx, kTimedOut);
    return ok && JS_WrapValue(cx, args.rval());
  }

 private:
  ContextifyScript(Environment* env, JS::HandleObject object, std::string filename,
                   std::string source, RefPtr<JS::Stencil> stencil)
      : BaseObject(env, object),
        filename_(std::move(filename)),
        source_(std::move(source)),
        global_stencil_(std::move(stencil)) {
    MakeWeak();
  }

  static ContextifyScript* Receiver(JSContext* cx, const JS::CallArgs& args) {
    ContextifyScript* self = Unwrap<ContextifyScript>(args.thisv());
    if (!self) ThrowTypeError(cx, "Script methods can only be called on script instances.");
    return self;
  }

  // Compiled for a sandbox's scope on the first run in a context.
  JS::Stencil* SandboxStencil(JSContext* cx) {
    if (!sandbox_stencil_) sandbox_stencil_ = CompileScript(cx, ScriptScope::kSandbox, filename_, source_);
    return sandbox_stencil_;
  }

  std::string filename_;
  std::string source_;
  RefPtr<JS::Stencil> global_stencil_;
  RefPtr<JS::Stencil> sandbox_stencil_;
};

const JSClass ContextifyScript::kClass = MakeWrapperClass("ContextifyScript");

// runOnce(code[, options]) -> the completion value of code compiled for this context and run
// once: how the module loader runs each wrapped file. No script object is made and nothing is
// cached in memory; a large file's compiled form is kept on disk between runs.
bool RunOnce(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::string source;
  ScriptOptions options;
  if (!ReadSource(cx, args, &source, &options)) return false;
  JS::RootedScript script(cx, CompileToRunOnce(cx, options.filename, source));
  if (!script) {
    if (options.display_errors) DecoratePendingError(cx);
    return false;
  }
  JS::RootedObjectVector no_scope(cx);
  bool timed_out = false;
  return RunScript(cx, script, no_scope, options, args.rval(), &timed_out);
}

bool MakeContext(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isObject()) return ThrowTypeError(cx, "sandbox argument must be an object.");
  JS::RootedObject state(cx, StateOf(args)), sandbox(cx, &args[0].toObject()), proxy(cx);
  if (!FindContext(cx, state, sandbox, &proxy)) return false;
  CHECK(proxy == nullptr);
  JS::RootedObject global(cx, NewContextGlobal(cx, Environment::GetCurrent(cx), sandbox));
  if (!global) return false;
  {
    JSAutoRealm ar(cx, global);
    proxy = NewSandboxProxy(cx, sandbox, global);
  }
  if (!proxy) return false;
  JS::RootedObject contexts(cx, &JS::GetReservedSlot(state, kContextsSlot).toObject());
  JS::RootedValue entry(cx, JS::ObjectValue(*proxy));
  if (!JS::SetWeakMapEntry(cx, contexts, sandbox, entry)) return false;
  args.rval().setUndefined();
  return true;
}

bool IsContext(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isObject()) return ThrowTypeError(cx, "sandbox must be an object");
  JS::RootedObject state(cx, StateOf(args)), sandbox(cx, &args[0].toObject()), proxy(cx);
  if (!FindContext(cx, state, sandbox, &proxy)) return false;
  args.rval().setBoolean(proxy != nullptr);
  return true;
}

// The debug context: a global in a compartment of its own, where the engine's Debugger can
// observe every other global.
JSObject* DebugGlobal(JSContext* cx, JS::HandleObject state) {
  JS::Value slot = JS::GetReservedSlot(state, kDebugGlobalSlot);
  if (slot.isObject()) return js::UncheckedUnwrap(&slot.toObject());
  JS::RootedObject global(cx, NewContextGlobal(cx, Environment::GetCurrent(cx), nullptr));
  if (!global) return nullptr;
  {
    JSAutoRealm ar(cx, global);
    if (!JS_DefineDebuggerObject(cx, global)) return nullptr;
  }
  JS::RootedObject wrapped(cx, global);
  if (!JS_WrapObject(cx, &wrapped)) return nullptr;
  JS::SetReservedSlot(state, kDebugGlobalSlot, JS::ObjectValue(*wrapped));
  return global;
}

bool RunInDebugContext(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value code(cx, args.get(0));
  if (!code.ok()) return false;
  JS::RootedObject state(cx, StateOf(args));
  JS::RootedObject global(cx, DebugGlobal(cx, state));
  if (!global) return false;
  {
    JSAutoRealm ar(cx, global);
    JS::CompileOptions opts(cx);
    opts.setFileAndLine(kDefaultFilename, 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, code.get(), code.length(), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, opts, text, args.rval()))
      return false;
  }
  return JS_WrapValue(cx, args.rval());
}

// A function whose reserved slot 0 holds the binding's state.
bool DefineStateFunction(JSContext* cx, JS::HandleObject target, const char* name, JSNative fn,
                         unsigned nargs, JS::HandleObject state) {
  JSFunction* f = js::DefineFunctionWithReserved(cx, target, name, fn, nargs, JSPROP_ENUMERATE);
  if (!f) return false;
  js::SetFunctionNativeReserved(JS_GetFunctionObject(f), 0, JS::ObjectValue(*state));
  return true;
}

const JSFunctionSpec kScriptMethods[] = {
    JS_FN("runInThisContext", ContextifyScript::RunInThisContext, 1, JSPROP_ENUMERATE), JS_FS_END};

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject state(cx, JS_NewObject(cx, &kStateClass));
  JS::RootedObject contexts(cx, JS::NewWeakMapObject(cx));
  if (!state || !contexts) return false;
  JS::SetReservedSlot(state, kContextsSlot, JS::ObjectValue(*contexts));
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &ContextifyScript::kClass, ContextifyScript::New, 2,
                            kScriptMethods, &proto) &&
         DefineStateFunction(cx, proto, "runInContext", ContextifyScript::RunInContext, 2, state) &&
         JS_DefineFunction(cx, target, "runOnce", RunOnce, 2, JSPROP_ENUMERATE) &&
         DefineStateFunction(cx, target, "makeContext", MakeContext, 1, state) &&
         DefineStateFunction(cx, target, "isContext", IsContext, 1, state) &&
         DefineStateFunction(cx, target, "runInDebugContext", RunInDebugContext, 1, state);
}

BuiltinBinding binding("contextify", Initialize);

}  // namespace

}  // namespace kesh
