// A test addon built against the public addon header only: functions returning values,
// errors made by the runtime's helpers, a loop timer whose callback enters script through
// MakeCallback, and an at-exit hook.
#include <kesh_module.h>

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool Hello(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSString* s = JS_NewStringCopyZ(cx, "world");
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// fail(kind): throws the runtime's error of that kind.
bool Fail(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString kind_string(cx, JS::ToString(cx, args.get(0)));
  if (!kind_string) return false;
  JS::UniqueChars kind = JS_EncodeStringToUTF8(cx, kind_string);
  if (!kind) return false;
  if (strcmp(kind.get(), "type") == 0) return kesh::ThrowTypeError(cx, "bad type");
  if (strcmp(kind.get(), "range") == 0) return kesh::ThrowRangeError(cx, "out of range");
  JSObject* err = strcmp(kind.get(), "uv") == 0
                      ? kesh::UVException(cx, UV_ENOENT, "open", nullptr, "/nowhere")
                      : kesh::ErrnoException(cx, EACCES, "read", nullptr, nullptr);
  if (!err) return false;
  JS::RootedValue v(cx, JS::ObjectValue(*err));
  JS_SetPendingException(cx, v);
  return false;
}

// later(fn, value): calls fn(value) from a loop timer, with `this` the addon's exports.
struct Later {
  uv_timer_t timer;
  JSContext* cx;
  JS::PersistentRooted<JSObject*> receiver;
  JS::PersistentRooted<JS::Value> fn, value;
};

void OnLater(uv_timer_t* timer) {
  Later* later = static_cast<Later*>(timer->data);
  JSContext* cx = later->cx;
  JS::RootedObject receiver(cx, later->receiver);
  JS::RootedValue fn(cx, later->fn), rval(cx);
  JS::RootedValueArray<1> argv(cx);
  argv[0].set(later->value);
  kesh::MakeCallback(cx, receiver, fn, argv, &rval);
  uv_close(reinterpret_cast<uv_handle_t*>(timer),
           [](uv_handle_t* h) { delete static_cast<Later*>(h->data); });
}

bool LaterFn(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isObject() || !JS::IsCallable(&args[0].toObject()))
    return kesh::ThrowTypeError(cx, "callback must be a function");
  Later* later = new Later{{}, cx, {cx, &args.thisv().toObject()}, {cx, args[0]}, {cx, args.get(1)}};
  uv_timer_init(kesh::EventLoop(cx), &later->timer);
  later->timer.data = later;
  uv_timer_start(&later->timer, OnLater, 1, 0);
  args.rval().setUndefined();
  return true;
}

void SayGoodbye(void* arg) {
  printf("%s\n", static_cast<const char*>(arg));
  fflush(stdout);
}

// atExit(): prints "addon at exit" after the process's exit event.
bool AtExitFn(JSContext*, unsigned argc, JS::Value* vp) {
  static char text[] = "addon at exit";
  kesh::AtExit(SayGoodbye, text);
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

bool Init(JSContext* cx, JS::HandleObject exports, JS::HandleValue, JS::HandleObject, void*) {
  return JS_DefineFunction(cx, exports, "hello", Hello, 0, JSPROP_ENUMERATE) &&
         JS_DefineFunction(cx, exports, "fail", Fail, 1, JSPROP_ENUMERATE) &&
         JS_DefineFunction(cx, exports, "later", LaterFn, 2, JSPROP_ENUMERATE) &&
         JS_DefineFunction(cx, exports, "atExit", AtExitFn, 0, JSPROP_ENUMERATE);
}

}  // namespace

KESH_ADDON(Init)
