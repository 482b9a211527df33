// CipherBase: symmetric encryption or decryption with a key derived from a password (init) or
// given with its IV (initiv), including the authenticated modes with their tags.
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "buffer/buffer.h"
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

using CipherCtxPointer =
    std::unique_ptr<EVP_CIPHER_CTX, FreeWith<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;

constexpr size_t kTagLength = 16;

// Modes that authenticate their data with a tag and can take it in pieces.
bool IsAuthenticated(const EVP_CIPHER* cipher) {
  int mode = EVP_CIPHER_get_mode(cipher);
  // ChaCha20-Poly1305 is matched by its identifier because its mode value does not mark it as
  // authenticated. The answer decides whether update withholds plaintext, whether final reads a
  // tag and whether setAuthTag and setAAD are allowed.
  return mode == EVP_CIPH_GCM_MODE || mode == EVP_CIPH_OCB_MODE ||
         EVP_CIPHER_get_nid(cipher) == NID_chacha20_poly1305;
}

// Tags shorter than these make forgery easy: GCM takes the lengths of NIST SP 800-38D, the
// others only their full tag.
bool IsValidTagLength(const EVP_CIPHER* cipher, size_t length) {
  // For GCM, 4, 8 and 12 to 16 bytes pass, while 5 or 11 do not; OCB and ChaCha20-Poly1305 need
  // all 16.
  if (EVP_CIPHER_get_mode(cipher) == EVP_CIPH_GCM_MODE)
    return length == 4 || length == 8 || (length >= 12 && length <= kTagLength);
  return length == kTagLength;
}

// Moves through states marked by ctx_. It is null until init or initiv has InitContext set it;
// update, setAAD, setAuthTag and setAutoPadding then act on it; final takes it away, after which
// getAuthTag can serve a cipher's tag. A further init or initiv starts the object over, because
// InitContext replaces the context and clears the tag and the held plaintext.
class CipherBase : public BaseObject {
 public:
  static const JSClass kClass;
  enum Kind { kCipher, kDecipher };

  CipherBase(Environment* env, JS::HandleObject object, Kind kind)
      : BaseObject(env, object), kind_(kind) {
    MakeWeak();
  }

  // new CipherBase(encrypt): true encrypts, anything else decrypts
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The test is strict: a missing argument, or a truthy value such as 1, makes a decipher.
    return ConstructWrapper<CipherBase>(cx, args, &kClass,
                                        args.get(0).isTrue() ? kCipher : kDecipher);
  }

  // init(cipher, password): key and IV derived from the password
  static bool Init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    const EVP_CIPHER* cipher = nullptr;
    if (!FindCipherArg(cx, args, &cipher)) return false;
    if (!Buffer::HasInstance(args.get(1))) return ThrowTypeError(cx, "Not a buffer");
    unsigned char key[EVP_MAX_KEY_LENGTH];
    unsigned char iv[EVP_MAX_IV_LENGTH];
    size_t password_length = Buffer::Length(args[1]);
    if (password_length > INT32_MAX) return ThrowRangeError(cx, "Password too long");
    // With no salt and a count of 1, the key and IV depend only on the cipher and the password, so
    // a decipher given the same password arrives at the same pair.
    int key_length = EVP_BytesToKey(cipher, EVP_md5(), nullptr,
                                    reinterpret_cast<unsigned char*>(Buffer::Data(args[1])),
                                    static_cast<int>(password_length), 1, key, iv);
    if (key_length <= 0) return ThrowCryptoError(cx, ERR_get_error(), "Invalid key length");
    bool ok = self->InitContext(cx, cipher, key, key_length, iv);
    // The result is kept in ok so that the key on the stack is wiped on failure as well as on
    // success.
    OPENSSL_cleanse(key, sizeof key);
    if (ok) args.rval().setUndefined();
    return ok;
  }

  // initiv(cipher, key, iv)
  static bool InitIv(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    const EVP_CIPHER* cipher = nullptr;
    if (!FindCipherArg(cx, args, &cipher)) return false;
    if (!Buffer::HasInstance(args.get(1)) || !Buffer::HasInstance(args.get(2)))
      return ThrowTypeError(cx, "Not a buffer");
    size_t key_length = Buffer::Length(args[1]);
    size_t iv_length = Buffer::Length(args[2]);
    bool ecb = EVP_CIPHER_get_mode(cipher) == EVP_CIPH_ECB_MODE;
    // OpenSSL reads as many IV bytes as the cipher defines without knowing the Buffer's size, so a
    // shorter one would be read past its end. AES-128-CBC needs 16 bytes; ECB uses none and takes
    // an empty Buffer.
    if (iv_length != static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher)) &&
        !(ecb && iv_length == 0))
      return ThrowError(cx, "Invalid IV length");
    if (key_length > EVP_MAX_KEY_LENGTH) return ThrowError(cx, "Invalid key length");
    bool ok = self->InitContext(cx, cipher,
                                reinterpret_cast<const unsigned char*>(Buffer::Data(args[1])),
                                static_cast<int>(key_length),
                                reinterpret_cast<const unsigned char*>(Buffer::Data(args[2])));
    if (ok) args.rval().setUndefined();
    return ok;
  }

  // update(data, encoding) -> Buffer
  static bool Update(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    InputData input;
    if (!input.Init(cx, args.get(0), args.get(1))) return false;
    const char* kState = "Trying to add data in unsupported state";
    if (!self->ctx_) return ThrowCryptoError(cx, ERR_get_error(), kState);
    // Key wrapping with padding writes up to two blocks more than it reads.
    size_t room = 2 * EVP_CIPHER_CTX_get_block_size(self->ctx_.get());
    // OpenSSL takes and reports lengths as int, so input plus room must fit in one. With AES-CBC
    // room is 2 * 16 = 32, and 20 bytes of input get a 52-byte allocation.
    if (input.size() > INT32_MAX - room) return ThrowRangeError(cx, "Data too long");
    char* out = static_cast<char*>(malloc(input.size() + room));
    if (!out) return ThrowRangeError(cx, "Out of memory");
    int out_length = 0;
    if (EVP_CipherUpdate(self->ctx_.get(), reinterpret_cast<unsigned char*>(out), &out_length,
                         input.data(), static_cast<int>(input.size())) != 1) {
      free(out);
      return ThrowCryptoError(cx, ERR_get_error(), kState);
    }
    // Plaintext of an authenticated decipher moves to held_ and script receives an empty Buffer,
    // because the tag is compared only in final. The working copy is wiped before out_length is
    // zeroed, since the wipe needs that length.
    if (self->HoldsPlaintext()) {
      bool held = self->Hold(out, out_length);
      OPENSSL_cleanse(out, out_length);
      out_length = 0;
      if (!held) {
        free(out);
        return ThrowRangeError(cx, "Authenticated message too long to hold until final");
      }
    }
    return ReturnOwned(cx, args, out, out_length);
  }

  // final() -> Buffer; the object is finished afterwards, also when this fails
  static bool Final(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    if (!self->ctx_) return ThrowCryptoError(cx, ERR_get_error(), "Unsupported state");
    // Taking the context out first makes every later exit leave the object finished, and the local
    // pointer frees it.
    CipherCtxPointer ctx = std::move(self->ctx_);
    const EVP_CIPHER* cipher = EVP_CIPHER_CTX_get0_cipher(ctx.get());
    // Asked of the local context's cipher, since authenticated() would read ctx_, which is now
    // null.
    bool authenticated = IsAuthenticated(cipher);
    std::string held = std::move(self->held_);
    // A moved-from string has an unspecified value, so it is cleared explicitly.
    self->held_.clear();
    self->auth_tag_.clear();
    size_t block = EVP_CIPHER_CTX_get_block_size(ctx.get());
    // One allocation holds the withheld plaintext followed by up to one last block. A GCM decipher
    // holding 20 bytes has block size 1 and gets 21 bytes; an AES-CBC cipher holds nothing and
    // gets 16.
    char* out = static_cast<char*>(malloc(held.size() + block));
    if (!out) return ThrowRangeError(cx, "Out of memory");
    memcpy(out, held.data(), held.size());
    OPENSSL_cleanse(&held[0], held.size());
    int out_length = 0;
    bool ok = EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out + held.size()),
                                 &out_length) == 1;
    // OpenSSL can supply the tag only after encryption has been finalised, and the context is
    // freed on return, so the tag is stored now for getAuthTag.
    if (ok && self->kind_ == kCipher && authenticated) {
      unsigned char tag[kTagLength] = {0};
      ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, kTagLength, tag) == 1;
      if (ok) self->auth_tag_.assign(reinterpret_cast<char*>(tag), kTagLength);
    }
    if (!ok) {
      // Nothing of a message that failed to authenticate is handed out.
      OPENSSL_cleanse(out, held.size());
      free(out);
      return ThrowCryptoError(cx, ERR_get_error(),
                              authenticated ? "Unsupported state or unable to authenticate data"
                                            : "Unsupported state");
    }
    return ReturnOwned(cx, args, out, held.size() + out_length);
  }

  // setAutoPadding(flag = true)
  static bool SetAutoPadding(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    bool padding = args.get(0).isUndefined() || JS::ToBoolean(args[0]);
    // Padding is a setting of the context: the call must follow init or initiv, and without a
    // context it has no effect.
    if (self->ctx_) EVP_CIPHER_CTX_set_padding(self->ctx_.get(), padding);
    args.rval().setUndefined();
    return true;
  }

  // getAuthTag() -> Buffer; only on a cipher after final
  static bool GetAuthTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    // A stored tag can be fetched repeatedly until init or initiv succeeds again. An
    // unauthenticated cipher, or one whose final failed, has an empty tag and ends here.
    if (self->ctx_ || self->kind_ != kCipher || self->auth_tag_.empty())
      return ThrowError(cx, "Attempting to get auth tag in unsupported state");
    return ReturnCopy(cx, args, self->auth_tag_.data(), self->auth_tag_.size());
  }

  // setAuthTag(tag); only on an authenticated decipher before final
  static bool SetAuthTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "Argument must be a Buffer");
    if (!self->ctx_ || self->kind_ != kDecipher || !self->authenticated())
      return ThrowError(cx, "Attempting to set auth tag in unsupported state");
    size_t length = Buffer::Length(args[0]);
    if (!IsValidTagLength(EVP_CIPHER_CTX_get0_cipher(self->ctx_.get()), length))
      return ThrowTypeError(cx, "Invalid authentication tag length");
    // The tag may arrive after the updates, since plaintext is withheld until final compares it.
    if (EVP_CIPHER_CTX_ctrl(self->ctx_.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(length),
                            Buffer::Data(args[0])) != 1) {
      // The exception has fixed text, so OpenSSL's queue is emptied; an entry left there would be
      // returned first by a later ERR_get_error, such as the one in Update.
      ERR_clear_error();
      return ThrowError(cx, "Attempting to set auth tag in unsupported state");
    }
    args.rval().setUndefined();
    return true;
  }

  // setAAD(data); only in an authenticated mode before the first update
  static bool SetAAD(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CipherBase* self = UnwrapThis<CipherBase>(cx, args);
    if (!self) return false;
    if (!Buffer::HasInstance(args.get(0))) return ThrowTypeError(cx, "Not a buffer");
    size_t length = Buffer::Length(args[0]);
    int unused = 0;
    // A null output pointer tells OpenSSL that the bytes are additional data: they count towards
    // the tag but yield no output. ctx_ is tested first because authenticated() dereferences it.
    if (!self->ctx_ || !self->authenticated() || length > INT32_MAX ||
        EVP_CipherUpdate(self->ctx_.get(), nullptr, &unused,
                         reinterpret_cast<const unsigned char*>(Buffer::Data(args[0])),
                         static_cast<int>(length)) != 1) {
      ERR_clear_error();
      return ThrowError(cx, "Attempting to set AAD in unsupported state");
    }
    args.rval().setUndefined();
    return true;
  }

 private:
  static bool FindCipherArg(JSContext* cx, const JS::CallArgs& args, const EVP_CIPHER** cipher) {
    if (!args.get(0).isString()) return ThrowError(cx, "Must give cipher-type, key");
    Utf8Value name(cx, args[0]);
    if (!name.ok()) return false;
    *cipher = FindCipher(*name);
    return *cipher ? true : ThrowError(cx, "Unknown cipher");
  }

  // The length of iv is not checked here: Init passes an array of the maximum size, and InitIv has
  // compared the length already.
  bool InitContext(JSContext* cx, const EVP_CIPHER* cipher, const unsigned char* key,
                   int key_length, const unsigned char* iv) {
    CipherCtxPointer ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return ThrowRangeError(cx, "Out of memory");
    int encrypt = kind_ == kCipher;
    // The cipher is chosen first, without key or IV, because the key length can be set only on a
    // context that has a cipher and must be set before the key is read.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, encrypt) != 1)
      return ThrowCryptoError(cx, ERR_get_error());
    // Key wrapping processes the whole input at once, which OpenSSL allows only on request.
    if (EVP_CIPHER_get_mode(cipher) == EVP_CIPH_WRAP_MODE)
      EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // A fixed-length cipher accepts only its own size, so AES-256 refuses 16 bytes; a variable one
    // such as Blowfish takes other lengths.
    if (EVP_CIPHER_CTX_set_key_length(ctx.get(), key_length) != 1) {
      ERR_clear_error();
      return ThrowError(cx, "Invalid key length");
    }
    if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key, iv, encrypt) != 1)
      return ThrowCryptoError(cx, ERR_get_error());
    // Members change only after every step succeeded, so a failed init on an object in use leaves
    // its earlier context, tag and held plaintext as they were.
    ctx_ = std::move(ctx);
    auth_tag_.clear();
    held_.clear();
    return true;
  }

  // Keeps plaintext until final, which returns it as one Buffer; false when that Buffer
  // would be too long or the memory cannot be had.
  bool Hold(const char* data, size_t length) {
    // Leaves room for the last block, so the Buffer that final builds stays within
    // Buffer::kMaxLength.
    if (held_.size() + length > Buffer::kMaxLength - EVP_MAX_BLOCK_LENGTH) return false;
    try {
      held_.append(data, length);
    } catch (const std::bad_alloc&) {
      // A C++ exception must not travel through the engine's frames, so it becomes a plain false
      // here.
      return false;
    }
    return true;
  }

  // Needs a context, so callers check ctx_ before asking.
  bool authenticated() const { return IsAuthenticated(EVP_CIPHER_CTX_get0_cipher(ctx_.get())); }
  // A decipher of an authenticated mode hands out its plaintext only once the tag checked out.
  bool HoldsPlaintext() const { return kind_ == kDecipher && authenticated(); }

  CipherCtxPointer ctx_;  // null until init and after final
  // Set at construction and kept across init calls; it gives OpenSSL the direction and decides
  // which of getAuthTag and setAuthTag applies.
  Kind kind_;
  std::string auth_tag_;  // of a cipher, after final
  std::string held_;      // plaintext of an authenticated decipher, until final
};

const JSClass CipherBase::kClass = MakeWrapperClass("CipherBase");

const JSFunctionSpec kMethods[] = {
    JS_FN("init", CipherBase::Init, 2, JSPROP_ENUMERATE),
    JS_FN("initiv", CipherBase::InitIv, 3, JSPROP_ENUMERATE),
    JS_FN("update", CipherBase::Update, 2, JSPROP_ENUMERATE),
    JS_FN("final", CipherBase::Final, 0, JSPROP_ENUMERATE),
    JS_FN("setAutoPadding", CipherBase::SetAutoPadding, 1, JSPROP_ENUMERATE),
    JS_FN("getAuthTag", CipherBase::GetAuthTag, 0, JSPROP_ENUMERATE),
    JS_FN("setAuthTag", CipherBase::SetAuthTag, 1, JSPROP_ENUMERATE),
    JS_FN("setAAD", CipherBase::SetAAD, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineCipherBase(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &CipherBase::kClass, CipherBase::New, 1, kMethods,
                            &proto);
}

}  // namespace crypto
}  // namespace kesh
