// Sign and Verify: signatures over a digest of the data, with PEM keys.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <vector>

#include "buffer/buffer.h"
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

// Feeds data from script into a digest, then signs it with a private key or checks a signature
// against a public key. The base class owns the digest context and the two steps both sides share,
// written as templates whose parameter gives the type to unwrap and the message for a missing
// algorithm. Script calls init, then update as often as it likes, then sign or verify once. That
// last step moves the context out of the object, so another round has to start with init.
class SignBase : public BaseObject {
 public:
  // Reasons for failure inside the binding. Script sees only the exception CheckThrow makes of
  // them, not the number.
  enum Error {
    kOk,
    kUnknownDigest,
    kInitFailed,
    kNotInitialised,
    kUpdateFailed,
    kPrivateKeyFailed,
    kPublicKeyFailed,
  };

  SignBase(Environment* env, JS::HandleObject object) : BaseObject(env, object) { MakeWeak(); }

  // Throws the error `e` stands for; the OpenSSL text when it queued one.
  static bool CheckThrow(JSContext* cx, Error e) {
    switch (e) {
      case kOk: return true;
      case kUnknownDigest: return ThrowError(cx, "Unknown message digest");
      case kNotInitialised: return ThrowError(cx, "Not initialised");
      case kInitFailed: return ThrowCryptoError(cx, ERR_get_error(), "EVP_SignInit_ex failed");
      case kUpdateFailed: return ThrowCryptoError(cx, ERR_get_error(), "EVP_SignUpdate failed");
      case kPrivateKeyFailed:
        return ThrowCryptoError(cx, ERR_get_error(), "PEM_read_bio_PrivateKey failed");
      case kPublicKeyFailed:
        return ThrowCryptoError(cx, ERR_get_error(), "PEM_read_bio_PUBKEY failed");
    }
    return true;
  }

  // init(algorithm)
  template <typename T>
  static bool Init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    T* self = UnwrapThis<T>(cx, args);
    if (!self) return false;
    if (!args.get(0).isString()) return ThrowError(cx, T::kInitMessage);
    Utf8Value name(cx, args[0]);
    if (!name.ok()) return false;
    const EVP_MD* md = FindDigest(*name);
    if (!md) return CheckThrow(cx, kUnknownDigest);
    // Built in a local and stored only once the digest has started, so a failed init leaves an
    // earlier context as it was. A successful second init drops the data fed so far.
    EVPMDCtxPointer ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return CheckThrow(cx, kInitFailed);
    self->ctx_ = std::move(ctx);
    args.rval().setUndefined();
    return true;
  }

  // update(data, encoding)
  template <typename T>
  static bool Update(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    T* self = UnwrapThis<T>(cx, args);
    if (!self) return false;
    InputData input;
    if (!input.Init(cx, args.get(0), args.get(1))) return false;
    // Tested after the input is converted, so a bad argument is reported ahead of a missing init.
    if (!self->ctx_) return CheckThrow(cx, kNotInitialised);
    // Successive calls hash as one run of bytes: "ab" followed by "c" gives the same digest as
    // "abc".
    if (EVP_DigestUpdate(self->ctx_.get(), input.data(), input.size()) != 1)
      return CheckThrow(cx, kUpdateFailed);
    args.rval().setUndefined();
    return true;
  }

 protected:
  EVPMDCtxPointer ctx_;  // null until init and after sign or verify
};

class Sign : public SignBase {
 public:
  static const JSClass kClass;
  using SignBase::SignBase;

  // Read by Init through its template parameter, so each class reports a missing algorithm in its
  // own words.
  static constexpr const char* kInitMessage = "Must give signtype string as argument";

  // sign(key, encoding, passphrase) -> signature; the signer is finished afterwards
  static bool SignFinal(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Sign* self = UnwrapThis<Sign>(cx, args);
    if (!self) return false;
    if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "Not a buffer");
    if (!self->ctx_) return CheckThrow(cx, kNotInitialised);
    encoding enc = ParseEncoding(cx, args.get(1), BUFFER);
    Utf8Value passphrase(cx, args.get(2));
    // A conversion that yields no text ends the call only when it also left an exception pending.
    if (!passphrase.ok() && JS_IsExceptionPending(cx)) return false;
    // A null or undefined passphrase reaches ReadPrivateKey as nullptr, not as whatever text the
    // conversion produced.
    bool has_passphrase = !args.get(2).isNullOrUndefined();
    // Taken before the key is read, so a wrong key or passphrase also uses up the signer and
    // script must init and update again. The failures above this point leave it usable.
    EVPMDCtxPointer ctx = std::move(self->ctx_);
    EVPKeyPointer key = ReadPrivateKey(Buffer::Data(args[0]), Buffer::Length(args[0]),
                                       has_passphrase ? passphrase.get() : nullptr);
    if (!key) return CheckThrow(cx, kPrivateKeyFailed);
    // As long as the largest signature this key makes.
    std::vector<unsigned char> signature(std::max(EVP_PKEY_get_size(key.get()), 1));
    // EVP_SignFinal sets this to the bytes it really wrote. That can be less than the buffer
    // holds, as ECDSA signatures vary in length, so only this many are encoded.
    unsigned int length = 0;
    if (EVP_SignFinal(ctx.get(), signature.data(), &length, key.get()) != 1)
      return CheckThrow(cx, kPrivateKeyFailed);
    return StringBytes::Encode(cx, reinterpret_cast<char*>(signature.data()), length, enc,
                               args.rval());
  }
};

class Verify : public SignBase {
 public:
  static const JSClass kClass;
  using SignBase::SignBase;

  static constexpr const char* kInitMessage = "Must give verifytype string as argument";

  // verify(key or certificate, signature, signatureEncoding) -> boolean; finished afterwards
  static bool VerifyFinal(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Verify* self = UnwrapThis<Verify>(cx, args);
    if (!self) return false;
    ClearErrorOnReturn clear;
    if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "Not a buffer");
    InputData signature;
    // Null is turned into undefined, so both mean that no encoding was given.
    JS::RootedValue enc(cx, args.get(2).isNullOrUndefined() ? JS::UndefinedValue() : args[2]);
    // Once this passes, argument 1 is known to exist, which makes the plain args[1] below valid.
    if (!args.get(1).isString() && !Buffer::HasInstance(args.get(1)))
      return ThrowTypeError(cx, "Not a string or buffer");
    if (!signature.Init(cx, args[1], enc)) return false;
    if (!self->ctx_) return CheckThrow(cx, kNotInitialised);
    // As in SignFinal, the context is gone from here on, even if the key cannot be read or the
    // signature is too long.
    EVPMDCtxPointer ctx = std::move(self->ctx_);
    EVPKeyPointer key =
        ReadPublicKey(Buffer::Data(args[0]), Buffer::Length(args[0]), nullptr, false);
    if (!key) {
      // The reason OpenSSL gives depends on which reader ran; the message does not.
      ERR_clear_error();
      return CheckThrow(cx, kPublicKeyFailed);
    }
    // EVP_VerifyFinal takes an unsigned int. Without this test a size of 4294967296 would be cut
    // to 0 by the cast.
    if (signature.size() > UINT32_MAX) return ThrowRangeError(cx, "Signature too long");
    auto length = static_cast<unsigned int>(signature.size());
    int r = EVP_VerifyFinal(ctx.get(), signature.data(), length, key.get());
    // OpenSSL returns 1 for a match, 0 for a mismatch and a negative value for other errors. The
    // last two both become false, without an exception.
    args.rval().setBoolean(r == 1);
    return true;
  }
};

const JSClass Sign::kClass = MakeWrapperClass("Sign");
const JSClass Verify::kClass = MakeWrapperClass("Verify");

// Init and Update are instantiated per class, so `this` is unwrapped as a Sign here and as a
// Verify in the table below.
const JSFunctionSpec kSignMethods[] = {
    JS_FN("init", SignBase::Init<Sign>, 1, JSPROP_ENUMERATE),
    JS_FN("update", SignBase::Update<Sign>, 2, JSPROP_ENUMERATE),
    JS_FN("sign", Sign::SignFinal, 3, JSPROP_ENUMERATE),
    JS_FS_END};

const JSFunctionSpec kVerifyMethods[] = {
    JS_FN("init", SignBase::Init<Verify>, 1, JSPROP_ENUMERATE),
    JS_FN("update", SignBase::Update<Verify>, 2, JSPROP_ENUMERATE),
    JS_FN("verify", Verify::VerifyFinal, 3, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineSignVerify(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  // `proto` is only a place for the result. The second call overwrites it, and is skipped if the
  // first one fails.
  return DefineWrapperClass(cx, target, &Sign::kClass, NewWrapper<Sign>, 0, kSignMethods,
                            &proto) &&
         DefineWrapperClass(cx, target, &Verify::kClass, NewWrapper<Verify>, 0, kVerifyMethods,
                            &proto);
}

}  // namespace crypto
}  // namespace kesh
