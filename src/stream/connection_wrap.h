// What TCP and pipe handles share: a stream over an embedded libuv handle that can listen,
// accept into a new handle of its own class, and connect with a request.
#ifndef KESH_CONNECTION_WRAP_H_
#define KESH_CONNECTION_WRAP_H_

#include <uv.h>

#include <js/CallAndConstruct.h>

#include "core/errors.h"
#include "core/req_wrap.h"
#include "stream/stream_wrap.h"
#include "core/util.h"

namespace kesh {

// A connect request; the provider tells TCP and pipe connects apart.
class ConnectWrap : public ReqWrap<uv_connect_t> {
 public:
  ConnectWrap(Environment* env, JS::HandleObject object, ProviderType provider)
      : ReqWrap(env, object, provider) {}
};

// WrapType derives from ConnectionWrap<WrapType, UVType> and has `static const JSClass
// kClass` and `static JSObject* Instantiate(Environment*, AsyncWrap* parent)`.
template <typename WrapType, typename UVType>
class ConnectionWrap : public StreamWrap {
 public:
  UVType* UVHandle() { return &handle_; }

 protected:
  ConnectionWrap(Environment* env, JS::HandleObject object, ProviderType provider,
                 AsyncWrap* parent)
      : StreamWrap(env, object, reinterpret_cast<uv_stream_t*>(&handle_), provider, parent) {}

  // A client connected to a listening handle, or listening failed.
  static void OnConnection(uv_stream_t* handle, int status) {
    auto* server = static_cast<WrapType*>(handle->data);
    CHECK(reinterpret_cast<uv_stream_t*>(server->UVHandle()) == handle);
    CHECK(!server->IsWeak());
    Environment* env = server->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());

    JS::RootedValueArray<2> argv(cx);
    argv[0].setInt32(status);
    argv[1].setUndefined();
    if (status == 0) {
      JS::RootedObject client(cx, WrapType::Instantiate(env, server));
      if (!client) {
        TriggerUncaughtException(cx);
        return;
      }
      auto* wrap = BaseObject::Unwrap<WrapType>(client);
      if (uv_accept(handle, reinterpret_cast<uv_stream_t*>(wrap->UVHandle())) != 0) {
        // The connection went away before it was taken: nobody will hear of it.
        JS::RootedValue rval(cx);
        if (!JS_CallFunctionName(cx, client, "close", JS::HandleValueArray::empty(), &rval))
          TriggerUncaughtException(cx);
        return;
      }
      argv[1].setObject(*client);
    }
    JS::RootedValue rval(cx);
    server->MakeCallback(env->onconnection_string(), argv, &rval);
  }

  // oncomplete(status, handle, req, readable, writable) on the connect request.
  static void AfterConnect(uv_connect_t* req, int status) {
    auto* req_wrap = ReqWrap<uv_connect_t>::From<ConnectWrap>(req);
    auto* wrap = static_cast<WrapType*>(req->handle->data);
    CHECK(req_wrap->env() == wrap->env());
    CHECK(!req_wrap->IsWeak());
    CHECK(!wrap->IsWeak());
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());

    bool readable = true, writable = true;
    WrapType::ConnectedDirections(wrap, status, &readable, &writable);
    JS::RootedValueArray<5> argv(cx);
    argv[0].setInt32(status);
    argv[1].setObject(*wrap->object());
    argv[2].setObject(*req_wrap->object());
    argv[3].setBoolean(readable);
    argv[4].setBoolean(writable);
    JS::RootedValue rval(cx);
    req_wrap->MakeCallback(env->oncomplete_string(), argv, &rval);
    delete req_wrap;
  }

  // A new handle object of WrapType's class for an accepted or received connection.
  static JSObject* InstantiateFrom(Environment* env, JSObject* constructor_object,
                                   AsyncWrap* parent) {
    JSContext* cx = env->cx();
    CHECK(constructor_object != nullptr);
    JS::RootedObject constructor(cx, constructor_object);
    JS::RootedValue proto(cx);
    if (!JS_GetPropertyById(cx, constructor, env->prototype_string(), &proto)) return nullptr;
    CHECK(proto.isObject());
    JS::RootedObject prototype(cx, &proto.toObject());
    JS::RootedObject object(cx, JS_NewObjectWithGivenProto(cx, &WrapType::kClass, prototype));
    if (!object) return nullptr;
    new WrapType(env, object, parent);
    return object;
  }

  UVType handle_;
};

// The stream methods of TCP and pipe handles.
inline const JSFunctionSpec kConnectionMethods[] = {
    JS_FN("readStart", StreamWrap::ReadStart, 0, JSPROP_ENUMERATE),
    JS_FN("readStop", StreamWrap::ReadStop, 0, JSPROP_ENUMERATE),
    JS_FN("shutdown", StreamWrap::Shutdown, 1, JSPROP_ENUMERATE),
    JS_FN("writeBuffer", StreamWrap::WriteBuffer, 2, JSPROP_ENUMERATE),
    JS_FN("writeAsciiString", StreamWrap::WriteAsciiString, 2, JSPROP_ENUMERATE),
    JS_FN("writeUtf8String", StreamWrap::WriteUtf8String, 2, JSPROP_ENUMERATE),
    JS_FN("writeUcs2String", StreamWrap::WriteUcs2String, 2, JSPROP_ENUMERATE),
    JS_FN("writeBinaryString", StreamWrap::WriteBinaryString, 2, JSPROP_ENUMERATE),
    JS_FS_END};

// Fills `info` with the address, family and port of `addr` (or an empty address for a
// family other than IPv4 and IPv6). False with an exception pending on failure.
bool AddressToJS(JSContext* cx, const sockaddr* addr, JS::HandleObject info);

}  // namespace kesh

#endif  // KESH_CONNECTION_WRAP_H_
