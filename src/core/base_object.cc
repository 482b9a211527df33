/*
 * Ties the life of a native object to its script object through a pointer in the reserved slot and
 * a persistent root. While the root is set the script object stays alive; after MakeWeak the
 * collector may take it, and Finalize then deletes the native side. Moved follows the script
 * object when the collector relocates it. The two functions at the end build the script classes
 * and instances that such natives attach to.
 */
#include "core/base_object.h"

#include <js/Object.h>

#include "core/errors.h"
#include "core/util.h"

namespace kesh {

size_t BaseObject::live_count_ = 0;

// The one entry set is the finalizer. The address of this table also identifies a wrapper class in
// IsWrapperClass, so a copy of it would not be recognised.
const JSClassOps BaseObject::kClassOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, BaseObject::Finalize, nullptr, nullptr,
                                          nullptr};
// Empty, but it needs its own address for the same test.
const JSClassOps BaseObject::kRequestClassOps = {};
const js::ClassExtension BaseObject::kClassExtension = {BaseObject::Moved};

BaseObject::BaseObject(Environment* env, JS::HandleObject object)
    : env_(env), object_(object), strong_(env->cx(), object) {
  CHECK(object != nullptr);
  CHECK(IsWrapperClass(JS::GetClass(object)));
  // An object carries at most one native, so the slot must still be empty.
  CHECK(JS::GetReservedSlot(object, kNativeSlot).isUndefined());
  JS::SetReservedSlot(object, kNativeSlot, JS::PrivateValue(this));
  live_count_++;
}

BaseObject::~BaseObject() {
  live_count_--;
  // Deleted before its object was collected: the object must no longer reach us.
  if (!finalizing_) JS::SetReservedSlot(object_, kNativeSlot, JS::UndefinedValue());
}

void BaseObject::MakeWeak() {
  if (strong_.initialized()) strong_.reset();
}

// object_ is still valid here: had the object been collected, this native would have been deleted
// with it.
void BaseObject::ClearWeak() {
  if (!strong_.initialized()) strong_.init(cx(), object_);
}

void BaseObject::Finalize(JS::GCContext*, JSObject* obj) {
  JS::Value slot = JS::GetReservedSlot(obj, kNativeSlot);
  // The native was deleted first and cleared the slot, or none was ever attached.
  if (slot.isUndefined()) return;
  auto* self = static_cast<BaseObject*>(slot.toPrivate());
  // Must be set before the delete: the destructors read it to keep away from the dying object and
  // from the environment.
  self->finalizing_ = true;
  delete self;
}

// object_ is a plain pointer that the collector does not update, so it would dangle after a move
// without this.
size_t BaseObject::Moved(JSObject* obj, JSObject*) {
  JS::Value slot = JS::GetReservedSlot(obj, kNativeSlot);
  if (!slot.isUndefined()) static_cast<BaseObject*>(slot.toPrivate())->object_ = obj;
  return 0;
}

void BaseObject::ThrowIllegalInvocation(JSContext* cx) { ThrowTypeError(cx, "Illegal invocation"); }

JSObject* DefineWrapperClass(JSContext* cx, JS::HandleObject target, const JSClass* cls,
                             JSNative constructor, unsigned nargs, const JSFunctionSpec* methods,
                             JS::MutableHandleObject prototype) {
  JS::RootedObject ctor(cx, JS_GetFunctionObject(
                                JS_NewFunction(cx, constructor, nargs, JSFUN_CONSTRUCTOR, cls->name)));
  if (!ctor) return nullptr;
  prototype.set(JS_NewPlainObject(cx));
  if (!prototype || !JS_LinkConstructorAndPrototype(cx, ctor, prototype)) return nullptr;
  if (methods && !JS_DefineFunctions(cx, prototype, methods)) return nullptr;
  JS::RootedValue v(cx, JS::ObjectValue(*ctor));
  // Published last, so a failure in an earlier step leaves `target` without a half-built class.
  if (!JS_DefineProperty(cx, target, cls->name, v, JSPROP_ENUMERATE)) return nullptr;
  return ctor;
}

JSObject* NewWrapperObject(JSContext* cx, const JSClass* cls, const JS::CallArgs& args) {
  if (!args.isConstructing()) {
    ThrowTypeError(cx, "Class constructor cannot be invoked without 'new'");
    return nullptr;
  }
  // Creates the object only; its slot stays undefined until a BaseObject is constructed on it.
  return JS_NewObjectForConstructor(cx, cls, args);
}

}  // namespace kesh
