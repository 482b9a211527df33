// Calls from the loop into script (MakeCallback) and the base of every wrapper that delivers
// asynchronous callbacks.
#ifndef KESH_ASYNC_WRAP_H_
#define KESH_ASYNC_WRAP_H_

#include <jsapi.h>

#include "core/base_object.h"

namespace kesh {

// The one road from native code into script outside a script-initiated call: enters the
// receiver's domain, runs the async hooks, calls, then drains microtasks and the next-tick
// queue. An exception goes to the uncaught-exception path. False when the callback threw
// or was not called; `rval` is then undefined.
bool MakeCallback(Environment* env, JS::HandleValue receiver, JS::HandleValue fn,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval);
bool MakeCallback(Environment* env, JS::HandleObject receiver, JS::HandleId name,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval);
bool MakeCallback(Environment* env, JS::HandleObject receiver, const char* name,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval);
bool MakeCallback(Environment* env, JS::HandleObject receiver, uint32_t index,
                  const JS::HandleValueArray& args, JS::MutableHandleValue rval);

class AsyncWrap : public BaseObject {
 public:
  // One list makes the enum and the names script sees in `Providers`; the numbers are the
  // list's order.
#define KESH_PROVIDER_TYPES(V) \
  V(NONE) V(CARES) V(CONNECTWRAP) V(CRYPTO) V(FSEVENTWRAP) V(FSREQWRAP) V(GETADDRINFOREQWRAP) \
  V(GETNAMEINFOREQWRAP) V(PIPEWRAP) V(PROCESSWRAP) V(QUERYWRAP) V(REQWRAP) V(SHUTDOWNWRAP) \
  V(SIGNALWRAP) V(STATWATCHER) V(TCPWRAP) V(TIMERWRAP) V(TLSWRAP) V(TTYWRAP) V(UDPWRAP) \
  V(WRITEWRAP) V(ZLIB)

  enum ProviderType {
#define V(name) PROVIDER_##name,
    KESH_PROVIDER_TYPES(V)
#undef V
  };

  AsyncWrap(Environment* env, JS::HandleObject object, ProviderType provider,
            AsyncWrap* parent = nullptr);
  // Ends the resource for the destroy hooks, unless EmitDestroy did already.
  ~AsyncWrap() override;

  ProviderType provider_type() const { return provider_; }

  // Tells the destroy hooks, once, that no callback of this resource will run again. For
  // wrappers that outlive their end, such as a closed stream kept until collection.
  void EmitDestroy();

  // MakeCallback with this wrapper's object as receiver.
  bool MakeCallback(JS::HandleValue fn, const JS::HandleValueArray& args,
                    JS::MutableHandleValue rval);
  bool MakeCallback(JS::HandleId name, const JS::HandleValueArray& args,
                    JS::MutableHandleValue rval);
  bool MakeCallback(uint32_t index, const JS::HandleValueArray& args, JS::MutableHandleValue rval);

 private:
  bool has_async_hooks_ = false;
  ProviderType provider_;
  double async_id_ = 0;  // given by the init hook; 0 when none or once destroyed
};

}  // namespace kesh

#endif  // KESH_ASYNC_WRAP_H_
