// PBKDF2: a key derived from a password and salt with an HMAC, on the thread pool or at once.
#include <openssl/evp.h>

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

// Owns copies of the inputs and the output block, so Run needs nothing from the engine and can
// work on a pool thread, while Finish, which takes a JSContext, turns the outcome into script
// values. Secrets are overwritten as soon as they have served: the inputs at the end of Run, the
// key once Finish has copied it.
class PBKDF2Job {
 public:
  static constexpr const char* kName = "PBKDF2";

  // `key` is a block of `key_length` bytes from malloc that the job takes.
  PBKDF2Job(std::string password, std::string salt, int iterations, char* key,
            size_t key_length, const EVP_MD* md)
      : password_(std::move(password)), salt_(std::move(salt)), iterations_(iterations),
        key_(key), key_length_(key_length), md_(md) {}
  // The source gives up key_, so its destructor finds null and the block is freed once, by the job
  // moved to.
  PBKDF2Job(PBKDF2Job&& other) noexcept
      : password_(std::move(other.password_)), salt_(std::move(other.salt_)),
        iterations_(other.iterations_), key_(std::exchange(other.key_, nullptr)),
        key_length_(other.key_length_), md_(other.md_), ok_(other.ok_) {}
  ~PBKDF2Job() {
    Forget(&password_);
    Forget(&salt_);
    ForgetKey();
  }

  void Run() {
    // OpenSSL refuses to make a key of no bytes, which needs no work anyway.
    ok_ = key_length_ == 0 ||
          PKCS5_PBKDF2_HMAC(password_.data(), static_cast<int>(password_.size()),
                            reinterpret_cast<const unsigned char*>(salt_.data()),
                            static_cast<int>(salt_.size()), iterations_, md_,
                            static_cast<int>(key_length_),
                            reinterpret_cast<unsigned char*>(key_)) == 1;
    // The error queue belongs to the thread, so entries left here would turn up in later work on
    // it; Finish reports a fixed message and needs no code from the queue.
    ERR_clear_error();
    Forget(&password_);
    Forget(&salt_);
  }

  bool Finish(JSContext* cx, JS::MutableHandleValue error, JS::MutableHandleValue result) {
    if (!ok_) {
      result.setUndefined();
      return MakeError(cx, "PBKDF2 Error", error);
    }
    JSObject* key = Buffer::Copy(cx, key_, key_length_);
    // Done before the null check, so the block is wiped and freed whether or not the copy
    // succeeded.
    ForgetKey();
    if (!key) return false;
    error.setUndefined();
    result.setObject(*key);
    return true;
  }

 private:
  // Overwrites in place and leaves the length alone, so the second call from the destructor just
  // clears the same bytes again.
  static void Forget(std::string* secret) {
    if (!secret->empty()) OPENSSL_cleanse(&(*secret)[0], secret->size());
  }

  void ForgetKey() {
    if (!key_) return;
    OPENSSL_cleanse(key_, key_length_);
    free(key_);
    key_ = nullptr;
  }

  std::string password_;
  std::string salt_;
  int iterations_;
  char* key_;
  size_t key_length_;
  const EVP_MD* md_;
  bool ok_ = false;
};

std::string BufferBytes(JS::HandleValue v) {
  return std::string(Buffer::Data(v), Buffer::Length(v));
}

// PBKDF2(password, salt, iterations, keyLength, digest, callback) -> key Buffer, or undefined
// with a callback
bool PBKDF2(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 5 && args.length() != 6) return ThrowTypeError(cx, "Bad parameter");
  if (!Buffer::HasInstance(args[0]) || !Buffer::HasInstance(args[1]))
    return ThrowTypeError(cx, "Not a buffer");
  // Run passes both lengths to OpenSSL as int, so a larger size would not survive the cast.
  if (Buffer::Length(args[0]) > INT32_MAX || Buffer::Length(args[1]) > INT32_MAX)
    return ThrowRangeError(cx, "Password or salt too long");
  if (!args[2].isNumber()) return ThrowTypeError(cx, "Iterations not a number");
  int32_t iterations = 0;
  if (!JS::ToInt32(cx, args[2], &iterations)) return false;
  if (iterations < 0) return ThrowTypeError(cx, "Bad iterations");
  if (!args[3].isNumber()) return ThrowTypeError(cx, "Key length not a number");
  double key_length = args[3].toNumber();
  // A key longer than a Buffer can hold is refused here rather than failing to allocate.
  if (!(key_length >= 0) || key_length > Buffer::kMaxLength)
    return ThrowTypeError(cx, "Bad key length");
  const EVP_MD* md = nullptr;
  // Anything but a string, undefined included, selects SHA-1 below; a name that is given must be
  // found.
  if (args[4].isString()) {
    Utf8Value name(cx, args[4]);
    if (!name.ok()) return false;
    md = FindDigest(*name);
    if (!md) return ThrowTypeError(cx, "Bad digest name");
  } else {
    md = FindDigest("sha1");
  }
  // A length of 0 still asks for one byte, since malloc(0) may return null and would be taken for
  // lack of memory.
  char* key = static_cast<char*>(malloc(key_length > 0 ? static_cast<size_t>(key_length) : 1));
  if (!key) return ThrowRangeError(cx, "Out of memory");
  // From here the job frees the key on every path. The password and salt are copied because script
  // may change its Buffers while the job waits.
  PBKDF2Job job(BufferBytes(args[0]), BufferBytes(args[1]), iterations, key,
                static_cast<size_t>(key_length), md);
  using Request = CryptoRequest<PBKDF2Job>;
  if (IsFunction(args.get(5))) {
    JS::RootedValue request(cx);
    if (!Request::Queue(cx, std::move(job), args[5], &request)) return false;
    args.rval().setUndefined();
    return true;
  }
  return Request::RunNow(cx, std::move(job), args.rval());
}

}  // namespace

bool DefinePBKDF2(JSContext* cx, JS::HandleObject target) {
  return SetMethod(cx, target, "PBKDF2", PBKDF2, 6);
}

}  // namespace crypto
}  // namespace kesh
