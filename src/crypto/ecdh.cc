// ECDH: elliptic-curve key agreement on a named curve.
//
// The EC_KEY API is kept although OpenSSL 3 deprecates it: its key-pair objects cannot hold a
// private key without its public point, which setPrivateKey needs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdh.h>
#include <openssl/err.h>
#include <openssl/objects.h>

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

using ECKeyPointer = std::unique_ptr<EC_KEY, FreeWith<EC_KEY, EC_KEY_free>>;
using ECPointPointer = std::unique_ptr<EC_POINT, FreeWith<EC_POINT, EC_POINT_free>>;
using BNPointer = std::unique_ptr<BIGNUM, FreeWith<BIGNUM, BN_free>>;

// Wraps one EC_KEY whose curve is fixed by New. The key halves come from generateKeys or from the
// setters, and computeSecret combines the private half with a point from the other party. PointArg
// is the shared way in for the methods that take a point.
class ECDH : public BaseObject {
 public:
  static const JSClass kClass;

  // `group_` is read from `key_`, not from the parameter, which has been moved from by then. This
  // relies on `key_` being declared before `group_`, since members are initialized in the order of
  // declaration.
  ECDH(Environment* env, JS::HandleObject object, ECKeyPointer key)
      : BaseObject(env, object), key_(std::move(key)), group_(EC_KEY_get0_group(key_.get())) {
    MakeWeak();
  }

  // new ECDH(curve)
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args.get(0).isString()) return ThrowTypeError(cx, "curve should be a string");
    Utf8Value curve(cx, args[0]);
    if (!curve.ok()) return false;
    // Looks up OpenSSL short names, so "prime256v1" is found while the NIST name "P-256" is not.
    int nid = OBJ_sn2nid(*curve);
    if (nid == NID_undef) return ThrowError(cx, "First argument should be a valid curve name");
    ECKeyPointer key(EC_KEY_new_by_curve_name(nid));
    // A known short name that is no curve, such as "SHA256", passes the lookup above and fails
    // here.
    if (!key) {
      ERR_clear_error();
      return ThrowError(cx, "Failed to create EC_KEY using curve name");
    }
    return ConstructWrapper<ECDH>(cx, args, &kClass, std::move(key));
  }

  // generateKeys()
  static bool GenerateKeys(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ECDH* self = UnwrapThis<ECDH>(cx, args);
    if (!self) return false;
    // Makes a new private key on each call and replaces both halves of the pair, unlike
    // DH_generate_key, which keeps an existing private key.
    if (EC_KEY_generate_key(self->key_.get()) != 1) {
      ERR_clear_error();
      return ThrowError(cx, "Failed to generate EC_KEY");
    }
    // Set only after success, so a failed first call leaves the getters refusing.
    self->generated_ = true;
    args.rval().setUndefined();
    return true;
  }

  // getPublicKey(form) -> the point: 2 compressed, 4 uncompressed, 6 hybrid
  static bool GetPublicKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ECDH* self = UnwrapThis<ECDH>(cx, args);
    if (!self) return false;
    if (args.length() != 1 || !args[0].isNumber())
      return ThrowTypeError(cx, "Bad point conversion form");
    if (!self->generated_) return ThrowError(cx, "You should generate ECDH keys first");
    const EC_POINT* pub = EC_KEY_get0_public_key(self->key_.get());
    if (!pub) return ThrowError(cx, "Failed to get ECDH public key");
    uint32_t number = 0;
    if (!JS::ToUint32(cx, args[0], &number)) return false;
    auto form = static_cast<point_conversion_form_t>(number);
    ClearErrorOnReturn clear;
    // Called without a buffer, it only reports the size the form needs: on a 256-bit curve 33
    // bytes for form 2, and 65 for forms 4 and 6. Numbers that are no valid form give 0 and so end
    // in the error below.
    size_t size = EC_POINT_point2oct(self->group_, pub, form, nullptr, 0, nullptr);
    if (size == 0) return ThrowError(cx, "Failed to get public key length");
    std::vector<unsigned char> out(size);
    // The second call writes the point; anything but the announced size counts as failure.
    if (EC_POINT_point2oct(self->group_, pub, form, out.data(), size, nullptr) != size)
      return ThrowError(cx, "Failed to get public key");
    return ReturnCopy(cx, args, out.data(), out.size());
  }

  // getPrivateKey() -> the key as a big-endian number
  static bool GetPrivateKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ECDH* self = UnwrapThis<ECDH>(cx, args);
    if (!self) return false;
    if (!self->generated_) return ThrowError(cx, "You should generate ECDH keys first");
    // Borrowed from the EC_KEY, so it is not freed here.
    const BIGNUM* key = EC_KEY_get0_private_key(self->key_.get());
    if (!key) return ThrowError(cx, "Failed to get ECDH private key");
    // The shortest length that holds the number: a key whose top byte is zero comes out a byte
    // shorter than the curve's size.
    std::vector<unsigned char> out(BN_num_bytes(key));
    if (BN_bn2bin(key, out.data()) != static_cast<int>(out.size()))
      return ThrowError(cx, "Failed to convert ECDH private key to Buffer");
    return ReturnCopy(cx, args, out.data(), out.size());
  }

  // setPrivateKey(key)
  static bool SetPrivateKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ECDH* self = UnwrapThis<ECDH>(cx, args);
    if (!self) return false;
    if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "Not a buffer");
    ClearErrorOnReturn clear;
    BNPointer key(BN_bin2bn(reinterpret_cast<const unsigned char*>(Buffer::Data(args[0])),
                            static_cast<int>(Buffer::Length(args[0])), nullptr));
    if (!key) return ThrowError(cx, "Failed to convert Buffer to BN");
    // EC_KEY_set_private_key stores a copy, so `key` keeps its number and frees it on return. This
    // differs from DH_set0_key in DiffieHellman, which takes the number over. The public point is
    // not computed here.
    if (EC_KEY_set_private_key(self->key_.get(), key.get()) != 1)
      return ThrowError(cx, "Failed to convert BN to a private key");
    args.rval().setUndefined();
    return true;
  }

  // setPublicKey(point)
  static bool SetPublicKey(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ClearErrorOnReturn clear;
    ECDH* self = nullptr;
    // PointArg also fills `self`, which may be used only once `point` is known not to be null. On
    // null the exception is already set.
    ECPointPointer point = PointArg(cx, args, &self);
    if (!point) return false;
    // The point is copied into the key, and `point` still frees its own.
    if (EC_KEY_set_public_key(self->key_.get(), point.get()) != 1)
      return ThrowError(cx, "Failed to set EC_POINT as the public key");
    args.rval().setUndefined();
    return true;
  }

  // computeSecret(otherPublicPoint) -> shared secret
  static bool ComputeSecret(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ClearErrorOnReturn clear;
    ECDH* self = nullptr;
    ECPointPointer point = PointArg(cx, args, &self);
    if (!point) return false;
    // The field size in bits rounded up to whole bytes: 256 gives 32, and 521 gives 528 / 8 = 66.
    std::vector<unsigned char> secret((EC_GROUP_get_degree(self->group_) + 7) / 8);
    // With no derivation function given, the secret is the x coordinate of the shared point,
    // padded with leading zeros to the field size, so it fills the vector exactly. It fails when
    // no private key is set.
    if (ECDH_compute_key(secret.data(), secret.size(), point.get(), self->key_.get(), nullptr) <= 0)
      return ThrowError(cx, "Failed to compute ECDH key");
    bool ok = ReturnCopy(cx, args, secret.data(), secret.size());
    // Wipes the local copy after script has its own, also when making that one failed.
    OPENSSL_cleanse(secret.data(), secret.size());
    return ok;
  }

 private:
  // The ECDH object called and the point on its curve that the first argument holds in octet
  // form; null with an error thrown.
  static ECPointPointer PointArg(JSContext* cx, const JS::CallArgs& args, ECDH** self) {
    *self = UnwrapThis<ECDH>(cx, args);
    // Covers a `this` that could not be unwrapped, before the group is read through it.
    if (!*self) return nullptr;
    if (!Buffer::HasInstance(args.get(0))) {
      ThrowTypeError(cx, "Not a buffer");
      return nullptr;
    }
    // The point is created and decoded on this object's own curve, so the other party must use the
    // same one.
    const EC_GROUP* group = (*self)->group_;
    JS::HandleValue buffer = args[0];
    ECPointPointer point(EC_POINT_new(group));
    if (!point) {
      ThrowError(cx, "Failed to allocate EC_POINT for a public key");
      return nullptr;
    }
    // Accepts the compressed, uncompressed and hybrid forms that getPublicKey writes. It fails on
    // a wrong length or on coordinates that do not lie on the curve, so callers get only points of
    // this curve.
    if (EC_POINT_oct2point(group, point.get(),
                           reinterpret_cast<const unsigned char*>(Buffer::Data(buffer)),
                           Buffer::Length(buffer), nullptr) != 1) {
      ThrowError(cx, "Failed to translate Buffer to a EC_POINT");
      return nullptr;
    }
    return point;
  }

  // Owned; it also keeps `group_` alive.
  ECKeyPointer key_;
  // Borrowed from `key_`, so it must not be freed and is valid only as long as that key is held.
  const EC_GROUP* group_;
  // Becomes true when generateKeys succeeds; getPublicKey and getPrivateKey throw until then.
  bool generated_ = false;
};

const JSClass ECDH::kClass = MakeWrapperClass("ECDH");

// Unlike in DiffieHellman, the setters are in the common table, because there is just one class.
const JSFunctionSpec kMethods[] = {
    JS_FN("generateKeys", ECDH::GenerateKeys, 0, JSPROP_ENUMERATE),
    JS_FN("computeSecret", ECDH::ComputeSecret, 1, JSPROP_ENUMERATE),
    JS_FN("getPublicKey", ECDH::GetPublicKey, 1, JSPROP_ENUMERATE),
    JS_FN("getPrivateKey", ECDH::GetPrivateKey, 0, JSPROP_ENUMERATE),
    JS_FN("setPublicKey", ECDH::SetPublicKey, 1, JSPROP_ENUMERATE),
    JS_FN("setPrivateKey", ECDH::SetPrivateKey, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineECDH(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  // `proto` is filled by the call but not used further, as every method is already in kMethods.
  return DefineWrapperClass(cx, target, &ECDH::kClass, ECDH::New, 1, kMethods, &proto);
}

}  // namespace crypto
}  // namespace kesh
