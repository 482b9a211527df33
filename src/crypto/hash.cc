// Hash: a message digest fed by update and read once by digest.
#include <openssl/evp.h>

#include "buffer/string_bytes.h"
#include "core/base_object.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/input_data.h"
#include "crypto/openssl_util.h"
#include "crypto/wrapper.h"

namespace kesh {
namespace crypto {

namespace {

// The context doubles as the state flag: New passes in one that is already set up, so a non-null
// ctx_ means a digest that can still take data, and Update and Digest test it through
// initialised().
class Hash : public BaseObject {
 public:
  static const JSClass kClass;

  Hash(Environment* env, JS::HandleObject object, EVPMDCtxPointer ctx)
      : BaseObject(env, object), ctx_(std::move(ctx)) {
    MakeWeak();
  }

  // new Hash(algorithm), or new Hash(hash) for a copy of another hash's state
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    EVPMDCtxPointer ctx(EVP_MD_CTX_new());
    if (!ctx) return ThrowRangeError(cx, "Out of memory");
    // Copying duplicates the running state, so the two hashes go on apart: a source fed "a" and a
    // copy then fed "b" digest "a" and "ab". A source that was already digested has no context
    // left to copy and is refused.
    if (Hash* source = Unwrap<Hash>(args.get(0))) {
      if (!source->initialised()) return ThrowError(cx, "Not initialized");
      if (EVP_MD_CTX_copy_ex(ctx.get(), source->ctx_.get()) != 1)
        return ThrowCryptoError(cx, ERR_get_error());
    } else {
      if (!args.get(0).isString()) return ThrowError(cx, "Must give hashtype string as argument");
      Utf8Value name(cx, args[0]);
      if (!name.ok()) return false;
      const EVP_MD* md = FindDigest(*name);
      if (!md || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
        // The message thrown is fixed, so whatever the lookup or the init queued is dropped here;
        // left behind, a later ERR_get_error would report it for an unrelated failure.
        ERR_clear_error();
        return ThrowError(cx, "Digest method not supported");
      }
    }
    return ConstructWrapper<Hash>(cx, args, &kClass, std::move(ctx));
  }

  // update(data, encoding)
  static bool Update(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Hash* hash = UnwrapThis<Hash>(cx, args);
    if (!hash) return false;
    InputData input;
    if (!input.Init(cx, args.get(0), args.get(1))) return false;
    // The input is converted before the state is checked, so bad data throws its own error even on
    // a finished hash.
    if (!hash->initialised() || EVP_DigestUpdate(hash->ctx_.get(), input.data(), input.size()) != 1)
      return ThrowTypeError(cx, "HashUpdate fail");
    args.rval().setUndefined();
    return true;
  }

  // digest(encoding) -> string or Buffer; the hash is finished afterwards
  static bool Digest(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Hash* hash = UnwrapThis<Hash>(cx, args);
    if (!hash) return false;
    if (!hash->initialised()) return ThrowError(cx, "Not initialized");
    encoding enc = ParseEncoding(cx, args.get(0), BUFFER);
    // Large enough for the digests OpenSSL offers; length receives the part really used, 32 bytes
    // for SHA-256.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    bool ok = EVP_DigestFinal_ex(hash->ctx_.get(), md, &length) == 1;
    // Dropped before the result is looked at, so a failed final step also ends the hash and a
    // second digest throws "Not initialized".
    hash->ctx_.reset();
    if (!ok) return ThrowCryptoError(cx, ERR_get_error());
    return StringBytes::Encode(cx, reinterpret_cast<char*>(md), length, enc, args.rval());
  }

 private:
  bool initialised() const { return ctx_ != nullptr; }

  EVPMDCtxPointer ctx_;  // null once digested
};

const JSClass Hash::kClass = MakeWrapperClass("Hash");

const JSFunctionSpec kMethods[] = {
    JS_FN("update", Hash::Update, 2, JSPROP_ENUMERATE),
    JS_FN("digest", Hash::Digest, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineHash(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &Hash::kClass, Hash::New, 1, kMethods, &proto);
}

}  // namespace crypto
}  // namespace kesh
