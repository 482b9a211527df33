/*
 * Builds the record of a file request so that the destination path, when there is one, lies in the
 * same allocation right behind the object.
 */
#include "fs/fs_req_wrap.h"

#include <cstring>

#include "core/base_object.h"

namespace kesh {

namespace {

const JSClass kRequestClass = MakeRequestClass("FSReqWrap");

}  // namespace

FSReqWrap* FSReqWrap::New(Environment* env, JS::HandleObject object, const char* syscall,
                          const char* dest, std::unique_ptr<char[]> owned_data) {
  // Room for the path and its terminator: "/tmp/b" adds 7 bytes, a null `dest` none.
  Extra extra = {dest ? strlen(dest) + 1 : 0};
  return new (extra) FSReqWrap(env, object, syscall, dest, std::move(owned_data));
}

// The copy relies on the extra bytes New asked for. `dest` may go away afterwards, but `syscall`
// is kept as a pointer and must outlive the request.
FSReqWrap::FSReqWrap(Environment* env, JS::HandleObject object, const char* syscall,
                     const char* dest, std::unique_ptr<char[]> owned_data)
    : ReqWrap(env, object, PROVIDER_FSREQWRAP),
      syscall_(syscall),
      owned_data_(std::move(owned_data)),
      dest_(dest ? strcpy(reinterpret_cast<char*>(this + 1), dest) : nullptr) {}

bool FSReqWrap::Initialize(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &kRequestClass, NewRequestObject<&kRequestClass>, 0,
                            nullptr, &proto) != nullptr;
}

}  // namespace kesh
