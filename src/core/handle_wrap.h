// The base of every wrapped libuv handle: ref/unref against the loop, asynchronous close with
// an optional callback, and membership in the environment's list of live handles.
#ifndef KESH_HANDLE_WRAP_H_
#define KESH_HANDLE_WRAP_H_

#include <uv.h>

#include "core/async_wrap.h"
#include "core/list.h"

namespace kesh {

class HandleWrap : public AsyncWrap {
 public:
  // Prototype methods every handle class exposes: close([callback]), ref(), unref().
  static bool Close(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Ref(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool Unref(JSContext* cx, unsigned argc, JS::Value* vp);

  // Null once closing has started.
  uv_handle_t* GetHandle() const { return handle_; }
  bool IsAlive() const { return handle_ != nullptr; }
  bool IsUnreferenced() const { return (flags_ & kUnref) != 0; }
  // True while the environment closes leftover handles at exit: no script may run then.
  bool IsClosingAtExit() const { return (flags_ & kClosingAtExit) != 0; }

  // Closes every handle still open when the environment goes away, without calling script.
  // The caller runs the loop until the environment's handle list is empty.
  static void CloseAll(Environment* env);

  ListNode<HandleWrap>* list_entry() { return &list_entry_; }

  // A prototype method that makes one libuv call on the open handle (of libuv type H) of a W
  // and returns its status; UV_EBADF once closing has started.
  template <typename W, typename H, int (*Call)(H*)>
  static bool StatusMethod(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    W* wrap = UnwrapAlive<W>(args);
    args.rval().setInt32(wrap ? Call(reinterpret_cast<H*>(wrap->GetHandle())) : UV_EBADF);
    return true;
  }

  // The wrapper that owns a libuv handle (of any handle type H).
  template <typename W, typename H>
  static W* FromHandle(H* handle) {
    void* data = reinterpret_cast<uv_handle_t*>(handle)->data;
    return static_cast<W*>(static_cast<HandleWrap*>(data));
  }

 protected:
  // `handle` is a member of the derived class, initialised by its constructor body.
  HandleWrap(Environment* env, JS::HandleObject object, uv_handle_t* handle,
             ProviderType provider, AsyncWrap* parent = nullptr);
  ~HandleWrap() override;

  // The wrapper behind `this` when it still owns an open handle, else null.
  template <typename T>
  static T* UnwrapAlive(const JS::CallArgs& args) {
    T* wrap = Unwrap<T>(args.thisv());
    return wrap && wrap->IsAlive() ? wrap : nullptr;
  }

 private:
  enum Flags : unsigned { kUnref = 1, kCloseCallback = 2, kClosingAtExit = 4 };
  static void OnClose(uv_handle_t* handle);

  ListNode<HandleWrap> list_entry_;
  unsigned flags_ = 0;
  uv_handle_t* handle_;
};

// The script constructor of a handle class W, constructed from (env, object).
template <typename W>
bool NewHandleObject(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject object(cx, NewWrapperObject(cx, &W::kClass, args));
  if (!object) return false;
  new W(Environment::GetCurrent(cx), object);
  args.rval().setObject(*object);
  return true;
}

// process._getActiveHandles(): the owners (or objects) of the referenced live handles.
bool GetActiveHandles(JSContext* cx, unsigned argc, JS::Value* vp);

}  // namespace kesh

#endif  // KESH_HANDLE_WRAP_H_
