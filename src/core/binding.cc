/*
 * Keeps the registry of native modules and gives script their exports. Records arrive through
 * kesh_module_register, which puts them on the built-in or linked list until SetEngineInitialized
 * is called, and afterwards in a single pending slot for an addon being opened. Binding and
 * LinkedBinding look in the environment's cache first, then find the record, run its entry
 * function on a fresh exports object and cache the result. The natives binding defined here offers
 * module sources through getters that run on first use.
 */
#include "core/binding.h"

#include <cstdio>
#include <cstring>

#include <jsfriendapi.h>
#include <js/Array.h>

#include "core/env.h"
#include "core/errors.h"
#include "core/natives.h"
#include "core/util.h"

namespace {

// The lists are chained through nm_link inside the records, so registering allocates nothing.
// These variables have constant initial values, so they are ready before any static constructor
// registers a module, whatever the order of those constructors.
kesh_module* builtin_modules = nullptr;
kesh_module* linked_modules = nullptr;
kesh_module* loaded_addons = nullptr;
kesh_module* pending_module = nullptr;
bool engine_initialized = false;

kesh_module* FindModule(kesh_module* list, const char* name, unsigned flag) {
  for (kesh_module* mp = list; mp; mp = mp->nm_link) {
    if (strcmp(mp->nm_modname, name) == 0) {
      // The record must be of the kind its list holds.
      CHECK(mp->nm_flags & flag);
      return mp;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" void kesh_module_register(void* record) {
  auto* mp = static_cast<kesh_module*>(record);
  if (engine_initialized) {
    // An addon being opened, whatever its record claims: process.dlopen checks it.
    CHECK(pending_module == nullptr);
    // There is one slot, so TakePendingModule has to empty it before the next addon registers.
    pending_module = mp;
  } else if (mp->nm_flags & KESH_F_BUILTIN) {
    // New records go to the front, so of two with the same name the later one is found.
    mp->nm_link = builtin_modules;
    builtin_modules = mp;
  } else {
    // Replaces whatever flags the record came with, which is what lets it pass the test in
    // FindModule.
    mp->nm_flags = KESH_F_LINKED;
    mp->nm_link = linked_modules;
    linked_modules = mp;
  }
}

namespace kesh {

// The list points at record_ inside this object, so a BuiltinBinding must live as long as the
// process uses bindings, as a static object does.
BuiltinBinding::BuiltinBinding(const char* name, kesh_context_register_func init)
    : record_{KESH_MODULE_VERSION, KESH_F_BUILTIN, nullptr, __FILE__, nullptr, init, name,
              nullptr, nullptr} {
  kesh_module_register(&record_);
}

kesh_module* GetBuiltinModule(const char* name) { return FindModule(builtin_modules, name, KESH_F_BUILTIN); }
kesh_module* GetLinkedModule(const char* name) { return FindModule(linked_modules, name, KESH_F_LINKED); }

// Null means that nothing has registered since the last call.
kesh_module* TakePendingModule() {
  kesh_module* mp = pending_module;
  pending_module = nullptr;
  return mp;
}

// Overwrites nm_link, so the record must not be on another list, and it must stay in memory
// afterwards.
void AddLoadedAddon(kesh_module* record) {
  record->nm_link = loaded_addons;
  loaded_addons = record;
}

void SetEngineInitialized() { engine_initialized = true; }

bool InitModule(JSContext* cx, Environment* env, kesh_module* mp, JS::HandleObject exports,
                JS::HandleValue module, const char* no_entry_message) {
  // The entry that also receives the global object wins when a record has both. A record with
  // neither throws `no_entry_message`.
  if (mp->nm_context_register_func)
    return mp->nm_context_register_func(cx, exports, module, env->global(), mp->nm_priv);
  if (mp->nm_register_func) return mp->nm_register_func(cx, exports, module, mp->nm_priv);
  return ThrowError(cx, no_entry_message);
}

namespace {

// The getter of one entry of the natives binding: makes the source string on first use and
// leaves it as the entry's value. Most sources are never read (the built-in image carries the
// modules compiled), and copying all of them cost every start-up 570 KB of strings.
bool GetNativeSource(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The reserved slot holds the position in the source table, put there by DefineNatives.
  const NativeSource* s =
      &kNativeSources[js::GetFunctionNativeReserved(&args.callee(), 0).toInt32()];
  JS::RootedString source(cx, NewStringFromUtf8(cx, s->source, s->length));
  if (!source) return false;
  args.rval().setString(source);
  // With a primitive `this` there is nowhere to keep the string, so it is only returned.
  if (!args.thisv().isObject()) return true;
  JS::RootedObject holder(cx, &args.thisv().toObject());
  // The data property takes the place of the accessor, so later reads no longer run this function.
  return JS_DefineProperty(cx, holder, s->name, args.rval(), JSPROP_ENUMERATE);
}

// The natives binding: the source of every built-in module by its id.
bool DefineNatives(JSContext* cx, JS::HandleObject exports, JS::HandleValue, JS::HandleObject,
                   void*) {
  for (const NativeSource* s = kNativeSources; s->name; s++) {
    if (strcmp(s->name, "kesh") == 0) continue;
    JS::RootedId id(cx);
    JSString* atom = JS_AtomizeString(cx, s->name);
    if (!atom) return false;
    id = JS::PropertyKey::NonIntAtom(atom);
    JSFunction* fn = js::NewFunctionByIdWithReserved(cx, GetNativeSource, 0, 0, id);
    if (!fn) return false;
    JS::RootedObject getter(cx, JS_GetFunctionObject(fn));
    // The position counts the skipped entry too: if that were at 2, the entry after it would still
    // store 3, as GetNativeSource indexes the full table.
    js::SetFunctionNativeReserved(getter, 0, JS::Int32Value(static_cast<int32_t>(s - kNativeSources)));
    if (!JS_DefinePropertyById(cx, exports, id, getter, nullptr, JSPROP_ENUMERATE)) return false;
  }
  return true;
}

BuiltinBinding natives_binding("natives", DefineNatives);

// The cached exports under `name`, or null.
bool CachedBinding(JSContext* cx, Environment* env, const char* name, JS::MutableHandleValue out) {
  JS::RootedObject cache(cx, env->binding_cache_object());
  bool found = false;
  if (!JS_HasProperty(cx, cache, name, &found)) return false;
  // Anything but an object counts as not cached. The result is then true with `out` undefined, and
  // false is left for a pending exception, so callers must test `out` as well.
  if (found && JS_GetProperty(cx, cache, name, out) && out.isObject()) return true;
  out.setUndefined();
  return !JS_IsExceptionPending(cx);
}

bool CacheBinding(JSContext* cx, Environment* env, const char* name, JS::HandleObject exports) {
  JS::RootedObject cache(cx, env->binding_cache_object());
  JS::RootedValue v(cx, JS::ObjectValue(*exports));
  return JS_SetProperty(cx, cache, name, v);
}

bool AppendLoadListEntry(JSContext* cx, Environment* env, const char* name) {
  char buf[1024];
  // A long name is cut to fit the buffer: "Binding " takes 8 bytes and the terminator 1, which
  // leaves 1015 for the name.
  snprintf(buf, sizeof buf, "Binding %s", name);
  JS::RootedObject list(cx, env->module_load_list_array());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, list, &length)) return false;
  JS::RootedString entry(cx, NewStringFromUtf8(cx, buf, strlen(buf)));
  if (!entry) return false;
  JS::RootedValue v(cx, JS::StringValue(entry));
  // Writing at the current length appends the entry.
  return JS_SetElement(cx, list, length, v);
}

}  // namespace

// binding(name) -> the exports of the built-in binding name, made once per context
bool Binding(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  Utf8Value name(cx, args.get(0));
  if (!name.ok()) return false;
  if (!CachedBinding(cx, env, *name, args.rval())) return false;
  if (args.rval().isObject()) return true;
  // A cached binding has returned above, so asking again for a loaded one adds no further entry.
  if (!AppendLoadListEntry(cx, env, *name)) return false;

  JS::RootedObject exports(cx, JS_NewPlainObject(cx));
  if (!exports) return false;
  if (kesh_module* mp = GetBuiltinModule(*name)) {
    // Built-in modules may only use the entry that takes the global object, which is the one
    // BuiltinBinding fills in.
    CHECK(mp->nm_register_func == nullptr);
    CHECK(mp->nm_context_register_func != nullptr);
    if (!mp->nm_context_register_func(cx, exports, JS::UndefinedHandleValue, env->global(),
                                      mp->nm_priv))
      return false;
  } else {
    char buf[1024];
    snprintf(buf, sizeof buf, "No such module: %s", *name);
    return ThrowError(cx, buf);
  }
  // Cached only after the entry function succeeded, so a failed load is tried again on the next
  // call with a new exports object.
  if (!CacheBinding(cx, env, *name, exports)) return false;
  args.rval().setObject(*exports);
  return true;
}

// _linkedBinding(name) -> the exports of a module linked into the executable
bool LinkedBinding(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  Utf8Value name(cx, args.get(0));
  if (!name.ok()) return false;
  // This is the same cache that Binding uses, so a name loaded through either function is then
  // found by both.
  if (!CachedBinding(cx, env, *name, args.rval())) return false;
  if (args.rval().isObject()) return true;
  kesh_module* mp = GetLinkedModule(*name);
  if (!mp) {
    char buf[1024];
    snprintf(buf, sizeof buf, "No such module was linked: %s", *name);
    return ThrowError(cx, buf);
  }
  JS::RootedObject exports(cx, JS_NewPlainObject(cx));
  // The steps run in order and stop at the first failure, so exports that were not fully
  // initialised never reach the cache.
  if (!exports ||
      !InitModule(cx, env, mp, exports, JS::UndefinedHandleValue,
                  "Linked module has no declared entry point.") ||
      !CacheBinding(cx, env, *name, exports))
    return false;
  args.rval().setObject(*exports);
  return true;
}

}  // namespace kesh
