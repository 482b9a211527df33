// DiffieHellman and DiffieHellmanGroup: finite-field key agreement over a given or generated
// prime, or over one of the MODP groups.
//
// The DH object API is kept although OpenSSL 3 deprecates it: its key-pair objects have no
// counterpart of DH_check's bit set, nor of setting one half of a key pair.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/dh.h>
#include <openssl/err.h>

#include <strings.h>

#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "core/base_object.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/openssl_util.h"
#include "crypto/wrapper.h"

namespace kesh {
namespace crypto {

namespace {

using DHPointer = std::unique_ptr<DH, FreeWith<DH, DH_free>>;
using BNPointer = std::unique_ptr<BIGNUM, FreeWith<BIGNUM, BN_free>>;

// The MODP groups of RFC 2409 and RFC 3526, all with generator 2; OpenSSL carries the primes.
struct Group {
  // Matched by NewGroup without regard to case, so "MODP14" finds "modp14".
  const char* name;
  // Called with null, it allocates a new BIGNUM that the caller owns.
  BIGNUM* (*prime)(BIGNUM*);
};
// NewGroup scans this table from the top and sets generator 2 for the row it finds, so a group
// with another generator would need a further field here.
const Group kGroups[] = {
    {"modp1", BN_get_rfc2409_prime_768},   {"modp2", BN_get_rfc2409_prime_1024},
    {"modp5", BN_get_rfc3526_prime_1536},  {"modp14", BN_get_rfc3526_prime_2048},
    {"modp15", BN_get_rfc3526_prime_3072}, {"modp16", BN_get_rfc3526_prime_4096},
    {"modp17", BN_get_rfc3526_prime_6144}, {"modp18", BN_get_rfc3526_prime_8192},
};

// Reads the bytes as an unsigned big-endian number: 01 00 01 gives 65537, and an empty buffer
// gives 0. The caller must have checked that the value is a Buffer, and owns the result, which is
// null when OpenSSL cannot allocate it.
BIGNUM* ToBignum(JS::HandleValue buffer) {
  return BN_bin2bn(reinterpret_cast<const unsigned char*>(Buffer::Data(buffer)),
                   static_cast<int>(Buffer::Length(buffer)), nullptr);
}

// Writes the number big-endian in as few bytes as it needs, without leading zeros: 258 becomes 01
// 02, and the generator 2 becomes the single byte 02. `bn` is only read, so pointers borrowed from
// a DH can be passed.
bool ReturnBignum(JSContext* cx, const JS::CallArgs& args, const BIGNUM* bn) {
  std::vector<unsigned char> bytes(BN_num_bytes(bn));
  BN_bn2bin(bn, bytes.data());
  return ReturnCopy(cx, args, bytes.data(), bytes.size());
}

// DH parameters from a prime and generator; null when OpenSSL refuses them.
DHPointer FromPrime(BNPointer p, BNPointer g) {
  DHPointer dh(DH_new());
  // DH_set0_pqg takes over `p` and `g` only when it succeeds. The pointers are therefore released
  // after the check; on failure they still own the numbers and free them. The subgroup order q is
  // left out, as null.
  if (!dh || !p || !g || DH_set0_pqg(dh.get(), p.get(), nullptr, g.get()) != 1) return nullptr;
  p.release();
  g.release();
  return dh;
}

// One C++ class behind two script constructors. New and NewGroup each build a DH in their own way
// and hand it to Finish, which checks it and makes the wrapper, so a constructed object has both a
// prime and a generator. The key halves start out empty and are filled by generateKeys or the
// setters.
class DiffieHellman : public BaseObject {
 public:
  static const JSClass kClass;
  static const JSClass kGroupClass;

  DiffieHellman(Environment* env, JS::HandleObject object, DHPointer dh, int verify_error)
      : BaseObject(env, object), dh_(std::move(dh)), verify_error_(verify_error) {
    MakeWeak();
  }

  // new DiffieHellman(primeLength, generator), (prime, generator) or (prime, generatorBytes)
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DHPointer dh;
    // Two integers mean that a fresh prime of that many bits is generated, on the calling thread.
    // Arguments that match neither this branch nor the next leave `dh` null, which Finish turns
    // into "Initialization failed".
    if (args.length() == 2 && args[0].isInt32() && args[1].isInt32()) {
      dh.reset(DH_new());
      if (dh && DH_generate_parameters_ex(dh.get(), args[0].toInt32(), args[1].toInt32(),
                                          nullptr) != 1)
        dh.reset();
    } else if (args.length() == 2 && Buffer::HasInstance(args[0]) &&
               (args[1].isInt32() || Buffer::HasInstance(args[1]))) {
      // An integer generator gets an empty BIGNUM that the next line fills, while a Buffer is
      // converted directly. If either step fails `g` is null, and FromPrime then returns null.
      BNPointer g(args[1].isInt32() ? BN_new() : ToBignum(args[1]));
      if (g && args[1].isInt32() && BN_set_word(g.get(), args[1].toInt32()) != 1) g.reset();
      dh = FromPrime(BNPointer(ToBignum(args[0])), std::move(g));
    }
    return Finish(cx, args, &kClass, std::move(dh));
  }

  // new DiffieHellmanGroup(name)
  static bool NewGroup(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() != 1 || !args[0].isString()) return ThrowError(cx, "No group name given");
    Utf8Value name(cx, args[0]);
    if (!name.ok()) return false;
    for (const Group& group : kGroups) {
      // Ignores case; the loop goes on until a name matches, and running off the end means an
      // unknown group.
      if (strcasecmp(*name, group.name) != 0) continue;
      BNPointer g(BN_new());
      if (g && BN_set_word(g.get(), 2) != 1) g.reset();
      DHPointer dh = FromPrime(BNPointer(group.prime(nullptr)), std::move(g));
      return Finish(cx, args, &kGroupClass, std::move(dh));
    }
    return ThrowError(cx, "Unknown group");
  }

  // generateKeys() -> public key
  static bool GenerateKeys(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DiffieHellman* self = UnwrapDH(cx, args);
    if (!self) return false;
    // DH_generate_key keeps a private key that is already set and only computes the public key for
    // it. A second generateKeys therefore returns the same public key, and a call after
    // setPrivateKey gives the public key of that private one.
    if (DH_generate_key(self->dh_.get()) != 1) {
      ERR_clear_error();
      return ThrowError(cx, "Key generation failed");
    }
    // The public key still belongs to the DH; ReturnBignum copies its bytes out.
    return ReturnBignum(cx, args, DH_get0_pub_key(self->dh_.get()));
  }

  // computeSecret(otherPublicKey) -> secret, as long as the prime
  static bool ComputeSecret(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DiffieHellman* self = UnwrapDH(cx, args);
    if (!self) return false;
    ClearErrorOnReturn clear;
    if (args.length() == 0)
      return ThrowError(cx, "First argument must be other party's public key");
    if (!Buffer::HasInstance(args[0])) return ThrowTypeError(cx, "Not a buffer");
    BNPointer key(ToBignum(args[0]));
    if (!key) return ThrowError(cx, "Invalid key");
    // The byte length of the prime, which is the room DH_compute_key needs: 256 for modp14.
    int size = DH_size(self->dh_.get());
    std::vector<unsigned char> secret(size);
    int length = DH_compute_key(secret.data(), key.get(), self->dh_.get());
    // The other key is examined only after a failure, to choose a more exact message. A failure
    // with another cause, such as no private key being set yet, ends as "Invalid key" when the
    // other key is in range.
    if (length < 0) {
      int codes = 0;
      if (DH_check_pub_key(self->dh_.get(), key.get(), &codes) == 1) {
        if (codes & DH_CHECK_PUBKEY_TOO_SMALL) return ThrowError(cx, "Supplied key is too small");
        if (codes & DH_CHECK_PUBKEY_TOO_LARGE) return ThrowError(cx, "Supplied key is too large");
      }
      return ThrowError(cx, "Invalid key");
    }
    // A secret with leading zero bytes comes out short; it is always the prime's size.
    if (length < size) {
      // With a 256-byte prime and a 255-byte secret, the bytes move up by one and byte 0 becomes
      // zero. The two ranges overlap, hence memmove, and the move has to come before the memset,
      // which would otherwise overwrite the start of the secret.
      memmove(secret.data() + (size - length), secret.data(), length);
      memset(secret.data(), 0, size - length);
    }
    bool ok = ReturnCopy(cx, args, secret.data(), secret.size());
    // Wipes the local copy whether or not ReturnCopy succeeded, which is why its result is held in
    // `ok` first. A plain memset just before the vector is freed could be optimized away.
    OPENSSL_cleanse(secret.data(), secret.size());
    return ok;
  }

  // getPrime(), getGenerator(), getPublicKey(), getPrivateKey() -> Buffer
  template <const BIGNUM* (*Get)(const DH*)>
  static bool GetPart(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DiffieHellman* self = UnwrapDH(cx, args);
    if (!self) return false;
    // Borrowed from the DH, so it must not be freed here. It is null for a key half that was not
    // generated or set.
    const BIGNUM* part = Get(self->dh_.get());
    if (!part) {
      // `Get` is a template argument, so comparing it tells which accessor this instance serves.
      // The prime and generator are present from construction on, which leaves only the two key
      // halves to report.
      return ThrowError(cx, Get == DH_get0_pub_key
                                ? "No public key - did you forget to generate one?"
                                : "No private key - did you forget to generate one?");
    }
    return ReturnBignum(cx, args, part);
  }

  // setPublicKey(key)
  static bool SetPublicKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DiffieHellman* self = UnwrapDH(cx, args);
    if (!self) return false;
    if (args.length() == 0) return ThrowError(cx, "First argument must be public key");
    if (!Buffer::HasInstance(args[0])) return ThrowTypeError(cx, "Not a buffer");
    BNPointer key(ToBignum(args[0]));
    // The null leaves the private half as it is. DH_set0_key owns the number only once it
    // succeeds, so `key` is released after that and freed by its pointer on failure.
    if (!key || DH_set0_key(self->dh_.get(), key.get(), nullptr) != 1)
      return ThrowCryptoError(cx, ERR_get_error());
    key.release();
    args.rval().setUndefined();
    return true;
  }

  // setPrivateKey(key); without a public key yet, the one that belongs to it is set too,
  // since OpenSSL holds no private half alone
  static bool SetPrivateKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DiffieHellman* self = UnwrapDH(cx, args);
    if (!self) return false;
    if (args.length() == 0) return ThrowError(cx, "First argument must be private key");
    if (!Buffer::HasInstance(args[0])) return ThrowTypeError(cx, "Not a buffer");
    BNPointer key(ToBignum(args[0]));
    BNPointer pub;
    // With no public key held, it is computed as g^key mod p: for p = 23, g = 5 and key 6 that is
    // 15625 mod 23 = 8. With one already held, `pub` stays null and DH_set0_key keeps the old
    // public key.
    if (key && !DH_get0_pub_key(self->dh_.get())) {
      std::unique_ptr<BN_CTX, FreeWith<BN_CTX, BN_CTX_free>> ctx(BN_CTX_new());
      pub.reset(BN_new());
      const DH* dh = self->dh_.get();
      if (!ctx || !pub ||
          BN_mod_exp(pub.get(), DH_get0_g(dh), key.get(), DH_get0_p(dh), ctx.get()) != 1)
        return ThrowCryptoError(cx, ERR_get_error());
    }
    // A `key` that could not be converted skipped the block above and is caught here, before
    // DH_set0_key.
    if (!key || DH_set0_key(self->dh_.get(), pub.get(), key.get()) != 1)
      return ThrowCryptoError(cx, ERR_get_error());
    // Both numbers now belong to the DH. Releasing `pub` does nothing when it is null.
    key.release();
    pub.release();
    args.rval().setUndefined();
    return true;
  }

  // verifyError: the DH_check bits found at construction
  static bool GetVerifyError(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    DiffieHellman* self = UnwrapDH(cx, args);
    if (!self) return false;
    args.rval().setInt32(self->verify_error_);
    return true;
  }

 private:
  // Both classes share every method.
  static DiffieHellman* UnwrapDH(JSContext* cx, const JS::CallArgs& args) {
    return UnwrapThis<DiffieHellman>(cx, args);
  }

  static bool Finish(JSContext* cx, const JS::CallArgs& args, const JSClass* cls, DHPointer dh) {
    int codes = 0;
    // DH_check returns 1 when it could carry out its tests, whatever they found. Parameters with
    // findings still give an object, whose `verifyError` carries the bits; only a null `dh` or a
    // check that could not run throws.
    if (!dh || DH_check(dh.get(), &codes) != 1) {
      ERR_clear_error();
      return ThrowError(cx, "Initialization failed");
    }
    return ConstructWrapper<DiffieHellman>(cx, args, cls, std::move(dh), codes);
  }

  // Owned, and never null in a constructed object, since Finish rejects null; the methods use it
  // without a check.
  DHPointer dh_;
  // Fixed at construction: 0 when DH_check found nothing, and not updated when keys are set later.
  int verify_error_;
};

const JSClass DiffieHellman::kClass = MakeWrapperClass("DiffieHellman");
const JSClass DiffieHellman::kGroupClass = MakeWrapperClass("DiffieHellmanGroup");

// Installed on both classes. Each getter is its own instance of GetPart, made for one OpenSSL
// accessor.
const JSFunctionSpec kMethods[] = {
    JS_FN("generateKeys", DiffieHellman::GenerateKeys, 0, JSPROP_ENUMERATE),
    JS_FN("computeSecret", DiffieHellman::ComputeSecret, 1, JSPROP_ENUMERATE),
    JS_FN("getPrime", DiffieHellman::GetPart<DH_get0_p>, 0, JSPROP_ENUMERATE),
    JS_FN("getGenerator", DiffieHellman::GetPart<DH_get0_g>, 0, JSPROP_ENUMERATE),
    JS_FN("getPublicKey", DiffieHellman::GetPart<DH_get0_pub_key>, 0, JSPROP_ENUMERATE),
    JS_FN("getPrivateKey", DiffieHellman::GetPart<DH_get0_priv_key>, 0, JSPROP_ENUMERATE),
    JS_FS_END};

// Only for parameters of one's own: a group's keys are made by generateKeys.
const JSFunctionSpec kSetters[] = {
    JS_FN("setPublicKey", DiffieHellman::SetPublicKey, 1, JSPROP_ENUMERATE),
    JS_FN("setPrivateKey", DiffieHellman::SetPrivateKey, 1, JSPROP_ENUMERATE),
    JS_FS_END};

const JSPropertySpec kProperties[] = {
    JS_PSG("verifyError", DiffieHellman::GetVerifyError, JSPROP_PERMANENT), JS_PS_END};

// Gives a class the methods and the getter that both share, and leaves its prototype in `proto` so
// that the caller can add more.
bool DefineClass(JSContext* cx, JS::HandleObject target, const JSClass* cls, JSNative ctor,
                 JS::MutableHandleObject proto) {
  return DefineWrapperClass(cx, target, cls, ctor, 2, kMethods, proto) &&
         JS_DefineProperties(cx, proto, kProperties);
}

}  // namespace

bool DefineDiffieHellman(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  // The order matters because `proto` is reused: the setters go on while it still holds the
  // DiffieHellman prototype, before the second DefineClass replaces it with that of
  // DiffieHellmanGroup.
  return DefineClass(cx, target, &DiffieHellman::kClass, DiffieHellman::New, &proto) &&
         JS_DefineFunctions(cx, proto, kSetters) &&
         DefineClass(cx, target, &DiffieHellman::kGroupClass, DiffieHellman::NewGroup, &proto);
}

}  // namespace crypto
}  // namespace kesh
