// The pipe_wrap binding: `Pipe`, a stream over a libuv pipe handle, and `PipeConnectWrap`.
#include "stream/pipe_wrap.h"

#include "core/args.h"
#include "core/binding.h"

namespace kesh {

// Exposes libuv pipe handles to script as `Pipe` objects that can bind, listen, connect or adopt a
// descriptor; reading, writing and closing come from the base classes. Bind and listen hand
// libuv's status back as a number, open throws on failure, and a started connect reports its
// outcome later through the request object. Initialize builds both script classes and stores the
// Pipe constructor in the environment, where Instantiate and the code that receives handles over
// IPC pipes look for it.
const JSClass PipeWrap::kClass = MakeWrapperClass("Pipe");

namespace {

const JSClass kConnectClass = MakeRequestClass("PipeConnectWrap");

}  // namespace

PipeWrap::PipeWrap(Environment* env, JS::HandleObject object, AsyncWrap* parent, bool ipc)
    : ConnectionWrap(env, object, PROVIDER_PIPEWRAP, parent) {
  // The ipc flag is fixed here for the life of the handle; StreamWrap::IsIPCPipe reads it back to
  // decide whether handles may travel with the bytes.
  CHECK(uv_pipe_init(env->event_loop(), &handle_, ipc) == 0);
  // Reads the count out of the libuv handle, so it has to follow uv_pipe_init.
  UpdateWriteQueueSize();
}

JSObject* PipeWrap::Instantiate(Environment* env, AsyncWrap* parent) {
  return InstantiateFrom(env, env->pipe_constructor_function(), parent);
}

// A failed connect reports both directions as closed without asking libuv, since the status test
// comes first.
void PipeWrap::ConnectedDirections(PipeWrap* wrap, int status, bool* readable, bool* writable) {
  auto* stream = reinterpret_cast<uv_stream_t*>(&wrap->handle_);
  *readable = status == 0 && uv_is_readable(stream);
  *writable = status == 0 && uv_is_writable(stream);
}

// new Pipe(ipc)
bool PipeWrap::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
  if (!object) return false;
  // Only the literal value true makes an IPC pipe: a missing argument, 1 or a non-empty string all
  // give a plain one.
  new PipeWrap(Environment::GetCurrent(cx), object, nullptr, args.get(0).isTrue());
  args.rval().setObject(*object);
  return true;
}

// bind(path) -> status
bool PipeWrap::Bind(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value name(cx, args.get(0));
  if (!name.ok()) return false;
  PipeWrap* wrap = UnwrapAlive<PipeWrap>(args);
  args.rval().setInt32(wrap ? uv_pipe_bind(&wrap->handle_, name.get()) : UV_EBADF);
  return true;
}

// listen(backlog) -> status; onconnection(err, handle) for each connection
bool PipeWrap::Listen(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t backlog = 0;
  // The conversion can run a script's valueOf, which might close this handle, so the wrap is
  // looked up only afterwards.
  if (!JS::ToInt32(cx, args.get(0), &backlog)) return false;
  PipeWrap* wrap = UnwrapAlive<PipeWrap>(args);
  args.rval().setInt32(wrap ? uv_listen(reinterpret_cast<uv_stream_t*>(&wrap->handle_), backlog,
                                        OnConnection)
                            : UV_EBADF);
  return true;
}

// connect(req, path) -> 0; then req.oncomplete(status, handle, req, readable, writable)
bool PipeWrap::Connect(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be a PipeConnectWrap"}})) return false;
  JS::RootedObject req_object(cx, &args[0].toObject());
  // The test is for the exact class, so an ordinary object with the same properties is refused
  // before a ConnectWrap is attached to it.
  if (JS::GetClass(req_object) != &kConnectClass)
    return ThrowTypeError(cx, "req must be a PipeConnectWrap");
  // Any path a user gave, as text.
  Utf8Value name(cx, args.get(1));
  if (!name.ok()) return false;
  PipeWrap* wrap = UnwrapAlive<PipeWrap>(args);
  if (!wrap) {
    args.rval().setInt32(UV_EBADF);
    return true;
  }
  // Created only once every early return is past, so none of them has a request to clean up.
  auto* req_wrap = new ConnectWrap(env, req_object, PROVIDER_PIPEWRAP);
  uv_pipe_connect(req_wrap->req(), &wrap->handle_, name.get(), AfterConnect);
  req_wrap->Dispatched();
  // uv_pipe_connect returns nothing and delivers even immediate failures to AfterConnect, so there
  // is no other status to give here.
  args.rval().setInt32(0);
  return true;
}

// open(fd): adopts an open descriptor
bool PipeWrap::Open(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t fd = -1;
  if (!JS::ToInt32(cx, args.get(0), &fd)) return false;
  PipeWrap* wrap = UnwrapAlive<PipeWrap>(args);
  int err = wrap ? uv_pipe_open(&wrap->handle_, fd) : UV_EBADF;
  // Unlike bind and listen, a closed handle also ends in an exception here, carrying UV_EBADF.
  if (err) return ThrowUVException(cx, err, "uv_pipe_open");
  args.rval().setUndefined();
  return true;
}

const JSFunctionSpec PipeWrap::kHandleMethods[] = {
    JS_FN("close", HandleWrap::Close, 1, JSPROP_ENUMERATE),
    JS_FN("unref", HandleWrap::Unref, 0, JSPROP_ENUMERATE),
    JS_FN("ref", HandleWrap::Ref, 0, JSPROP_ENUMERATE),
    JS_FN("setBlocking", StreamWrap::SetBlocking, 1, JSPROP_ENUMERATE),
    JS_FS_END};

const JSFunctionSpec PipeWrap::kMethods[] = {
    JS_FN("bind", PipeWrap::Bind, 1, JSPROP_ENUMERATE),
    JS_FN("listen", PipeWrap::Listen, 1, JSPROP_ENUMERATE),
    JS_FN("connect", PipeWrap::Connect, 2, JSPROP_ENUMERATE),
    JS_FN("open", PipeWrap::Open, 1, JSPROP_ENUMERATE),
    JS_FS_END};

bool PipeWrap::Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue,
                          JS::HandleObject, void*) {
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedObject proto(cx);
  JS::RootedObject ctor(cx,
                        DefineWrapperClass(cx, target, &kClass, New, 1, kHandleMethods, &proto));
  if (!ctor || !JS_DefineFunctions(cx, proto, kConnectionMethods) ||
      !JS_DefineFunctions(cx, proto, kMethods) || !DefineStreamProperties(cx, proto))
    return false;
  // Stored only after the prototype is complete, so a failed setup never leaves a half-built
  // constructor in the environment.
  env->set_pipe_constructor_function(ctor);

  JS::RootedObject connect_proto(cx);
  return DefineWrapperClass(cx, target, &kConnectClass, NewRequestObject<&kConnectClass>, 0,
                            nullptr, &connect_proto) != nullptr;
}

namespace {
// ReceivedHandleConstructor loads this binding under the same name, so the two strings must agree.
BuiltinBinding binding("pipe_wrap", PipeWrap::Initialize);
}  // namespace

}  // namespace kesh
