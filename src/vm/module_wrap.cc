// The module_wrap binding: ES modules compiled, linked and run by the engine, for the loader of
// lib/_esm_loader.js. Script holds a module as a wrap object; the engine's hooks (resolving an
// import, filling import.meta, a dynamic import()) call back into the loader's functions.
#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Modules.h>
#include <js/ErrorReport.h>
#include <js/Promise.h>
#include <js/SourceText.h>

#include <string>

#include "core/args.h"
#include "core/binding.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/microtask_queue.h"
#include "core/util.h"

namespace kesh {

namespace {

enum WrapSlot { kModuleSlot, kUrlSlot, kWrapSlotCount };

const JSClass kWrapClass = {"ModuleWrap", JSCLASS_HAS_RESERVED_SLOTS(kWrapSlotCount)};

// The loader's functions the engine's hooks call.
class ModuleHooks : public EnvironmentPart {
 public:
  explicit ModuleHooks(Environment* env)
      : loader(env->cx()), resolve(env->cx()), meta(env->cx()), import(env->cx()) {}
  JS::PersistentRooted<JSObject*> loader;   // (): loads the loader, which sets the others
  JS::PersistentRooted<JSObject*> resolve;  // (specifier, referrerUrl) -> wrap
  JS::PersistentRooted<JSObject*> meta;     // (meta, url): fills import.meta
  JS::PersistentRooted<JSObject*> import;   // (specifier, referrerUrl) -> linked wrap
};

JSObject* WrapOf(JS::HandleValue v) {
  if (!v.isObject() || JS::GetClass(&v.toObject()) != &kWrapClass) return nullptr;
  return &v.toObject();
}

JSObject* ModuleOf(JSObject* wrap) { return &JS::GetReservedSlot(wrap, kModuleSlot).toObject(); }

// The referrer of a hook as script sees it: a module's or a module file's url, or undefined
// (code without a file, such as -e).
JS::Value ReferrerUrl(JS::HandleValue priv) {
  if (priv.isString()) return priv;
  if (priv.isObject() && JS::GetClass(&priv.toObject()) == &kWrapClass)
    return JS::GetReservedSlot(&priv.toObject(), kUrlSlot);
  return JS::UndefinedValue();
}

bool CallHook(JSContext* cx, JS::HandleObject hook, JS::HandleString specifier,
              JS::HandleValue priv, JS::MutableHandleValue rval) {
  if (!hook) return ThrowError(cx, "the module loader is not set up");
  JS::RootedValueArray<2> args(cx);
  args[0].setString(specifier);
  args[1].set(ReferrerUrl(priv));
  JS::RootedValue fn(cx, JS::ObjectValue(*hook));
  return JS::Call(cx, JS::UndefinedHandleValue, fn, args, rval);
}

// A module the loader could not find is reported at the import that names it: the error is
// made again with the importer's file, line and column.
void PlaceNotFound(JSContext* cx, JS::HandleValue priv, JS::HandleString specifier) {
  JS::RootedValue error(cx), code(cx);
  if (!priv.isObject() || !JS_GetPendingException(cx, &error) || !error.isObject()) return;
  JS::RootedObject error_object(cx, &error.toObject());
  bool not_found = false;
  if (!JS_GetProperty(cx, error_object, "code", &code) || !code.isString() ||
      !JS_StringEqualsAscii(cx, code.toString(), "MODULE_NOT_FOUND", &not_found) || !not_found)
    return;
  JS::RootedObject importer(cx, ModuleOf(&priv.toObject()));
  JS::RootedObject requests(cx, JS::GetRequestedModules(cx, importer));
  uint32_t count = 0;
  if (!requests || !JS::GetArrayLength(cx, requests, &count)) return;
  JS::RootedValue request(cx), message(cx), placed(cx);
  for (uint32_t i = 0; i < count; i++) {
    if (!JS_GetElement(cx, requests, i, &request)) return;
    JSString* named = JS::GetRequestedModuleSpecifier(cx, request);
    int32_t order = 1;
    if (!named || !JS_CompareStrings(cx, named, specifier, &order)) return;
    if (order != 0) continue;
    uint32_t line = 0, column = 0;
    JS::GetRequestedModuleSourcePos(cx, request, &line, &column);
    JS::RootedString file(cx, JS::GetReservedSlot(&priv.toObject(), kUrlSlot).toString());
    if (!JS_GetProperty(cx, error_object, "message", &message) || !message.isString()) return;
    JS::RootedString text(cx, message.toString());
    JS::Rooted<mozilla::Maybe<JS::Value>> no_cause(cx);
    if (!JS::CreateError(cx, JSEXN_ERR, nullptr, file, line, column, nullptr, text, no_cause,
                         &placed))
      return;
    JS::RootedObject placed_object(cx, &placed.toObject());
    if (!JS_SetProperty(cx, placed_object, "code", code)) return;
    JS_SetPendingException(cx, placed);
    return;
  }
}

JSObject* ResolveHook(JSContext* cx, JS::HandleValue priv, JS::HandleObject request) {
  JS::RootedString specifier(cx, JS::GetModuleRequestSpecifier(cx, request));
  if (!specifier) return nullptr;
  JS::RootedValue wrap(cx);
  ModuleHooks* hooks = Environment::GetCurrent(cx)->part<ModuleHooks>();
  if (!CallHook(cx, hooks->resolve, specifier, priv, &wrap)) {
    PlaceNotFound(cx, priv, specifier);
    return nullptr;
  }
  if (!WrapOf(wrap)) {
    ThrowTypeError(cx, "the module loader's resolve hook must return a module");
    return nullptr;
  }
  return ModuleOf(&wrap.toObject());
}

bool MetadataHook(JSContext* cx, JS::HandleValue priv, JS::HandleObject meta) {
  ModuleHooks* hooks = Environment::GetCurrent(cx)->part<ModuleHooks>();
  if (!hooks->meta) return true;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*meta);
  args[1].set(ReferrerUrl(priv));
  JS::RootedValue fn(cx, JS::ObjectValue(*hooks->meta)), ignored(cx);
  return JS::Call(cx, JS::UndefinedHandleValue, fn, args, &ignored);
}

// What the job of an import() needs. A function keeps only two values of its own, so they are
// held by an object in its first one.
enum ImportSlot { kImportPriv, kImportRequest, kImportPromise, kImportSlotCount };
const JSClass kImportClass = {"ImportJob", JSCLASS_HAS_RESERVED_SLOTS(kImportSlotCount)};

// The job that finishes an import(): the loader loads and links the module, the engine runs it,
// and the promise of import() settles with its namespace or the error. The engine wants this
// done after its hook returned, as a job of its own.
bool FinishImport(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSObject* state = &js::GetFunctionNativeReserved(&args.callee(), 0).toObject();
  JS::RootedValue priv(cx, JS::GetReservedSlot(state, kImportPriv));
  JS::RootedObject request(cx, &JS::GetReservedSlot(state, kImportRequest).toObject());
  JS::RootedObject promise(cx, &JS::GetReservedSlot(state, kImportPromise).toObject());
  args.rval().setUndefined();
  JS::RootedString specifier(cx, JS::GetModuleRequestSpecifier(cx, request));
  ModuleHooks* hooks = Environment::GetCurrent(cx)->part<ModuleHooks>();
  JS::RootedValue wrap(cx), evaluated(cx);
  JS::RootedObject outcome(cx);
  if (specifier && !hooks->import && hooks->loader) {
    JS::RootedValue fn(cx, JS::ObjectValue(*hooks->loader)), ignored(cx);
    if (!JS::Call(cx, JS::UndefinedHandleValue, fn, JS::HandleValueArray::empty(), &ignored))
      specifier = nullptr;
  }
  if (specifier && CallHook(cx, hooks->import, specifier, priv, &wrap) && WrapOf(wrap)) {
    JS::RootedObject module(cx, ModuleOf(&wrap.toObject()));
    if (JS::ModuleEvaluate(cx, module, &evaluated)) outcome = &evaluated.toObject();
  } else if (specifier && !JS_IsExceptionPending(cx)) {
    ThrowTypeError(cx, "the module loader's import hook must return a module");
  }
  if (!outcome) {
    JS::RootedValue error(cx);
    if (!JS_GetPendingException(cx, &error)) return false;
    JS_ClearPendingException(cx);
    outcome = JS::CallOriginalPromiseReject(cx, error);
    if (!outcome) return false;
  }
  return JS::FinishDynamicModuleImport(cx, outcome, priv, request, promise);
}

bool DynamicImportHook(JSContext* cx, JS::HandleValue priv, JS::HandleObject request,
                       JS::HandleObject promise) {
  JSFunction* fn = js::NewFunctionWithReserved(cx, FinishImport, 0, 0, "import");
  if (!fn) return false;
  JS::RootedObject job(cx, JS_GetFunctionObject(fn));
  JSObject* state = JS_NewObject(cx, &kImportClass);
  if (!state) return false;
  JS::SetReservedSlot(state, kImportPriv, priv);
  JS::SetReservedSlot(state, kImportRequest, JS::ObjectValue(*request));
  JS::SetReservedSlot(state, kImportPromise, JS::ObjectValue(*promise));
  js::SetFunctionNativeReserved(job, 0, JS::ObjectValue(*state));
  return Environment::GetCurrent(cx)->microtasks()->enqueuePromiseJob(cx, nullptr, job, nullptr,
                                                                     nullptr);
}

// compile(source, url) -> a module, not yet linked; a syntax error is thrown with its line
bool Compile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kString, "source must be a string"},
                            {ArgType::kString, "url must be a string"}}))
    return false;
  Utf8Value source(cx, args[0]), url(cx, args[1]);
  if (!source.ok() || !url.ok()) return false;
  std::string filename(url.get(), url.length());
  RegisterScriptSource(filename, std::string(source.get(), source.length()));
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(filename.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, source.get(), source.length(), JS::SourceOwnership::Borrowed)) return false;
  JS::RootedObject module(cx, JS::CompileModule(cx, opts, text));
  if (!module) {
    JS::ExceptionStack es(cx);
    if (JS::StealPendingExceptionStack(cx, &es)) {
      AppendExceptionLine(cx, es.exception(), es.stack());
      JS::SetPendingExceptionStack(cx, es);
    }
    return false;
  }
  JS::RootedObject wrap(cx, JS_NewObject(cx, &kWrapClass));
  if (!wrap) return false;
  JS::SetReservedSlot(wrap, kModuleSlot, JS::ObjectValue(*module));
  JS::SetReservedSlot(wrap, kUrlSlot, args[1]);
  JS::SetModulePrivate(module, JS::ObjectValue(*wrap));
  args.rval().setObject(*wrap);
  return true;
}

// Each call below takes a module that compile made.
bool ModuleArg(JSContext* cx, const JS::CallArgs& args, JS::MutableHandleObject module) {
  JSObject* wrap = WrapOf(args.get(0));
  if (!wrap) return ThrowTypeError(cx, "module must be a compiled module");
  module.set(ModuleOf(wrap));
  return true;
}

// link(module): resolves and compiles every import of the graph, through the resolve hook
bool Link(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject module(cx);
  if (!ModuleArg(cx, args, &module) || !JS::ModuleInstantiate(cx, module)) return false;
  args.rval().setUndefined();
  return true;
}

// evaluate(module) -> a promise of the module's completion (top-level await); an error the
// module threw without waiting for anything is thrown
bool Evaluate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject module(cx);
  if (!ModuleArg(cx, args, &module) || !JS::ModuleEvaluate(cx, module, args.rval())) return false;
  JS::RootedObject promise(cx, &args.rval().toObject());
  if (JS::GetPromiseState(promise) != JS::PromiseState::Rejected) return true;
  if (!JS::SetAnyPromiseIsHandled(cx, promise)) return false;
  return JS::ThrowOnModuleEvaluationFailure(cx, promise, JS::ThrowModuleErrorsSync);
}

// namespace(module) -> the module's namespace object
bool Namespace(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject module(cx);
  if (!ModuleArg(cx, args, &module)) return false;
  JSObject* ns = JS::GetModuleNamespace(cx, module);
  if (!ns) return false;
  args.rval().setObject(*ns);
  return true;
}

// setHooks(resolve, importMeta, dynamicImport): the loader's functions; resolve(specifier,
// referrerUrl) -> module, importMeta(meta, url), dynamicImport(specifier, referrerUrl) ->
// a linked module
bool SetHooks(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kFunction, "resolve must be a function"},
                            {ArgType::kFunction, "importMeta must be a function"},
                            {ArgType::kFunction, "dynamicImport must be a function"}}))
    return false;
  ModuleHooks* hooks = Environment::GetCurrent(cx)->part<ModuleHooks>();
  hooks->resolve = &args[0].toObject();
  hooks->meta = &args[1].toObject();
  hooks->import = &args[2].toObject();
  JSRuntime* rt = JS_GetRuntime(cx);
  JS::SetModuleResolveHook(rt, ResolveHook);
  JS::SetModuleMetadataHook(rt, MetadataHook);
  JS::SetModuleDynamicImportHook(rt, DynamicImportHook);
  args.rval().setUndefined();
  return true;
}

// setLoader(load): import() works in every script from now on; its first use calls load(),
// which loads the loader (and so setHooks). Programs that never import pay nothing more.
bool SetLoader(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kFunction, "load must be a function"}})) return false;
  Environment::GetCurrent(cx)->part<ModuleHooks>()->loader = &args[0].toObject();
  JS::SetModuleDynamicImportHook(JS_GetRuntime(cx), DynamicImportHook);
  args.rval().setUndefined();
  return true;
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  static const JSFunctionSpec kMethods[] = {
      JS_FN("setLoader", SetLoader, 1, JSPROP_ENUMERATE),
      JS_FN("compile", Compile, 2, JSPROP_ENUMERATE),
      JS_FN("link", Link, 1, JSPROP_ENUMERATE),
      JS_FN("evaluate", Evaluate, 1, JSPROP_ENUMERATE),
      JS_FN("namespace", Namespace, 1, JSPROP_ENUMERATE),
      JS_FN("setHooks", SetHooks, 3, JSPROP_ENUMERATE),
      JS_FS_END};
  return JS_DefineFunctions(cx, target, kMethods);
}

BuiltinBinding binding("module_wrap", Initialize);

}  // namespace

}  // namespace kesh
