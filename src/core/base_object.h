// The native side of a script object: the pointer lives in reserved slot 0, and collection of
// the script object deletes the native object once it has been made weak.
#ifndef KESH_BASE_OBJECT_H_
#define KESH_BASE_OBJECT_H_

#include <jsapi.h>
#include <js/Class.h>
#include <js/Object.h>

#include <cstddef>
#include <typeinfo>

#include "core/env.h"

namespace kesh {

class BaseObject {
 public:
  BaseObject(Environment* env, JS::HandleObject object);
  virtual ~BaseObject();
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;

  // The script object; valid while this native object lives.
  JSObject* object() const { return object_; }
  Environment* env() const { return env_; }
  JSContext* cx() const { return env_->cx(); }

  // Weak: collection of the script object deletes this object. Strong (the default): the
  // script object is kept alive.
  void MakeWeak();
  void ClearWeak();
  bool IsWeak() const { return !strong_.initialized(); }
  // True while the collector deletes this object: no script and no environment may be used.
  bool finalizing() const { return finalizing_; }

  // The native object behind `obj`, or null when obj is not one of T.
  template <typename T>
  static T* Unwrap(JSObject* obj) {
    if (!obj || !IsWrapperClass(JS::GetClass(obj))) return nullptr;
    JS::Value slot = JS::GetReservedSlot(obj, kNativeSlot);
    if (slot.isUndefined()) return nullptr;
    return Cast<T>(static_cast<BaseObject*>(slot.toPrivate()));
  }
  template <typename T>
  static T* Unwrap(JS::HandleValue v) {
    return v.isObject() ? Unwrap<T>(&v.toObject()) : nullptr;
  }
  // Unwrap of `this`, throwing "Illegal invocation" when it is not a T.
  template <typename T>
  static T* UnwrapThis(JSContext* cx, const JS::CallArgs& args) {
    T* wrap = Unwrap<T>(args.thisv());
    if (!wrap) ThrowIllegalInvocation(cx);
    return wrap;
  }

  // Number of native objects alive, for leak tests.
  static size_t live_count() { return live_count_; }

  // Every class whose instances carry a BaseObject uses these ops and extension, with
  // JSCLASS_HAS_RESERVED_SLOTS(kSlotCount) | JSCLASS_FOREGROUND_FINALIZE.
  enum { kNativeSlot = 0, kSlotCount };
  static const JSClassOps kClassOps;
  static const js::ClassExtension kClassExtension;
  static constexpr uint32_t kClassFlags =
      JSCLASS_HAS_RESERVED_SLOTS(kSlotCount) | JSCLASS_FOREGROUND_FINALIZE;
  // Request objects outlive their native object, which keeps them alive until the request
  // ends: they need no finalizer, so the collector can make them in the nursery.
  static const JSClassOps kRequestClassOps;
  static constexpr uint32_t kRequestClassFlags = JSCLASS_HAS_RESERVED_SLOTS(kSlotCount);
  static bool IsWrapperClass(const JSClass* cls) {
    return cls->cOps == &kClassOps || cls->cOps == &kRequestClassOps;
  }

 private:
  // dynamic_cast compares type names all along the hierarchy. One kind of object is mostly
  // unwrapped as T again and again, so the outcome for the last dynamic type is kept.
  template <typename T>
  static T* Cast(BaseObject* base) {
    static const std::type_info* last_type = nullptr;
    static std::ptrdiff_t last_offset = 0;
    const std::type_info* type = &typeid(*base);
    if (type == last_type) return reinterpret_cast<T*>(reinterpret_cast<char*>(base) + last_offset);
    T* result = dynamic_cast<T*>(base);
    if (result) {
      last_type = type;
      last_offset = reinterpret_cast<char*>(result) - reinterpret_cast<char*>(base);
    }
    return result;
  }

  static void Finalize(JS::GCContext* gcx, JSObject* obj);
  static size_t Moved(JSObject* obj, JSObject* old);
  static void ThrowIllegalInvocation(JSContext* cx);

  Environment* env_;
  JSObject* object_;  // kept current by Moved
  JS::PersistentRooted<JSObject*> strong_;
  bool finalizing_ = false;
  static size_t live_count_;
};

// A JSClass for objects backed by a BaseObject.
constexpr JSClass MakeWrapperClass(const char* name) {
  return JSClass{name, BaseObject::kClassFlags, &BaseObject::kClassOps, JS_NULL_CLASS_SPEC,
                 &BaseObject::kClassExtension};
}

// A JSClass for the objects of one kind of request (a ReqWrap's object).
constexpr JSClass MakeRequestClass(const char* name) {
  return JSClass{name, BaseObject::kRequestClassFlags, &BaseObject::kRequestClassOps,
                 JS_NULL_CLASS_SPEC, &BaseObject::kClassExtension};
}

// Defines a constructor `name` on `target` whose instances are of `cls`, with the prototype
// methods `methods` (may be null). Returns the constructor object, or null on failure.
JSObject* DefineWrapperClass(JSContext* cx, JS::HandleObject target, const JSClass* cls,
                             JSNative constructor, unsigned nargs, const JSFunctionSpec* methods,
                             JS::MutableHandleObject prototype);

// A new object of `cls` for a script `new` call, honouring subclassing (new.target).
JSObject* NewWrapperObject(JSContext* cx, const JSClass* cls, const JS::CallArgs& args);

}  // namespace kesh

#endif  // KESH_BASE_OBJECT_H_
