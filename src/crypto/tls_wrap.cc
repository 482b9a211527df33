// The TLS layer's data path: construction, the pump, reads, writes, shutdown and the OpenSSL
// callbacks. The script methods are in tls_methods.cc.
#include "crypto/tls_wrap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"
#include "crypto/openssl_util.h"
#include "crypto/secure_context.h"
#include "crypto/ssl_info.h"

namespace kesh {

namespace {

// Decrypted data goes to script in pieces of up to this many bytes (several records).
constexpr size_t kClearOutSize = 64 * 1024;
// Chunks of encrypted output written to the socket in one request.
constexpr size_t kMaxEncOutChunks = 10;
constexpr size_t kClientEncInSize = 4096;

}  // namespace

const JSClass TLSCallbacks::kClass = MakeWrapperClass("TLSWrap");

TLSCallbacks::TLSCallbacks(Environment* env, JS::HandleObject object, Kind kind,
                           StreamWrapCallbacks* old, crypto::SecureContext* sc,
                           JS::HandleObject sc_object)
    : StreamWrapCallbacks(old),
      AsyncWrap(env, object, PROVIDER_TLSWRAP),
      SSLOwner(env->cx(), kind == kServer),
      kind_(kind),
      sc_object_(env->cx(), sc_object),
      sni_context_(env->cx()),
      alpn_protos_(env->cx()) {
  ssl_ = SSL_new(sc->ctx());
  CHECK(ssl_ != nullptr);
  MakeWeak();
  InitSSL();
}

TLSCallbacks::~TLSCallbacks() {
  // Writes not yet completed are dropped: their stream may be gone.
  MovePendingWrites();
  for (WriteItem& item : pending_items_) item.w->Dispose();
  SSL_free(ssl_);  // frees both BIOs
}

void TLSCallbacks::InitSSL() {

  enc_in_ = KeshBIO::New();
  enc_out_ = KeshBIO::New();
  CHECK(enc_in_ != nullptr && enc_out_ != nullptr);
  SSL_set_bio(ssl_, enc_in_, enc_out_);

  SSL_set_verify(ssl_, SSL_VERIFY_NONE, VerifyCallback);
  SSL_set_mode(ssl_, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_set_app_data(ssl_, this);
  SSL_set_info_callback(ssl_, SSLInfoCallback);

  Attach(ssl_);
  SSL_CTX_set_alpn_select_cb(SSL_get_SSL_CTX(ssl_), SelectALPNCallback, nullptr);

  if (kind_ == kServer) {
    SSL_set_accept_state(ssl_);
  } else {
    KeshBIO::FromBIO(enc_in_)->SetInitialSize(kClientEncInSize);
    SSL_set_connect_state(ssl_);
  }
  clear_in_.reset(new KeshBIO());
}

TLSCallbacks* TLSCallbacks::FromSSL(const SSL* ssl) {
  return static_cast<TLSCallbacks*>(SSL_get_app_data(ssl));
}

bool TLSCallbacks::Ready() const {
  return hello_parser_.IsEnded() && (kind_ == kServer || started_);
}

void TLSCallbacks::HoldStrong(bool strong) {
  if (strong == held_strong_) return;
  held_strong_ = strong;
  if (strong)
    ClearWeak();
  else
    MakeWeak();
}

// --- the pump ----------------------------------------------------------------------------

void TLSCallbacks::Cycle() {
  if (++cycle_depth_ > 1) return;
  for (; cycle_depth_ > 0; cycle_depth_--) {
    ClearIn();
    ClearOut();
    EncOut();
  }
}

void TLSCallbacks::MovePendingWrites() {
  pending_items_.insert(pending_items_.end(), write_items_.begin(), write_items_.end());
  write_items_.clear();
}

bool TLSCallbacks::InvokeQueued(int status) {
  if (pending_items_.empty()) return false;
  // Callbacks may queue new writes: complete only the items of this snapshot.
  std::vector<WriteItem> items;
  items.swap(pending_items_);
  for (WriteItem& item : items) item.cb(item.w->req(), status);
  return true;
}

bool TLSCallbacks::GetSSLError(int status, bool keep_text, JS::MutableHandleValue error) {
  error.setUndefined();
  JSContext* cx = this->cx();
  int err = SSL_get_error(ssl_, status);
  switch (err) {
    case SSL_ERROR_NONE:
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
    case SSL_ERROR_WANT_X509_LOOKUP:
      return true;
    case SSL_ERROR_ZERO_RETURN: {
      JSString* s = JS_NewStringCopyZ(cx, "ZERO_RETURN");
      if (!s) return false;
      error.setString(s);
      return true;
    }
    default: {
      // The first queued error, as OpenSSL prints it; the rest of the queue is dropped.
      std::string text;
      ERR_print_errors_cb(
          [](const char* str, size_t len, void* u) {
            auto* out = static_cast<std::string*>(u);
            if (out->empty()) out->assign(str, std::min<size_t>(len, 1023));
            return 0;
          },
          &text);
      ERR_clear_error();
      if (text.empty())
        text = err == SSL_ERROR_SYSCALL ? "socket hang up" : "TLS protocol error";
      if (keep_text) {
        error_ = text;
        has_error_ = true;
      }
      return crypto::MakeError(cx, text.c_str(), error);
    }
  }
}

bool TLSCallbacks::ClearIn() {
  if (!Ready()) return false;
  KeshBIO* clear = clear_in_.get();
  if (clear->Length() == 0) return true;
  int written = 0;
  for (;;) {
    size_t avail = 0;
    char* data = clear->Peek(&avail);
    if (avail == 0) break;
    written = SSL_write(ssl_, data, static_cast<int>(avail));
    if (written <= 0) break;
    CHECK(static_cast<size_t>(written) == avail);
    clear->Read(nullptr, avail);
  }
  JSContext* cx = this->cx();
  JS::RootedValue error(cx);
  if (clear->Length() != 0 && !GetSSLError(written, true, &error)) {
    TriggerUncaughtException(cx);
    return false;
  }
  EmitHandshakeEvents();
  if (clear->Length() == 0) return true;
  if (!error.isUndefined()) {
    MovePendingWrites();
    if (!InvokeQueued(UV_EPROTO)) has_error_ = false;
    clear->Reset();
  }
  return false;
}

void TLSCallbacks::ClearOut() {
  if (!Ready() || eof_) return;
  JSContext* cx = this->cx();
  JS::RootedValue error(cx);
  // Decrypted into one scratch block, then copied into a Buffer of the right size.
  static char* const block = static_cast<char*>(malloc(kClearOutSize));
  if (!block) FatalError("kesh::TLSCallbacks::ClearOut", "Out Of Memory");
  for (;;) {
    size_t filled = 0;
    int read = 0;
    // Several records at once: each call into script costs more than a copy.
    while (filled < kClearOutSize) {
      read = SSL_read(ssl_, block + filled, static_cast<int>(kClearOutSize - filled));
      if (read <= 0) break;
      filled += static_cast<size_t>(read);
    }
    // Classified now: script may use the connection before we look again.
    if (read <= 0 && !GetSSLError(read, false, &error)) {
      TriggerUncaughtException(cx);
      return;
    }
    EmitHandshakeEvents();
    if (!wrap()) return;
    if (filled == 0) break;
    JS::RootedValue buffer(cx, JS::ObjectOrNullValue(
                                   filled <= Buffer::kMaxPooledCopy
                                       ? Buffer::CopyPooled(env(), block, filled)
                                       : Buffer::Copy(env(), block, filled)));
    if (buffer.isNull()) {
      TriggerUncaughtException(cx);
      return;
    }
    if (!wrap()) return;
    wrap()->EmitRead(static_cast<ssize_t>(filled), buffer);
    // Script may have closed the stream or ended the connection meanwhile.
    if (!wrap() || eof_ || read <= 0) break;
  }
  if (!wrap() || eof_) return;

  if (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) {
    eof_ = true;
    wrap()->EmitRead(UV_EOF);
    return;
  }
  if (error.isObject()) {
    // Let the alert reach the peer before script tears the connection down.
    EncOut();
    EmitError(error);
  }
}

void TLSCallbacks::EncOut() {
  if (!hello_parser_.IsEnded() || write_size_ != 0 || new_session_wait_ || !wrap()) return;
  if (established_ && !write_items_.empty()) MovePendingWrites();
  KeshBIO* out = KeshBIO::FromBIO(enc_out_);
  if (out->Length() == 0) {
    if (clear_in_->Length() == 0) InvokeQueued(0);
    return;
  }
  char* data[kMaxEncOutChunks];
  size_t sizes[kMaxEncOutChunks];
  size_t count = kMaxEncOutChunks;
  write_size_ = out->PeekMultiple(data, sizes, &count);
  CHECK(write_size_ != 0);
  uv_buf_t bufs[kMaxEncOutChunks];
  for (size_t i = 0; i < count; i++) bufs[i] = uv_buf_init(data[i], static_cast<unsigned>(sizes[i]));
  write_req_.data = this;
  int err = uv_write(&write_req_, wrap()->stream(), bufs, static_cast<unsigned>(count), EncOutCb);
  if (err != 0) {
    // The stream takes no more writes: the writes waiting for this output fail.
    write_size_ = 0;
    out->Reset();
    MovePendingWrites();
    InvokeQueued(err);
    return;
  }
  HoldStrong(true);
}

void TLSCallbacks::EncOutCb(uv_write_t* req, int status) {
  auto* self = static_cast<TLSCallbacks*>(req->data);
  Environment* env = self->env();
  JSAutoRealm realm(env->cx(), env->global());
  self->HoldStrong(false);
  if (status != 0) {
    // The socket failed; later reads and writes report it. Nothing more is sent.
    if (!self->shutdown_) self->InvokeQueued(status);
    return;
  }
  KeshBIO::FromBIO(self->enc_out_)->Read(nullptr, self->write_size_);
  self->write_size_ = 0;
  self->EncOut();
}

// --- the stream layer ----------------------------------------------------------------------

const char* TLSCallbacks::Error() {
  if (!has_error_) return nullptr;
  has_error_ = false;
  handed_error_.swap(error_);
  error_.clear();
  return handed_error_.c_str();
}

int TLSCallbacks::TryWrite(uv_buf_t** bufs, size_t* count) {
  // Only an established connection with nothing queued may finish a write at once: anything
  // else completes in order, through DoWrite.
  if (!Ready() || !established_ || !SSL_is_init_finished(ssl_) || write_size_ != 0 ||
      new_session_wait_ || clear_in_->Length() != 0 || !write_items_.empty() ||
      !pending_items_.empty() || !wrap())
    return 0;
  KeshBIO* out = KeshBIO::FromBIO(enc_out_);
  if (out->Length() != 0 || SSL_renegotiate_pending(ssl_)) return 0;
  uv_buf_t* vbufs = *bufs;
  size_t n = *count;
  // An empty write is how script pushes a renegotiation forward: that is DoWrite's job.
  size_t total = 0;
  for (size_t b = 0; b < n; b++) total += vbufs[b].len;
  if (total == 0) return 0;
  size_t i = 0;
  int written = 0;
  for (; i < n; i++) {
    if (vbufs[i].len == 0) continue;
    written = SSL_write(ssl_, vbufs[i].base, static_cast<int>(vbufs[i].len));
    if (written <= 0) break;
  }
  if (i != n) {
    JSContext* cx = this->cx();
    JS::RootedValue error(cx);
    if (!GetSSLError(written, true, &error)) JS_ClearPendingException(cx);
    if (!error.isUndefined()) return UV_EPROTO;
    for (; i < n; i++) clear_in_->Write(vbufs[i].base, vbufs[i].len);
  }
  // What the socket takes now is done; the rest goes out with the write that follows.
  char* data[kMaxEncOutChunks];
  size_t sizes[kMaxEncOutChunks];
  size_t chunks = kMaxEncOutChunks;
  out->PeekMultiple(data, sizes, &chunks);
  uv_buf_t enc[kMaxEncOutChunks];
  for (size_t c = 0; c < chunks; c++) enc[c] = uv_buf_init(data[c], static_cast<unsigned>(sizes[c]));
  int sent = chunks ? uv_try_write(wrap()->stream(), enc, static_cast<unsigned>(chunks)) : 0;
  if (sent > 0) out->Read(nullptr, static_cast<size_t>(sent));
  if (out->Length() == 0 && clear_in_->Length() == 0) {
    *count = 0;
    return 0;
  }
  encrypted_ahead_ = true;
  return 0;
}

int TLSCallbacks::DoWrite(WriteWrap* w, uv_buf_t* bufs, size_t count, uv_stream_t* send_handle,
                          uv_write_cb cb) {
  CHECK(send_handle == nullptr);
  if (encrypted_ahead_) {
    // TryWrite already took these bytes; the write completes once their output went out.
    encrypted_ahead_ = false;
    write_items_.push_back({w, cb});
    ClearIn();
    EncOut();
    return 0;
  }
  bool empty = true;
  for (size_t i = 0; i < count; i++)
    if (bufs[i].len > 0) empty = false;
  if (empty) {
    // An empty write pushes a renegotiation forward.
    ClearOut();
    if (KeshBIO::FromBIO(enc_out_)->Length() == 0)
      return uv_write(w->req(), wrap()->stream(), bufs, static_cast<unsigned>(count), cb);
    write_items_.push_back({w, cb});
    EncOut();
    return 0;
  }

  write_items_.push_back({w, cb});
  if (!ClearIn()) {
    for (size_t i = 0; i < count; i++) clear_in_->Write(bufs[i].base, bufs[i].len);
    return 0;
  }

  size_t i = 0;
  int written = 0;
  for (; i < count; i++) {
    if (bufs[i].len == 0) continue;
    written = SSL_write(ssl_, bufs[i].base, static_cast<int>(bufs[i].len));
    if (written <= 0) break;
    CHECK(static_cast<size_t>(written) == bufs[i].len);
  }
  if (i != count) {
    JSContext* cx = this->cx();
    JS::RootedValue error(cx);
    if (!GetSSLError(written, true, &error)) JS_ClearPendingException(cx);
    if (!error.isUndefined()) {
      write_items_.pop_back();
      return UV_EPROTO;
    }
    for (; i < count; i++) clear_in_->Write(bufs[i].base, bufs[i].len);
  }
  EncOut();
  // After the output went: script may write again from these callbacks.
  EmitHandshakeEvents();
  return 0;
}

void TLSCallbacks::AfterWrite(WriteWrap*) {}

void TLSCallbacks::DoAlloc(uv_handle_t*, size_t, uv_buf_t* buf) {
  size_t size = 0;
  char* data = KeshBIO::FromBIO(enc_in_)->PeekWritable(&size);
  *buf = uv_buf_init(data, static_cast<unsigned>(size));
}

void TLSCallbacks::DoRead(uv_stream_t*, ssize_t nread, const uv_buf_t*, uv_handle_type) {
  if (nread < 0) {
    // What was decrypted already goes first.
    ClearOut();
    if (!wrap()) return;
    if (nread == UV_EOF) {
      if (eof_) return;
      eof_ = true;
    }
    wrap()->EmitRead(nread);
    return;
  }
  KeshBIO::FromBIO(enc_in_)->Commit(static_cast<size_t>(nread));
  if (!hello_parser_.IsEnded()) {
    ParseHello();
    return;
  }
  Cycle();
}

void TLSCallbacks::ParseHello() {
  KeshBIO* in = KeshBIO::FromBIO(enc_in_);
  size_t avail = 0;
  const char* data = in->Peek(&avail);
  if (avail < in->Length()) {
    // A record longer than the first chunk: the parser sees all of it, in one piece.
    size_t want = std::min(in->Length(),
                           ClientHelloParser::kHeaderSize + ClientHelloParser::kMaxFrameLength);
    hello_copy_.resize(want);
    char* pieces[8];
    size_t sizes[8];
    size_t count = 8;
    in->PeekMultiple(pieces, sizes, &count);
    size_t copied = 0;
    for (size_t i = 0; i < count && copied < want; i++) {
      size_t n = std::min(sizes[i], want - copied);
      memcpy(hello_copy_.data() + copied, pieces[i], n);
      copied += n;
    }
    hello_parser_.Parse(hello_copy_.data(), copied);
    return;
  }
  hello_parser_.Parse(reinterpret_cast<const uint8_t*>(data), avail);
}

int TLSCallbacks::DoShutdown(ShutdownWrap* req_wrap, uv_shutdown_cb cb) {
  {
    crypto::ClearErrorOnReturn clear;
    if (SSL_shutdown(ssl_) == 0) SSL_shutdown(ssl_);
  }
  shutdown_ = true;
  EncOut();
  return StreamWrapCallbacks::DoShutdown(req_wrap, cb);
}

// --- callbacks into script -----------------------------------------------------------------

bool TLSCallbacks::CallOptional(JS::HandleId name, const JS::HandleValueArray& args) {
  JSContext* cx = this->cx();
  JS::RootedObject self(cx, object());
  JS::RootedValue fn(cx);
  if (!JS_GetPropertyById(cx, self, name, &fn)) {
    TriggerUncaughtException(cx);
    return false;
  }
  if (!IsFunction(fn)) return true;
  JS::RootedValue rval(cx);
  return MakeCallback(fn, args, &rval);
}

bool TLSCallbacks::EmitError(JS::HandleValue error) {
  JSContext* cx = this->cx();
  JS::RootedValueArray<1> argv(cx);
  argv[0].set(error);
  JS::RootedValue rval(cx);
  return MakeCallback(env()->onerror_string(), argv, &rval);
}

void TLSCallbacks::SSLInfoCallback(const SSL* ssl, int where, int) {
  if (!(where & (SSL_CB_HANDSHAKE_START | SSL_CB_HANDSHAKE_DONE))) return;
  TLSCallbacks* self = FromSSL(ssl);
  // TLS 1.3 reports its post-handshake messages (tickets, key updates) as handshakes too;
  // only the older versions renegotiate.
  if (self->established_ && SSL_version(ssl) >= TLS1_3_VERSION) return;
  // Script hears of it once OpenSSL has returned: what it writes from there must not enter
  // the handshake that is still running.
  if (where & SSL_CB_HANDSHAKE_START) self->handshake_started_ = true;
  if (where & SSL_CB_HANDSHAKE_DONE) {
    self->established_ = true;
    self->handshake_done_ = true;
  }
}

void TLSCallbacks::EmitHandshakeEvents() {
  Environment* env = this->env();
  if (handshake_started_) {
    handshake_started_ = false;
    CallOptional(env->onhandshakestart_string(), JS::HandleValueArray::empty());
  }
  if (handshake_done_) {
    handshake_done_ = false;
    CallOptional(env->onhandshakedone_string(), JS::HandleValueArray::empty());
  }
}

int TLSCallbacks::VerifyCallback(int, X509_STORE_CTX*) {
  // Every certificate is accepted here; script reads the result with verifyError.
  return 1;
}

void TLSCallbacks::OnNewSession(SSL_SESSION* session) {
  if (!session_callbacks_) return;
  JSContext* cx = this->cx();
  JS::RootedValueArray<2> argv(cx);
  if (!crypto::NewSessionArgs(cx, session, argv[0], argv[1])) {
    if (JS_IsExceptionPending(cx)) TriggerUncaughtException(cx);
    return;
  }
  new_session_wait_ = true;
  JS::RootedValue rval(cx);
  MakeCallback(env()->onnewsession_string(), argv, &rval);
}

int TLSCallbacks::SelectSNIContext(SSL* ssl) {
  if (!SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) return SSL_TLSEXT_ERR_OK;
  Environment* env = this->env();
  JSContext* cx = env->cx();
  JS::RootedObject obj(cx, object());
  JS::RootedValue ctx(cx);
  if (!JS_GetPropertyById(cx, obj, env->sni_context_string(), &ctx)) {
    TriggerUncaughtException(cx);
    return SSL_TLSEXT_ERR_NOACK;
  }
  if (!ctx.isObject()) return SSL_TLSEXT_ERR_NOACK;
  crypto::SecureContext* sc = crypto::SecureContext::FromValue(ctx);
  if (!sc || !sc->ctx()) {
    JS::RootedValue error(cx);
    ThrowTypeError(cx, "Invalid SNI context");
    if (JS_GetPendingException(cx, &error)) {
      JS_ClearPendingException(cx);
      EmitError(error);
    }
    return SSL_TLSEXT_ERR_NOACK;
  }
  sni_context_ = &ctx.toObject();
  InstallContextCallbacks(sc->ctx());
  SSL_CTX_set_alpn_select_cb(sc->ctx(), SelectALPNCallback, nullptr);
  SSL_set_SSL_CTX(ssl, sc->ctx());
  return SSL_TLSEXT_ERR_OK;
}

int TLSCallbacks::SelectALPNCallback(SSL* ssl, const unsigned char** out, unsigned char* outlen,
                                     const unsigned char* in, unsigned int inlen, void*) {
  TLSCallbacks* self = FromSSL(ssl);
  if (!self) return SSL_TLSEXT_ERR_NOACK;
  JSObject* ours = self->alpn_protos_.get();
  if (!ours) return SSL_TLSEXT_ERR_NOACK;
  // The server's preference decides: the first of ours that the client offers.
  const auto* pref = reinterpret_cast<const unsigned char*>(Buffer::Data(ours));
  size_t pref_len = Buffer::Length(ours);
  for (size_t i = 0; i < pref_len;) {
    size_t n = pref[i];
    if (i + 1 + n > pref_len) break;
    for (size_t j = 0; j < inlen;) {
      size_t m = in[j];
      if (j + 1 + m > inlen) break;
      if (m == n && memcmp(in + j + 1, pref + i + 1, n) == 0) {
        *out = in + j + 1;
        *outlen = static_cast<unsigned char>(m);
        return SSL_TLSEXT_ERR_OK;
      }
      j += 1 + m;
    }
    i += 1 + n;
  }
  return SSL_TLSEXT_ERR_NOACK;
}

void TLSCallbacks::OnOCSPResponse(JS::HandleValue response) {
  JS::RootedValueArray<1> argv(cx());
  argv[0].set(response);
  JS::RootedValue rval(cx());
  MakeCallback(env()->onocspresponse_string(), argv, &rval);
}

void TLSCallbacks::OnClientHello(void* arg, const ClientHelloParser::ClientHello& hello) {
  auto* self = static_cast<TLSCallbacks*>(arg);
  JSContext* cx = self->cx();
  JS::RootedValueArray<1> argv(cx);
  if (!crypto::ClientHelloObject(cx, hello, argv[0])) {
    TriggerUncaughtException(cx);
    return;
  }
  JS::RootedValue rval(cx);
  self->MakeCallback(self->env()->onclienthello_string(), argv, &rval);
}

void TLSCallbacks::OnClientHelloParseEnd(void* arg) { static_cast<TLSCallbacks*>(arg)->Cycle(); }

}  // namespace kesh
