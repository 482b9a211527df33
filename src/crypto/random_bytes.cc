// randomBytes and pseudoRandomBytes: bytes from OpenSSL's generator, on the thread pool or at once.
#include <openssl/err.h>
#include <openssl/rand.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/crypto_job.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// The generator may still be gathering its seed: poll until it has one or polling gives up.
// Once seeded it stays so, and asking again takes its locks.
void WaitForEntropy() {
  static std::atomic<bool> seeded{false};
  if (seeded.load(std::memory_order_relaxed)) return;
  for (;;) {
    int status = RAND_status();
    CHECK(status >= 0);
    if (status != 0) seeded = true;
    if (status != 0 || RAND_poll() == 0) return;
  }
}

class RandomBytesJob {
 public:
  static constexpr const char* kName = "RandomBytes";

  RandomBytesJob(char* data, size_t size) : data_(data), size_(size) {}
  RandomBytesJob(RandomBytesJob&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(other.size_), ok_(other.ok_),
        error_(other.error_) {}
  ~RandomBytesJob() { free(data_); }

  void Run() {
    WaitForEntropy();
    // Any result but 1 is a failure, also when OpenSSL queued no reason for it.
    ok_ = RAND_bytes(reinterpret_cast<unsigned char*>(data_), static_cast<int>(size_)) == 1;
    if (!ok_) error_ = ERR_get_error();
    ERR_clear_error();
  }

  bool Finish(JSContext* cx, JS::MutableHandleValue error, JS::MutableHandleValue result) {
    if (!ok_) {
      std::string message = error_ == 0 ? "Operation not supported" : ErrorText(error_);
      result.setNull();
      return MakeError(cx, message.c_str(), error);
    }
    error.setNull();
    // The bytes move into the Buffer without a copy.
    JSObject* buffer = Buffer::Use(cx, std::exchange(data_, nullptr), static_cast<uint32_t>(size_));
    if (!buffer) return false;
    result.setObject(*buffer);
    return true;
  }

 private:
  char* data_;
  size_t size_;
  bool ok_ = false;
  unsigned long error_ = 0;  // OpenSSL's reason for a failure, when it gave one
};

// The size argument: an unsigned 32-bit number no larger than a Buffer can be.
bool CheckSize(JSContext* cx, JS::HandleValue v, size_t* size) {
  if (!v.isNumber()) return ThrowTypeError(cx, "size must be a number >= 0");
  double d = v.toNumber();
  if (!(d >= 0) || d > 4294967295.0 || d != std::floor(d))
    return ThrowTypeError(cx, "size must be a number >= 0");
  if (d > Buffer::kMaxLength) return ThrowTypeError(cx, "size > Buffer::kMaxLength");
  *size = static_cast<size_t>(d);
  return true;
}

// randomBytes(size, callback) -> Buffer, or the request object with a callback
bool RandomBytes(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  size_t size = 0;
  if (!CheckSize(cx, args.get(0), &size)) return false;
  char* data = static_cast<char*>(malloc(size ? size : 1));
  if (!data) return ThrowRangeError(cx, "Out of memory");
  RandomBytesJob job(data, size);
  using Request = CryptoRequest<RandomBytesJob>;
  if (IsFunction(args.get(1))) return Request::Queue(cx, std::move(job), args[1], args.rval());
  return Request::RunNow(cx, std::move(job), args.rval());
}

}  // namespace

bool DefineRandomBytes(JSContext* cx, JS::HandleObject target) {
  // OpenSSL 3 has one generator: pseudo-random bytes are the same strong bytes.
  return SetMethod(cx, target, "randomBytes", RandomBytes, 2) &&
         SetMethod(cx, target, "pseudoRandomBytes", RandomBytes, 2);
}

}  // namespace crypto
}  // namespace kesh
