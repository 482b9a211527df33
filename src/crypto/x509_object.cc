/*
 * Turns an OpenSSL certificate into a plain script object, and a verification result into a script
 * error. X509ToObject prints one field after another into a single memory BIO and takes the text
 * out between fields, so the BIO has to be empty whenever a new field starts. A field that is
 * absent or cannot be printed is left off the object, while a failure to create or set a script
 * value ends the conversion with null. MakeVerifyError is separate from this and rests on a table
 * from result codes to names.
 */
#include "crypto/x509_object.h"

#include <js/Array.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <string>

#include "buffer/buffer.h"
#include "core/env.h"
#include "core/util.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// One component per line, UTF-8, control characters escaped.
constexpr unsigned long kNameFlags = ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_UTF8_CONVERT |
                                     XN_FLAG_SEP_MULTILINE | XN_FLAG_FN_SN;

using BIGNUMPointer = std::unique_ptr<BIGNUM, FreeWith<BIGNUM, BN_free>>;

// Copies out all that was printed and empties the BIO, so that the next field does not begin with
// this one's text.
std::string TakeText(BIO* bio) {
  BUF_MEM* mem = nullptr;
  BIO_get_mem_ptr(bio, &mem);
  // The BIO's data has no terminating NUL, so the length must be passed; the copy must come before
  // the reset, which discards the data.
  std::string text(mem->data, mem->length);
  (void)BIO_reset(bio);
  return text;
}

bool SetText(JSContext* cx, JS::HandleObject obj, JS::HandleId id, const std::string& text) {
  JS::RootedValue value(cx, JS::StringValue(NewStringFromUtf8(cx, text)));
  return value.toString() && JS_SetPropertyById(cx, obj, id, value);
}

// The printed text of the extension `nid`, or empty when the certificate has none.
std::string ExtensionText(X509* cert, int nid, BIO* bio) {
  // The search starts after the given index, so -1 includes the first extension; a negative result
  // means none was found.
  int index = X509_get_ext_by_NID(cert, nid, -1);
  if (index < 0) return std::string();
  X509_EXTENSION* ext = X509_get_ext(cert, index);
  // A print that fails midway may leave partial text behind, which the reset keeps out of the next
  // field.
  if (!ext || X509V3_EXT_print(bio, ext, 0, 0) != 1) {
    (void)BIO_reset(bio);
    return std::string();
  }
  return TakeText(bio);
}

// Upper-case hex without prefix or leading zeros: 65537 becomes "10001".
std::string BignumHex(const BIGNUM* n, BIO* bio) {
  BN_print(bio, n);
  return TakeText(bio);
}

// Sets the extended key usages as an array of dotted OIDs. A certificate without a readable
// extension of this kind succeeds and gets no property.
bool SetKeyUsages(JSContext* cx, JS::HandleObject obj, X509* cert) {
  auto* usages = static_cast<STACK_OF(ASN1_OBJECT)*>(
      X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
  if (!usages) return true;
  JS::RootedValueVector items(cx);
  bool ok = true;
  for (int i = 0; ok && i < sk_ASN1_OBJECT_num(usages); i++) {
    char oid[256];
    // The final 1 asks for the numeric form even where OpenSSL knows a name, so server
    // authentication gives "1.3.6.1.5.5.7.3.1". An entry that cannot be converted is skipped
    // without failing the rest.
    if (OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(usages, i), 1) < 0) continue;
    JSString* s = JS_NewStringCopyZ(cx, oid);
    ok = s && items.append(JS::StringValue(s));
  }
  // The decoded stack belongs to this function, so it is freed before the failure return; the
  // script strings are already copies.
  sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
  if (!ok) return false;
  JS::RootedValue array(cx, JS::ObjectOrNullValue(JS::NewArrayObject(cx, items)));
  Environment* env = Environment::GetCurrent(cx);
  return !array.isNull() && JS_SetPropertyById(cx, obj, env->ext_key_usage_string(), array);
}

struct CodeName {
  long code;
  const char* name;
};
// Searched linearly, so order does not matter. The success code X509_V_OK has no entry.
const CodeName kVerifyCodes[] = {
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, "UNABLE_TO_GET_ISSUER_CERT"},
    {X509_V_ERR_UNABLE_TO_GET_CRL, "UNABLE_TO_GET_CRL"},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE, "UNABLE_TO_DECRYPT_CERT_SIGNATURE"},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE, "UNABLE_TO_DECRYPT_CRL_SIGNATURE"},
    {X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY, "UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY"},
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, "CERT_SIGNATURE_FAILURE"},
    {X509_V_ERR_CRL_SIGNATURE_FAILURE, "CRL_SIGNATURE_FAILURE"},
    {X509_V_ERR_CERT_NOT_YET_VALID, "CERT_NOT_YET_VALID"},
    {X509_V_ERR_CERT_HAS_EXPIRED, "CERT_HAS_EXPIRED"},
    {X509_V_ERR_CRL_NOT_YET_VALID, "CRL_NOT_YET_VALID"},
    {X509_V_ERR_CRL_HAS_EXPIRED, "CRL_HAS_EXPIRED"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, "ERROR_IN_CERT_NOT_BEFORE_FIELD"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, "ERROR_IN_CERT_NOT_AFTER_FIELD"},
    {X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD, "ERROR_IN_CRL_LAST_UPDATE_FIELD"},
    {X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD, "ERROR_IN_CRL_NEXT_UPDATE_FIELD"},
    {X509_V_ERR_OUT_OF_MEM, "OUT_OF_MEM"},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "DEPTH_ZERO_SELF_SIGNED_CERT"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "SELF_SIGNED_CERT_IN_CHAIN"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "UNABLE_TO_GET_ISSUER_CERT_LOCALLY"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, "UNABLE_TO_VERIFY_LEAF_SIGNATURE"},
    {X509_V_ERR_CERT_CHAIN_TOO_LONG, "CERT_CHAIN_TOO_LONG"},
    {X509_V_ERR_CERT_REVOKED, "CERT_REVOKED"},
    {X509_V_ERR_INVALID_CA, "INVALID_CA"},
    {X509_V_ERR_PATH_LENGTH_EXCEEDED, "PATH_LENGTH_EXCEEDED"},
    {X509_V_ERR_INVALID_PURPOSE, "INVALID_PURPOSE"},
    {X509_V_ERR_CERT_UNTRUSTED, "CERT_UNTRUSTED"},
    {X509_V_ERR_CERT_REJECTED, "CERT_REJECTED"},
};

}  // namespace

// Returns null when a script value cannot be made. The certificate is only read and stays the
// caller's.
JSObject* X509ToObject(JSContext* cx, X509* cert) {
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedObject info(cx, JS_NewPlainObject(cx));
  BIOPointer bio(BIO_new(BIO_s_mem()));
  if (!info || !bio) return nullptr;
  ClearErrorOnReturn clear;

  // An empty name prints zero characters and so sets no property. The reset that follows drops
  // anything a failed print left.
  if (X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, kNameFlags) > 0 &&
      !SetText(cx, info, env->subject_string(), TakeText(bio.get())))
    return nullptr;
  (void)BIO_reset(bio.get());
  if (X509_NAME_print_ex(bio.get(), X509_get_issuer_name(cert), 0, kNameFlags) > 0 &&
      !SetText(cx, info, env->issuer_string(), TakeText(bio.get())))
    return nullptr;
  (void)BIO_reset(bio.get());

  std::string altnames = ExtensionText(cert, NID_subject_alt_name, bio.get());
  if (!altnames.empty() && !SetText(cx, info, env->subjectaltname_string(), altnames))
    return nullptr;
  std::string access = ExtensionText(cert, NID_info_access, bio.get());
  if (!access.empty() && !SetText(cx, info, env->info_access_string(), access)) return nullptr;

  // The key is borrowed from the certificate and must not be freed here. Keys other than RSA add
  // no properties.
  if (EVP_PKEY* key = X509_get0_pubkey(cert)) {
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
      BIGNUM* n = nullptr;
      BIGNUM* e = nullptr;
      // Starting from null makes OpenSSL allocate the numbers, which the owners below then free on
      // every path. A parameter that cannot be fetched stays null and is left off.
      EVP_PKEY_get_bn_param(key, "n", &n);
      EVP_PKEY_get_bn_param(key, "e", &e);
      BIGNUMPointer n_owner(n), e_owner(e);
      if (n && !SetText(cx, info, env->modulus_string(), BignumHex(n, bio.get()))) return nullptr;
      if (e && !SetText(cx, info, env->exponent_string(), BignumHex(e, bio.get())))
        return nullptr;
    }
  }

  // The dates are text in OpenSSL's form, such as "Jan  1 00:00:00 2030 GMT".
  if (ASN1_TIME_print(bio.get(), X509_get0_notBefore(cert)) == 1 &&
      !SetText(cx, info, env->valid_from_string(), TakeText(bio.get())))
    return nullptr;
  (void)BIO_reset(bio.get());
  if (ASN1_TIME_print(bio.get(), X509_get0_notAfter(cert)) == 1 &&
      !SetText(cx, info, env->valid_to_string(), TakeText(bio.get())))
    return nullptr;
  (void)BIO_reset(bio.get());

  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_size = 0;
  // The 20 bytes of SHA-1 become 40 hex digits and 19 colons, 59 characters; a byte 0xA5 is
  // written as "A5".
  if (X509_digest(cert, EVP_sha1(), md, &md_size) == 1) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string fingerprint;
    for (unsigned int i = 0; i < md_size; i++) {
      if (i > 0) fingerprint += ':';
      fingerprint += kHex[md[i] >> 4];
      fingerprint += kHex[md[i] & 15];
    }
    if (!SetText(cx, info, env->fingerprint_string(), fingerprint)) return nullptr;
  }

  if (!SetKeyUsages(cx, info, cert)) return nullptr;

  // The serial is internal to the certificate, but the BIGNUM made from it is owned here.
  if (ASN1_INTEGER* serial = X509_get_serialNumber(cert)) {
    BIGNUMPointer bn(ASN1_INTEGER_to_BN(serial, nullptr));
    if (bn) {
      // Unlike BN_print, this writes whole bytes, so a serial of 10 reads "0A".
      char* hex = BN_bn2hex(bn.get());
      if (hex) {
        bool ok = SetText(cx, info, env->serial_number_string(), hex);
        // Freed before the result is checked, so a failed set does not leak it.
        OPENSSL_free(hex);
        if (!ok) return nullptr;
      }
    }
  }

  // With no output pointer the call only reports the size of the DER encoding, which sizes the
  // Buffer.
  int size = i2d_X509(cert, nullptr);
  if (size > 0) {
    JS::RootedObject raw(cx, Buffer::New(cx, static_cast<size_t>(size)));
    if (!raw) return nullptr;
    auto* out = reinterpret_cast<unsigned char*>(Buffer::Data(raw));
    // The call moves `out` past the bytes it wrote, so the Buffer is reached through `raw`
    // afterwards.
    i2d_X509(cert, &out);
    JS::RootedValue value(cx, JS::ObjectValue(*raw));
    if (!JS_SetPropertyById(cx, info, env->raw_string(), value)) return nullptr;
  }
  return info;
}

// Null for a result outside the table, X509_V_OK included.
const char* VerifyErrorCode(long result) {
  for (const CodeName& entry : kVerifyCodes)
    if (entry.code == result) return entry.name;
  return nullptr;
}

// The message is OpenSSL's own text and `code` the table's name: an expired certificate gives
// "certificate has expired" and "CERT_HAS_EXPIRED". Without a name, `code` repeats the message, so
// it is always set on success.
bool MakeVerifyError(JSContext* cx, long result, JS::MutableHandleValue error) {
  const char* text = X509_verify_cert_error_string(result);
  if (!MakeError(cx, text, error)) return false;
  const char* code = VerifyErrorCode(result);
  JS::RootedObject obj(cx, &error.toObject());
  return SetStringProperty(cx, obj, "code", code ? code : text);
}

}  // namespace crypto
}  // namespace kesh
