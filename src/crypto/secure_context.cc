/*
 * Wraps an OpenSSL SSL_CTX in a script object that gathers the key, certificate chain, CA store,
 * ciphers and ticket keys for TLS. Script calls init first, because the setters throw while there
 * is no SSL_CTX; close, or another init, drops the state through Reset. The embedded root
 * certificates sit in one store that contexts share until one of them has to add to it, when
 * OwnStore gives that context a copy. The SSL_CTX carries a pointer back to its wrapper, through
 * which the ticket callback reaches the current ticket keys.
 */
#include "crypto/secure_context.h"

#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "core/args.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/crypto_binding.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// PEM texts compiled into the program; they are parsed once, when the root store is first asked
// for.
const char* const kRootCerts[] = {
#include "root_certs.inc"
};

using PKCS12Pointer = std::unique_ptr<PKCS12, FreeWith<PKCS12, PKCS12_free>>;
using X509CRLPointer = std::unique_ptr<X509_CRL, FreeWith<X509_CRL, X509_CRL_free>>;
using X509StoreCtxPointer =
    std::unique_ptr<X509_STORE_CTX, FreeWith<X509_STORE_CTX, X509_STORE_CTX_free>>;

// FreeWith needs a function of one pointer, and this one releases the certificates along with the
// stack that holds them.
void FreeX509Stack(STACK_OF(X509)* stack) { sk_X509_pop_free(stack, X509_free); }
using X509StackPointer = std::unique_ptr<STACK_OF(X509), FreeWith<STACK_OF(X509), FreeX509Stack>>;

// The index of the SecureContext in its SSL_CTX's extra data.
int ContextIndex() {
  // Static, so the whole process reserves one slot. A fresh index on each call would make the
  // ticket callback look in a different slot from the one Init filled.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Protocol methods by name. TLS 1.x names pin the version on the flexible method; the SSL 2
// and 3 names have no method in this library.
struct MethodName {
  const char* name;
  const SSL_METHOD* (*method)();
  int version;  // 0: any this library supports
};
// Init searches this table by exact name and uses the first entry when it gets no name, so the
// flexible method must stay in front.
const MethodName kMethods[] = {
    {"SSLv23_method", TLS_method, 0},
    {"SSLv23_server_method", TLS_server_method, 0},
    {"SSLv23_client_method", TLS_client_method, 0},
    {"TLSv1_method", TLS_method, TLS1_VERSION},
    {"TLSv1_server_method", TLS_server_method, TLS1_VERSION},
    {"TLSv1_client_method", TLS_client_method, TLS1_VERSION},
    {"TLSv1_1_method", TLS_method, TLS1_1_VERSION},
    {"TLSv1_1_server_method", TLS_server_method, TLS1_1_VERSION},
    {"TLSv1_1_client_method", TLS_client_method, TLS1_1_VERSION},
    {"TLSv1_2_method", TLS_method, TLS1_2_VERSION},
    {"TLSv1_2_server_method", TLS_server_method, TLS1_2_VERSION},
    {"TLSv1_2_client_method", TLS_client_method, TLS1_2_VERSION},
};

// Matches whole names, so "SSLv2" covers "SSLv2_method", "SSLv2_server_method" and
// "SSLv2_client_method" but not "SSLv23_method", which is a supported name.
bool IsMethodOf(const std::string& name, const char* protocol) {
  return name == std::string(protocol) + "_method" ||
         name == std::string(protocol) + "_server_method" ||
         name == std::string(protocol) + "_client_method";
}

X509_STORE* BuildRootStore() {
  X509_STORE* store = X509_STORE_new();
  CHECK(store != nullptr);
  for (const char* pem : kRootCerts) {
    BIOPointer bio = NewReadOnlyBIO(pem, strlen(pem));
    X509Pointer cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    CHECK(cert != nullptr);  // the bundle was checked when it was embedded
    // The store takes its own reference, so the one held by `cert` can be dropped at the end of
    // each round.
    X509_STORE_add_cert(store, cert.get());
  }
  ERR_clear_error();
  return store;
}

// A copy of `from` holding the same certificates and revocation lists.
X509_STORE* CopyStore(X509_STORE* from) {
  // The new store starts with one reference, which passes to the caller. Certificates and lists
  // are not duplicated: both stores hold references to the same objects.
  X509_STORE* store = X509_STORE_new();
  CHECK(store != nullptr);
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(from);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); i++) {
    X509_OBJECT* object = sk_X509_OBJECT_value(objects, i);
    // An entry holds either a certificate or a revocation list, and the getter for the other kind
    // returns null, so at most one of these two lines adds it.
    if (X509* cert = X509_OBJECT_get0_X509(object)) X509_STORE_add_cert(store, cert);
    if (X509_CRL* crl = X509_OBJECT_get0_X509_CRL(object)) X509_STORE_add_crl(store, crl);
  }
  // Verification flags, such as those that turn on CRL checking, belong to the store's parameters
  // and do not come along with its entries.
  X509_STORE_set_flags(store, X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(from)));
  return store;
}

// DER bytes of a certificate as a Buffer, or null.
bool CertificateToBuffer(JSContext* cx, X509* cert, JS::MutableHandleValue out) {
  if (!cert) {
    out.setNull();
    return true;
  }
  // With a null output i2d_X509 only measures, so the Buffer can be made at the exact size before
  // the second call fills it.
  int size = i2d_X509(cert, nullptr);
  if (size < 0) return ThrowCryptoError(cx, ERR_get_error());
  JS::RootedObject buffer(cx, Buffer::New(cx, static_cast<size_t>(size)));
  if (!buffer) return false;
  // i2d_X509 moves the pointer it is given past the bytes written, so it gets a local variable to
  // move.
  auto* data = reinterpret_cast<unsigned char*>(Buffer::Data(buffer));
  i2d_X509(cert, &data);
  out.setObject(*buffer);
  return true;
}

// The context of `this` once init has run, else a thrown Error.
SecureContext* UnwrapReady(JSContext* cx, const JS::CallArgs& args) {
  // A null result means that the error is already thrown, so callers return false without adding
  // one. Methods that must also work before init or after close use UnwrapThis instead.
  SecureContext* sc = BaseObject::UnwrapThis<SecureContext>(cx, args);
  if (sc && !sc->ctx()) {
    ThrowError(cx, "SecureContext not initialized");
    return nullptr;
  }
  return sc;
}

bool ThrowBadParameter(JSContext* cx) { return ThrowTypeError(cx, "Bad parameter"); }

bool ExactlyOne(JSContext* cx, const JS::CallArgs& args) {
  return args.length() == 1 || ThrowBadParameter(cx);
}

// Runs `use(context, bio)` for a method whose one argument is PEM text; text that cannot be
// loaded leaves the context as it was, without an error.
template <typename Use>
bool WithPEMArgument(JSContext* cx, unsigned argc, JS::Value* vp, Use use) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc || !ExactlyOne(cx, args)) return false;
  // Set before `use` runs, so the callbacks only have to return true, or false with an error
  // thrown.
  args.rval().setUndefined();
  // Some callbacks, such as the one of AddCRL, accept unreadable text silently; the entries
  // OpenSSL queued for it are dropped here.
  ClearErrorOnReturn clear;
  BIOPointer bio = LoadBIO(cx, args[0]);
  return !bio || use(sc, bio.get());
}

}  // namespace

X509_STORE* RootCertStore() {
  // Built by the first caller and kept until the process ends. Code that changes the store changes
  // it for every context sharing it, so additions must go through OwnStore.
  static X509_STORE* const store = BuildRootStore();
  return store;
}

const JSClass SecureContext::kClass = MakeWrapperClass("SecureContext");

SecureContext::SecureContext(Environment* env, JS::HandleObject object) : BaseObject(env, object) {
  MakeWeak();
}

SecureContext::~SecureContext() { Reset(); }

// Shared by the destructor, Init and Close. It leaves null pointers behind, so running it twice
// does no harm, and a null ctx_ is what makes UnwrapReady refuse further use.
void SecureContext::Reset() {
  if (ctx_) SSL_CTX_free(ctx_);
  X509_free(cert_);
  X509_free(issuer_);
  ctx_ = nullptr;
  cert_ = issuer_ = nullptr;
  // Both flags describe the store inside ctx_, so they must fall together with it.
  has_ca_store_ = shares_root_store_ = false;
}

// Returns the store that this context may change; the pointer is borrowed from ctx_. After
// addRootCerts the first call swaps the shared store for a copy, so a CA added next joins the
// roots for this context alone. Later calls find the flag cleared and return the same copy.
X509_STORE* SecureContext::OwnStore() {
  if (shares_root_store_) {
    // The SSL_CTX takes over the copy and gives up its reference to the shared store, which lives
    // on through the static in RootCertStore.
    SSL_CTX_set_cert_store(ctx_, CopyStore(RootCertStore()));
    shares_root_store_ = false;
  }
  has_ca_store_ = true;
  return SSL_CTX_get_cert_store(ctx_);
}

// new SecureContext()
bool SecureContext::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
  if (!object) return false;
  new SecureContext(Environment::GetCurrent(cx), object);
  args.rval().setObject(*object);
  return true;
}

// init(method)
bool SecureContext::Init(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapThis<SecureContext>(cx, args);
  if (!sc) return false;
  const MethodName* method = &kMethods[0];
  // Any other argument list, such as none at all, keeps the default method without an error.
  if (args.length() == 1 && args[0].isString()) {
    Utf8Value name(cx, args[0]);
    if (!name.ok()) return false;
    std::string wanted(*name);
    // Tested before the table so that these names get a message of their own instead of "Unknown
    // method".
    if (IsMethodOf(wanted, "SSLv2"))
      return ThrowError(cx, "SSLv2 methods are not supported by this TLS library");
    if (IsMethodOf(wanted, "SSLv3"))
      return ThrowError(cx, "SSLv3 methods are not supported by this TLS library");
    method = nullptr;
    for (const MethodName& m : kMethods)
      if (wanted == m.name) method = &m;
    if (!method) return ThrowError(cx, "Unknown method");
  }
  // Comes after the name has been checked, so a bad name leaves an earlier context in place. A
  // good one discards its key, certificates and store.
  sc->Reset();
  sc->ctx_ = SSL_CTX_new(method->method());
  if (!sc->ctx_) return ThrowCryptoError(cx, ERR_get_error(), "SSL_CTX_new");
  // Equal limits allow a single version: "TLSv1_2_method" speaks TLS 1.2 and nothing newer or
  // older. Zero leaves the range to the library.
  if (method->version != 0) {
    SSL_CTX_set_min_proto_version(sc->ctx_, method->version);
    SSL_CTX_set_max_proto_version(sc->ctx_, method->version);
  }
  // The ticket callback gets only an SSL, so the wrapper is stored where it can be reached from
  // there.
  SSL_CTX_set_ex_data(sc->ctx_, ContextIndex(), sc);
  // Clients may renegotiate (TLS 1.2 and older); the TLS server limits how often.
  SSL_CTX_set_options(sc->ctx_, SSL_OP_ALLOW_CLIENT_RENEGOTIATION);
  // Sessions are cached by script, through the session callbacks of the TLS layer.
  SSL_CTX_set_session_cache_mode(sc->ctx_, SSL_SESS_CACHE_SERVER | SSL_SESS_CACHE_NO_INTERNAL |
                                               SSL_SESS_CACHE_NO_AUTO_CLEAR);
  // Ticket keys of our own, so that script can read and share them.
  if (RAND_bytes(sc->ticket_keys_, sizeof sc->ticket_keys_) != 1)
    return ThrowCryptoError(cx, ERR_get_error(), "RAND_bytes");
  // Installed once the keys are filled. The callback reads them from the wrapper on each call, so
  // keys set later apply without installing it again.
  SSL_CTX_set_tlsext_ticket_key_evp_cb(sc->ctx_, TicketKeyCallback);
  args.rval().setUndefined();
  return true;
}

int SecureContext::TicketKeyCallback(SSL* ssl, unsigned char* name, unsigned char* iv,
                                     EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac, int enc) {
  // The name comes first in the 48 bytes, the HMAC key is at 16 to 31 and the AES key at 32 to 47.
  // Script shares the block whole, so changing this layout breaks tickets between processes that
  // exchange keys.
  auto* sc = static_cast<SecureContext*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl),
                                                             ContextIndex()));
  if (!sc) return -1;
  const unsigned char* keys = sc->ticket_keys_;
  // When a ticket is made, the callback supplies its key name and a fresh IV; when one is read,
  // both come from the ticket, and the name tells whether these keys made it.
  if (enc) {
    memcpy(name, keys, kTicketKeyNameSize);
    if (RAND_bytes(iv, 16) != 1) return -1;
  } else if (memcmp(name, keys, kTicketKeyNameSize) != 0) {
    return 0;  // not ours: a full handshake, and a new ticket
  }
  // The parameter constructors take non-const pointers although setting a parameter only reads
  // them, hence the casts.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, const_cast<unsigned char*>(keys + 16),
                                        16),
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
      OSSL_PARAM_construct_end()};
  if (EVP_MAC_CTX_set_params(mac, params) != 1) return -1;
  int ok = enc ? EVP_EncryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, keys + 32, iv)
               : EVP_DecryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, keys + 32, iv);
  // To OpenSSL 1 means that the ticket can go ahead and a negative value is a failure, unlike the
  // 0 above, which just passes over the ticket.
  return ok == 1 ? 1 : -1;
}

// setKey(key, passphrase)
bool SecureContext::SetKey(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() != 1 && args.length() != 2) return ThrowBadParameter(cx);
  if (args.length() == 2 && !args[1].isString()) return ThrowBadParameter(cx);
  BIOPointer bio = LoadBIO(cx, args[0]);
  // No bytes to read counts as nothing to set: the context keeps the key it had.
  if (!bio) {
    args.rval().setUndefined();
    return true;
  }
  // Lives outside the block below because the PEM reader needs the text after the Utf8Value is
  // gone.
  std::string passphrase;
  if (args.length() == 2) {
    Utf8Value text(cx, args[1]);
    if (!text.ok()) return false;
    passphrase = *text;
  }
  ClearErrorOnReturn clear;
  // With a single argument the callback gets null, so an absent pass phrase stays distinct from an
  // empty one.
  EVPKeyPointer key(PEM_read_bio_PrivateKey(
      bio.get(), nullptr, PassphraseCallback,
      args.length() == 2 ? const_cast<char*>(passphrase.c_str()) : nullptr));
  if (!key) return ThrowCryptoError(cx, ERR_get_error(), "PEM_read_bio_PrivateKey");
  // The context takes its own reference to the key. If a certificate of the same type is already
  // set, the key must match it or the call fails.
  if (SSL_CTX_use_PrivateKey(sc->ctx_, key.get()) != 1)
    return ThrowCryptoError(cx, ERR_get_error(), "SSL_CTX_use_PrivateKey");
  args.rval().setUndefined();
  return true;
}

// Expects the context's own certificate first and the rest of the chain after it. Besides handing
// them to ctx_, it keeps the leaf and its issuer for getCertificate and getIssuer, taking the
// issuer from the chain or, failing that, from the CA store.
bool SecureContext::UseCertificateChain(JSContext* cx, BIO* bio) {
  ClearErrorOnReturn clear;
  X509Pointer leaf(PEM_read_bio_X509_AUX(bio, nullptr, PassphraseCallback, nullptr));
  if (!leaf) return ThrowCryptoError(cx, ERR_get_error(), "SSL_CTX_use_certificate_chain");
  // Noted beforehand because SSL_CTX_use_certificate reports success even when it drops the key;
  // only a comparison of before and after shows the loss.
  bool had_key = SSL_CTX_get0_privatekey(ctx_) != nullptr;
  bool ok = SSL_CTX_use_certificate(ctx_, leaf.get()) == 1 && ERR_peek_error() == 0;
  // OpenSSL silently drops a key that does not match the new certificate.
  if (ok && had_key && !SSL_CTX_get0_privatekey(ctx_)) {
    // The context already uses the new certificate at this point, so cert_ follows it although the
    // call throws.
    X509_free(cert_);
    cert_ = leaf.release();
    return ThrowError(cx, "The private key does not match the certificate");
  }
  X509Pointer issuer;
  if (ok) {
    // Extra certificates pile up in the context, so those of an earlier chain are removed first.
    SSL_CTX_clear_extra_chain_certs(ctx_);
    while (X509* extra = PEM_read_bio_X509(bio, nullptr, PassphraseCallback, nullptr)) {
      // The candidate issuer is the first argument and the subject the second. The first match is
      // kept.
      if (!issuer && X509_check_issued(extra, leaf.get()) == X509_V_OK) {
        // SSL_CTX_add_extra_chain_cert takes over the caller's reference, so `issuer` needs one of
        // its own.
        X509_up_ref(extra);
        issuer.reset(extra);
      }
      if (SSL_CTX_add_extra_chain_cert(ctx_, extra) != 1) {
        // Ownership passes only on success; after a failure the certificate is still ours to free.
        X509_free(extra);
        ok = false;
        break;
      }
    }
  }
  if (ok) {
    // Reading stops at the end of the text, and for no other reason.
    unsigned long err = ERR_peek_last_error();
    // The PEM reader signals the end of the text with "no start line", so a file with just the
    // leaf passes. Another reason, such as a damaged second certificate, fails the call.
    ok = ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE;
    if (ok) ERR_clear_error();
  }
  // Looks only at what the store holds now, so CAs have to be added before setCert to be found
  // here.
  if (ok && !issuer) {
    // The issuer may be among the CA certificates added before.
    X509StoreCtxPointer store_ctx(X509_STORE_CTX_new());
    X509* found = nullptr;
    if (store_ctx &&
        X509_STORE_CTX_init(store_ctx.get(), SSL_CTX_get_cert_store(ctx_), nullptr, nullptr) == 1 &&
        X509_STORE_CTX_get1_issuer(&found, store_ctx.get(), leaf.get()) == 1)
      issuer.reset(found);
    ERR_clear_error();
  }
  X509_free(cert_);
  X509_free(issuer_);
  // The wrapper takes over both references. issuer_ may be null, which getIssuer reports as null.
  cert_ = leaf.release();
  issuer_ = issuer.release();
  if (!ok) return ThrowCryptoError(cx, ERR_get_error(), "SSL_CTX_use_certificate_chain");
  return true;
}

// setCert(chain)
bool SecureContext::SetCert(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithPEMArgument(cx, argc, vp, [cx](SecureContext* sc, BIO* bio) {
    return sc->UseCertificateChain(cx, bio);
  });
}

// addCACert(cert)
bool SecureContext::AddCACert(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithPEMArgument(cx, argc, vp, [](SecureContext* sc, BIO* bio) {
    // Every certificate of the text: a CA list is often one file.
    while (X509* read = PEM_read_bio_X509(bio, nullptr, PassphraseCallback, nullptr)) {
      X509Pointer cert(read);
      // Asked for on each round, but only the first can cause a copy. The store takes its own
      // reference to the certificate.
      X509_STORE_add_cert(sc->OwnStore(), cert.get());
      // Adds the certificate's subject to the list of CA names that a server sends when it asks
      // for a client certificate.
      SSL_CTX_add_client_CA(sc->ctx_, cert.get());
    }
    return true;
  });
}

// addCRL(crl)
bool SecureContext::AddCRL(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithPEMArgument(cx, argc, vp, [](SecureContext* sc, BIO* bio) {
    // Unlike addCACert, this reads a single list, the first in the text.
    X509CRLPointer crl(PEM_read_bio_X509_CRL(bio, nullptr, PassphraseCallback, nullptr));
    if (!crl) return true;
    X509_STORE* store = sc->OwnStore();
    X509_STORE_add_crl(store, crl.get());
    // The first flag checks just the leaf; the second extends this to the whole chain, so each
    // issuer in it then needs a list too. The flags go on the context's own store, which keeps the
    // shared root store free of them.
    X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    return true;
  });
}

// addRootCerts()
bool SecureContext::AddRootCerts(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  args.rval().setUndefined();
  // The roots are there already, and a second call has nothing to add.
  if (sc->shares_root_store_) return true;
  if (sc->has_ca_store_) {
    // CAs of its own already: the roots join them in the context's own store.
    X509_STORE* store = sc->OwnStore();
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(RootCertStore());
    for (int i = 0; i < sk_X509_OBJECT_num(objects); i++)
      if (X509* cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
        X509_STORE_add_cert(store, cert);
    ERR_clear_error();
    return true;
  }
  // The set1 form takes a reference of its own, so freeing the context leaves the shared store
  // alive. The store replaced here is still empty, since has_ca_store_ is false.
  SSL_CTX_set1_cert_store(sc->ctx_, RootCertStore());
  sc->shares_root_store_ = sc->has_ca_store_ = true;
  return true;
}

// setCiphers(list): names starting with "TLS_" are TLS 1.3 suites, the rest an OpenSSL cipher
// list for the older versions.
bool SecureContext::SetCiphers(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() != 1 || !args[0].isString()) return ThrowBadParameter(cx);
  Utf8Value list(cx, args[0]);
  if (!list.ok()) return false;
  // The two kinds of name go to different OpenSSL calls.
  // "TLS_AES_128_GCM_SHA256:ECDHE+AESGCM:!aNULL" puts the first name in tls13 and
  // "ECDHE+AESGCM:!aNULL" in older.
  std::string tls13, older;
  std::string all(*list);
  size_t start = 0;
  // The last name ends at all.size(), so start becomes one more than that and the loop stops.
  // Empty names, as in "a::b", are skipped.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string name = all.substr(start, end - start);
    if (!name.empty()) {
      std::string& to = name.compare(0, 4, "TLS_") == 0 ? tls13 : older;
      if (!to.empty()) to += ':';
      to += name;
    }
    start = end + 1;
  }
  ClearErrorOnReturn clear;
  bool ok = !tls13.empty() || !older.empty();
  // A part that is missing from the list is not set at all, so the context keeps what it had for
  // those versions.
  if (ok && !older.empty()) ok = SSL_CTX_set_cipher_list(sc->ctx_, older.c_str()) == 1;
  if (ok && !tls13.empty()) ok = SSL_CTX_set_ciphersuites(sc->ctx_, tls13.c_str()) == 1;
  if (!ok) return ThrowError(cx, ("No usable cipher in the list \"" + all + "\"").c_str());
  args.rval().setUndefined();
  return true;
}

// setECDHCurve(name): a curve name, a colon-separated list of groups, or "auto" for the
// library's own choice.
bool SecureContext::SetECDHCurve(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() != 1 || !args[0].isString())
    return ThrowTypeError(cx, "First argument should be a string");
  Utf8Value name(cx, args[0]);
  if (!name.ok()) return false;
  args.rval().setUndefined();
  // Returns without touching the context, so groups set by an earlier call stay in force.
  if (strcmp(*name, "auto") == 0) return true;
  ClearErrorOnReturn clear;
  if (SSL_CTX_set1_groups_list(sc->ctx_, *name) != 1)
    return ThrowTypeError(cx, "First argument should be a valid curve name");
  return true;
}

// setDHParam(params)
bool SecureContext::SetDHParam(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithPEMArgument(cx, argc, vp, [cx](SecureContext* sc, BIO* bio) {
    EVPKeyPointer dh(PEM_read_bio_Parameters(bio, nullptr));
    // Text that is unreadable or holds another kind of parameters is passed over without an error.
    if (!dh || EVP_PKEY_get_base_id(dh.get()) != EVP_PKEY_DH) return true;
    // The set0 form takes over the key only when it succeeds, so `dh` lets go after the check and
    // still frees the key on failure.
    if (SSL_CTX_set0_tmp_dh_pkey(sc->ctx_, dh.get()) != 1)
      return ThrowTypeError(cx, "Error setting temp DH parameter");
    dh.release();  // the context owns it now
    return true;
  });
}

// setOptions(bits)
bool SecureContext::SetOptions(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  uint64_t bits = 0;
  // A lone argument may use bits above 32 and counts as 0 when it is not a number; with more
  // arguments the first must be an unsigned 32-bit number.
  if (args.length() == 1) {
    double value = args[0].isNumber() ? args[0].toNumber() : 0;
    // The limit is 2^64. Converting a double outside the target's range is undefined, so such
    // values leave bits at 0; NaN fails both comparisons.
    if (value > 0 && value < 18446744073709551616.0) bits = static_cast<uint64_t>(value);
  } else {
    if (args.length() == 0 || !IsUint32(args[0])) return ThrowBadParameter(cx);
    bits = Uint32(args[0]);
  }
  // OpenSSL adds these bits to those already set, so the options from Init remain and no call here
  // can clear one.
  SSL_CTX_set_options(sc->ctx_, bits);
  args.rval().setUndefined();
  return true;
}

// setSessionIdContext(text)
bool SecureContext::SetSessionIdContext(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() != 1 || !args[0].isString()) return ThrowBadParameter(cx);
  Utf8Value text(cx, args[0]);
  if (!text.ok()) return false;
  ClearErrorOnReturn clear;
  // OpenSSL accepts at most 32 bytes; a longer text fails and its reason becomes the message
  // below.
  if (SSL_CTX_set_session_id_context(sc->ctx_, reinterpret_cast<const unsigned char*>(*text),
                                     static_cast<unsigned>(text.length())) == 1) {
    args.rval().setUndefined();
    return true;
  }
  BIOPointer out(BIO_new(BIO_s_mem()));
  if (!out) return ThrowTypeError(cx, "SSL_CTX_set_session_id_context error");
  ERR_print_errors(out.get());
  BUF_MEM* mem = nullptr;
  // The memory still belongs to the stream and has no terminating NUL, so the text is copied by
  // length before use.
  BIO_get_mem_ptr(out.get(), &mem);
  return ThrowTypeError(cx, std::string(mem->data, mem->length).c_str());
}

// setSessionTimeout(seconds)
bool SecureContext::SetSessionTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() != 1 || !IsInt32(args[0])) return ThrowBadParameter(cx);
  SSL_CTX_set_timeout(sc->ctx_, Int32(args[0]));
  args.rval().setUndefined();
  return true;
}

// close()
bool SecureContext::Close(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // UnwrapThis rather than UnwrapReady, so closing twice or before init is no error.
  SecureContext* sc = UnwrapThis<SecureContext>(cx, args);
  if (!sc) return false;
  sc->Reset();
  args.rval().setUndefined();
  return true;
}

// loadPKCS12(pfx, passphrase)
bool SecureContext::LoadPKCS12(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() < 1) return ThrowBadParameter(cx);
  BIOPointer bio = LoadBIO(cx, args[0]);
  // Here an absent value is an error, unlike in the PEM setters, which ignore it.
  if (!bio) return ThrowError(cx, "Unable to load BIO");
  std::string passphrase;
  if (args.length() >= 2) {
    if (!Buffer::HasInstance(args[1])) return ThrowTypeError(cx, "Not a buffer");
    // Copied because PKCS12_parse wants a NUL-terminated phrase, which a Buffer does not provide.
    passphrase.assign(Buffer::Data(args[1]), Buffer::Length(args[1]));
  }
  ClearErrorOnReturn clear;
  PKCS12Pointer p12(d2i_PKCS12_bio(bio.get(), nullptr));
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* extra = nullptr;
  bool ok = p12 && PKCS12_parse(p12.get(), passphrase.c_str(), &key, &cert, &extra) == 1;
  // The owners take what the parser returned before `ok` is acted on, so each path below frees it.
  EVPKeyPointer key_owner(key);
  X509Pointer cert_owner(cert);
  X509StackPointer extra_owner(extra);
  // The certificate goes in before the key because OpenSSL checks a new key against the
  // certificate in place. The other way round, the new key would be compared with an older
  // certificate.
  ok = ok && cert && key && SSL_CTX_use_certificate(sc->ctx_, cert) == 1 &&
       SSL_CTX_use_PrivateKey(sc->ctx_, key) == 1;
  if (!ok) {
    // There may be no queued error, or none with a known text; the reason is then null and the
    // fixed message is used.
    const char* reason = ERR_reason_error_string(ERR_get_error());
    return ThrowError(cx, reason ? reason : "Unable to read the PKCS#12 data");
  }
  // A file without further certificates leaves extra null, so i starts at -1 and the loop does not
  // run.
  for (int i = extra ? sk_X509_num(extra) - 1 : -1; i >= 0; i--) {
    X509* ca = sk_X509_value(extra, i);
    X509_STORE_add_cert(sc->OwnStore(), ca);
    SSL_CTX_add_client_CA(sc->ctx_, ca);
  }
  args.rval().setUndefined();
  return true;
}

// getTicketKeys() -> 48-byte Buffer
bool SecureContext::GetTicketKeys(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  // Script gets a copy, so writing to the Buffer does not change the keys in use; that takes
  // setTicketKeys.
  JSObject* buffer = Buffer::Copy(cx, reinterpret_cast<const char*>(sc->ticket_keys_),
                                  kTicketKeysSize);
  if (!buffer) return false;
  args.rval().setObject(*buffer);
  return true;
}

// setTicketKeys(keys) -> true
bool SecureContext::SetTicketKeys(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapReady(cx, args);
  if (!sc) return false;
  if (args.length() < 1 || !Buffer::HasInstance(args[0]) ||
      Buffer::Length(args[0]) != kTicketKeysSize)
    return ThrowTypeError(cx, "Bad argument");
  // The exact length was checked above, so this fills the whole block. Contexts given the same
  // keys accept each other's tickets, while tickets under a different key name lead to a full
  // handshake.
  memcpy(sc->ticket_keys_, Buffer::Data(args[0]), kTicketKeysSize);
  args.rval().setBoolean(true);
  return true;
}

// getCertificate() -> DER Buffer or null
bool SecureContext::GetCertificate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Works without init as well: cert_ is null then, and after close, so script gets null rather
  // than an error.
  SecureContext* sc = UnwrapThis<SecureContext>(cx, args);
  return sc && CertificateToBuffer(cx, sc->cert_, args.rval());
}

// getIssuer() -> DER Buffer or null
bool SecureContext::GetIssuer(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  SecureContext* sc = UnwrapThis<SecureContext>(cx, args);
  return sc && CertificateToBuffer(cx, sc->issuer_, args.rval());
}

namespace {

// The number in each entry is the function's `length` as script sees it, not a limit on its
// arguments. The end marker must stay last.
const JSFunctionSpec kMethodSpecs[] = {
    JS_FN("init", SecureContext::Init, 1, JSPROP_ENUMERATE),
    JS_FN("setKey", SecureContext::SetKey, 2, JSPROP_ENUMERATE),
    JS_FN("setCert", SecureContext::SetCert, 1, JSPROP_ENUMERATE),
    JS_FN("addCACert", SecureContext::AddCACert, 1, JSPROP_ENUMERATE),
    JS_FN("addCRL", SecureContext::AddCRL, 1, JSPROP_ENUMERATE),
    JS_FN("addRootCerts", SecureContext::AddRootCerts, 0, JSPROP_ENUMERATE),
    JS_FN("setCiphers", SecureContext::SetCiphers, 1, JSPROP_ENUMERATE),
    JS_FN("setECDHCurve", SecureContext::SetECDHCurve, 1, JSPROP_ENUMERATE),
    JS_FN("setDHParam", SecureContext::SetDHParam, 1, JSPROP_ENUMERATE),
    JS_FN("setOptions", SecureContext::SetOptions, 1, JSPROP_ENUMERATE),
    JS_FN("setSessionIdContext", SecureContext::SetSessionIdContext, 1, JSPROP_ENUMERATE),
    JS_FN("setSessionTimeout", SecureContext::SetSessionTimeout, 1, JSPROP_ENUMERATE),
    JS_FN("close", SecureContext::Close, 0, JSPROP_ENUMERATE),
    JS_FN("loadPKCS12", SecureContext::LoadPKCS12, 2, JSPROP_ENUMERATE),
    JS_FN("getTicketKeys", SecureContext::GetTicketKeys, 0, JSPROP_ENUMERATE),
    JS_FN("setTicketKeys", SecureContext::SetTicketKeys, 1, JSPROP_ENUMERATE),
    JS_FN("getCertificate", SecureContext::GetCertificate, 0, JSPROP_ENUMERATE),
    JS_FN("getIssuer", SecureContext::GetIssuer, 0, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

bool DefineSecureContext(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return DefineWrapperClass(cx, target, &SecureContext::kClass, SecureContext::New, 0,
                            kMethodSpecs, &proto);
}

}  // namespace crypto
}  // namespace kesh
