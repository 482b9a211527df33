// The base of every wrapped libuv request: it keeps the request object alive and listed until
// the completion callback has run.
#ifndef KESH_REQ_WRAP_H_
#define KESH_REQ_WRAP_H_

#include <uv.h>

#include "core/async_wrap.h"
#include "core/list.h"
#include "core/util.h"

namespace kesh {

// Sets the active domain, when domains are in use, as the `domain` of a request object.
void AttachActiveDomain(Environment* env, JS::HandleObject object);

class ReqWrapBase : public AsyncWrap {
 public:
  ListNode<ReqWrapBase>* list_entry() { return &list_entry_; }

 protected:
  // Attaches the active domain to the request object when domains are in use.
  ReqWrapBase(Environment* env, JS::HandleObject object, ProviderType provider);

 private:
  ListNode<ReqWrapBase> list_entry_;
};

// T is a libuv request type. The request's `data` points back here from Dispatched on.
template <typename T>
class ReqWrap : public ReqWrapBase {
 public:
  ReqWrap(Environment* env, JS::HandleObject object, ProviderType provider)
      : ReqWrapBase(env, object, provider) {
    req_.data = nullptr;
  }
  ~ReqWrap() override {
    CHECK(req_.data == this);  // Dispatched was called
    CHECK(!IsWeak());
  }

  // Called right after the request was handed to libuv, whether or not that failed.
  void Dispatched() { req_.data = this; }
  T* req() { return &req_; }

  // The wrapper behind a libuv request given to a completion callback.
  template <typename W>
  static W* From(T* req) {
    return static_cast<W*>(static_cast<ReqWrap*>(req->data));
  }

 private:
  T req_;
};

// process._getActiveRequests(): the objects of all live requests, in list order.
bool GetActiveRequests(JSContext* cx, unsigned argc, JS::Value* vp);

// The constructor of script request objects of class `kClass`: plain objects with one native
// slot; a wrapper is attached only when an operation queues a request.
template <const JSClass* kClass>
bool NewRequestObject(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JSObject* object = NewWrapperObject(cx, kClass, args);
  if (!object) return false;
  args.rval().setObject(*object);
  return true;
}

}  // namespace kesh

#endif  // KESH_REQ_WRAP_H_
