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
  enum ProviderType {
    PROVIDER_NONE,
    PROVIDER_CARES,
    PROVIDER_CONNECTWRAP,
    PROVIDER_CRYPTO,
    PROVIDER_FSEVENTWRAP,
    PROVIDER_FSREQWRAP,
    PROVIDER_GETADDRINFOREQWRAP,
    PROVIDER_GETNAMEINFOREQWRAP,
    PROVIDER_PIPEWRAP,
    PROVIDER_PROCESSWRAP,
    PROVIDER_QUERYWRAP,
    PROVIDER_REQWRAP,
    PROVIDER_SHUTDOWNWRAP,
    PROVIDER_SIGNALWRAP,
    PROVIDER_STATWATCHER,
    PROVIDER_TCPWRAP,
    PROVIDER_TIMERWRAP,
    PROVIDER_TLSWRAP,
    PROVIDER_TTYWRAP,
    PROVIDER_UDPWRAP,
    PROVIDER_WRITEWRAP,
    PROVIDER_ZLIB,
  };

  AsyncWrap(Environment* env, JS::HandleObject object, ProviderType provider,
            AsyncWrap* parent = nullptr);

  ProviderType provider_type() const { return provider_; }

  // MakeCallback with this wrapper's object as receiver.
  bool MakeCallback(JS::HandleValue fn, const JS::HandleValueArray& args,
                    JS::MutableHandleValue rval);
  bool MakeCallback(JS::HandleId name, const JS::HandleValueArray& args,
                    JS::MutableHandleValue rval);
  bool MakeCallback(uint32_t index, const JS::HandleValueArray& args, JS::MutableHandleValue rval);

 private:
  bool has_async_hooks_ = false;
  ProviderType provider_;
};

}  // namespace kesh

#endif  // KESH_ASYNC_WRAP_H_
