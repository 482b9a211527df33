// The session cache dispatch of session_cache.h.
#include "crypto/session_cache.h"

#include <cstring>

#include "buffer/buffer.h"
#include "core/env.h"
#include "crypto/openssl_util.h"

namespace kesh {
namespace crypto {

namespace {

// A DER session larger than this is not handed to script.
constexpr size_t kMaxSessionSize = 10240;

int ExDataIndex() {
  // The static is set up on the first call, so the index is requested once and every SSL keeps its
  // user in the same slot. A new index per call would read slots that nobody wrote.
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

SessionCacheUser* UserOf(const SSL* ssl) {
  return static_cast<SessionCacheUser*>(SSL_get_ex_data(ssl, ExDataIndex()));
}

// The session id is ignored, because the user already holds whatever script loaded for this
// lookup. Returning null counts as a cache miss.
SSL_SESSION* GetSessionCallback(SSL* ssl, const unsigned char*, int, int* copy) {
  SessionCacheUser* user = UserOf(ssl);
  *copy = 0;  // OpenSSL takes our reference
  return user ? user->TakeLoadedSession() : nullptr;
}

int NewSessionCallback(SSL* ssl, SSL_SESSION* session) {
  if (SessionCacheUser* user = UserOf(ssl)) user->OnNewSession(session);
  // Zero tells OpenSSL that no reference was kept, so the session is only borrowed while
  // OnNewSession runs.
  return 0;  // the session is not kept here
}

}  // namespace

void UseSessionCache(SSL* ssl, SessionCacheUser* user) {
  // The SSL stores a bare pointer and takes no ownership: `user` must stay alive while callbacks
  // can still run for `ssl`.
  SSL_set_ex_data(ssl, ExDataIndex(), user);
  SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
  // The callbacks sit on the context, which other connections may share. That is why they look up
  // the user per SSL and do nothing for one that has none.
  SSL_CTX_sess_set_get_cb(ctx, GetSessionCallback);
  SSL_CTX_sess_set_new_cb(ctx, NewSessionCallback);
}

bool LoadSessionInto(JSContext* cx, JS::HandleValue buffer, SSL_SESSION** slot,
                     JS::MutableHandleValue result) {
  ClearErrorOnReturn clear;
  // The slot is refilled straight after this with no return in between, so it is never left
  // pointing at the freed session. Later failures return false with the new session already in
  // place.
  SSL_SESSION_free(*slot);
  const auto* data = reinterpret_cast<const unsigned char*>(Buffer::Data(buffer));
  *slot = d2i_SSL_SESSION(nullptr, &data, static_cast<long>(Buffer::Length(buffer)));
  JS::RootedObject info(cx, JS_NewPlainObject(cx));
  if (!info) return false;
  JS::RootedValue servername(cx, JS::FalseValue());
  const char* host = *slot ? SSL_SESSION_get0_hostname(*slot) : nullptr;
  if (host) {
    JSString* s = JS_NewStringCopyZ(cx, host);
    if (!s) return false;
    servername.setString(s);
  }
  Environment* env = Environment::GetCurrent(cx);
  if (!JS_SetPropertyById(cx, info, env->servername_string(), servername)) return false;
  result.setObject(*info);
  return true;
}

bool NewSessionArgs(JSContext* cx, SSL_SESSION* session, JS::MutableHandleValue id,
                    JS::MutableHandleValue der) {
  int size = i2d_SSL_SESSION(session, nullptr);
  // Passing null above only measures. 10240 bytes still pass; 10241 return false with no exception
  // pending.
  if (size <= 0 || static_cast<size_t>(size) > kMaxSessionSize) return false;
  JSObject* serialised = Buffer::New(cx, static_cast<size_t>(size));
  if (!serialised) return false;
  auto* out = reinterpret_cast<unsigned char*>(Buffer::Data(serialised));
  i2d_SSL_SESSION(session, &out);
  // Stored in the caller's handle before Buffer::Copy allocates, since a collection there could
  // otherwise reclaim the unrooted `serialised`.
  der.setObject(*serialised);
  unsigned int id_length = 0;
  const unsigned char* id_data = SSL_SESSION_get_id(session, &id_length);
  JSObject* id_buffer = Buffer::Copy(cx, reinterpret_cast<const char*>(id_data), id_length);
  if (!id_buffer) return false;
  id.setObject(*id_buffer);
  return true;
}

bool TicketBuffer(JSContext* cx, SSL* ssl, JS::MutableHandleValue result) {
  result.setUndefined();
  SSL_SESSION* session = SSL_get_session(ssl);
  if (!session) return true;
  const unsigned char* ticket = nullptr;
  size_t length = 0;
  SSL_SESSION_get0_ticket(session, &ticket, &length);
  if (!ticket) return true;
  // The ticket bytes belong to the session, so script gets a copy.
  JSObject* buffer = Buffer::Copy(cx, reinterpret_cast<const char*>(ticket), length);
  if (!buffer) return false;
  result.setObject(*buffer);
  return true;
}

}  // namespace crypto
}  // namespace kesh
