// FSReqWrap: one asynchronous file-system request, from dispatch to the end of its completion.
#ifndef KESH_FS_REQ_WRAP_H_
#define KESH_FS_REQ_WRAP_H_

#include <uv.h>

#include <cstddef>
#include <memory>

#include "core/req_wrap.h"

namespace kesh {

class FSReqWrap : public ReqWrap<uv_fs_t> {
 public:
  // The record and the destination path (may be null) are one allocation.
  static FSReqWrap* New(Environment* env, JS::HandleObject object, const char* syscall,
                        const char* dest, std::unique_ptr<char[]> owned_data);
  static void operator delete(void* p) { ::operator delete(p); }

  static FSReqWrap* From(uv_fs_t* req) { return ReqWrap::From<FSReqWrap>(req); }

  // Defines the FSReqWrap class on `target` (the fs binding).
  static bool Initialize(JSContext* cx, JS::HandleObject target);

  // The operation's name: the message of its errors.
  const char* syscall() const { return syscall_; }
  // The destination path of rename, link and symlink; null for the others.
  const char* dest() const { return dest_; }

  char* owned_data() const { return owned_data_.get(); }
  void ReleaseOwnedData() { owned_data_.reset(); }

  // A read that went through owned data copies it into the request object's buffer at
  // `offset` when it completes.
  void set_copy_back(size_t offset) {
    copy_back_ = true;
    copy_back_offset_ = offset;
  }
  bool copy_back() const { return copy_back_; }
  size_t copy_back_offset() const { return copy_back_offset_; }

 private:
  struct Extra {
    size_t bytes;
  };
  static void* operator new(size_t size, Extra extra) { return ::operator new(size + extra.bytes); }
  static void operator delete(void* p, Extra) { ::operator delete(p); }

  FSReqWrap(Environment* env, JS::HandleObject object, const char* syscall, const char* dest,
            std::unique_ptr<char[]> owned_data);

  const char* syscall_;
  std::unique_ptr<char[]> owned_data_;
  bool copy_back_ = false;
  size_t copy_back_offset_ = 0;
  const char* dest_;  // points just past the record, or null
};

}  // namespace kesh

#endif  // KESH_FS_REQ_WRAP_H_
