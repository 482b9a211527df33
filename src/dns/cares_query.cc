/*
 * Turns DNS questions from script into c-ares queries and hands the answers back as script values.
 * A binding function checks its arguments, makes a wrapper around the request object and passes it
 * to Start, which sends the query on the Environment's channel. c-ares later calls OnAnswer or
 * OnHost with that wrapper; the reply is turned into a script value in the Environment's realm,
 * and Finish calls oncomplete. An integer status runs through all of this: a c-ares code, or
 * kScriptFailure when an exception is already pending. The wrapper frees itself on completion,
 * except when completion happens inside the send, where Start still needs it. Reading and setting
 * the server list work on the same channel but finish at once, without a wrapper.
 */
#include "dns/cares_query.h"

#include <ares.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <uv.h>

#include <js/Array.h>
#include <js/CallAndConstruct.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/args.h"
#include "core/async_wrap.h"
#include "dns/cares_channel.h"
#include "core/errors.h"
#include "core/req_wrap.h"
#include "core/util.h"

namespace kesh {
namespace cares_wrap {

namespace {

// The resolver library's server list entry: the type its getter fills in.
template <typename Getter>
struct ServerListOf;
// Matches the getter's signature and picks out the struct behind its second parameter. ServerEntry
// therefore follows whatever entry type the c-ares header declares for ares_get_servers, and the
// code below needs only its next, family and addr members.
template <typename Entry>
struct ServerListOf<int (*)(ares_channel, Entry**)> {
  using type = Entry;
};
using ServerEntry = ServerListOf<decltype(&ares_get_servers)>::type;

// Large enough for the text of any IPv4 or IPv6 address.
constexpr size_t kAddressTextSize = 46;

// A parser's result when building the script value failed (an exception is pending); no
// c-ares status has this value.
constexpr int kScriptFailure = -1;

// The address of this object is the identity of the class: StartQuery compares against it to tell
// a real request object from any other object.
const JSClass kQueryClass = MakeRequestClass("QueryReqWrap");

// For the reply lists of the ares_parse functions and the list of ares_get_servers, which c-ares
// allocates with a hidden header; plain free or delete would be wrong for them. unique_ptr skips
// the deleter for null, so a failed parse that left no data needs no special case.
struct AresDataFree {
  void operator()(void* data) const { ares_free_data(data); }
};
template <typename T>
using AresData = std::unique_ptr<T, AresDataFree>;

// Host entries have their own release function and must not go to ares_free_data. Only entries
// made by a parser are held this way; the one passed to OnHost stays with c-ares.
struct HostentFree {
  void operator()(hostent* host) const { ares_free_hostent(host); }
};
using Hostent = std::unique_ptr<hostent, HostentFree>;

// The code script sees for a c-ares status.
const char* ErrorCode(int status) {
  // Indexed by status minus one, so the order must follow the numbers of the c-ares constants:
  // ARES_ENOTFOUND is 4 and picks kCodes[3], "ENOTFOUND". An entry put in the wrong place would
  // shift the codes after it.
  static const char* const kCodes[] = {
      "ENODATA",     "EFORMERR",   "ESERVFAIL",       "ENOTFOUND",    "ENOTIMP",
      "EREFUSED",    "EBADQUERY",  "EBADNAME",        "EBADFAMILY",   "EBADRESP",
      "ECONNREFUSED", "ETIMEOUT",  "EOF",             "EFILE",        "ENOMEM",
      "EDESTRUCTION", "EBADSTR",   "EBADFLAGS",       "ENONAME",      "EBADHINTS",
      "ENOTINITIALIZED", "ELOADIPHLPAPI", "EADDRGETNETWORKPARAMS", "ECANCELLED"};
  constexpr int kCount = sizeof kCodes / sizeof kCodes[0];
  // Success (0) has no entry, and a status past the table's end falls back to the generic text
  // instead of reading out of bounds.
  return status >= 1 && status <= kCount ? kCodes[status - 1] : "UNKNOWN_ARES_ERROR";
}

// The channel is made on first use: reading the resolver configuration costs every process
// that loads the binding only for host lookups.
ares_channel ChannelOf(Environment* env) {
  return env->part<Channel>()->get();
}

// --- script values of answers ---------------------------------------------------------------

bool TextValue(JSContext* cx, const char* text, size_t length, JS::MutableHandleValue out) {
  // The length is passed on explicitly, so the text may hold zero bytes and needs no terminator;
  // the strings of TXT records rely on this.
  JSString* s = NewStringFromUtf8(cx, text, length);
  if (!s) return false;
  out.setString(s);
  return true;
}

bool TextValue(JSContext* cx, const char* text, JS::MutableHandleValue out) {
  return TextValue(cx, text, strlen(text), out);
}

bool ArrayValue(JSContext* cx, const JS::RootedValueVector& items, JS::MutableHandleValue out) {
  // `out` is written only once the array exists, so a failure leaves it as it was with the
  // exception pending.
  JSObject* array = JS::NewArrayObject(cx, items);
  if (!array) return false;
  out.setObject(*array);
  return true;
}

// One property of a record object: a text or a number.
struct Field {
  // The constructor decides the kind of the property: a non-null text makes a string, otherwise
  // the number is used. A double holds every uint32_t exactly, so a serial such as 4294967295 does
  // not turn negative.
  Field(JS::HandleId name, const char* text) : name(name), text(text), number(0) {}
  Field(JS::HandleId name, uint32_t number) : name(name), text(nullptr), number(number) {}
  JS::HandleId name;
  const char* text;
  double number;
};

// Builds a plain object whose properties appear in the order of `fields`. The object is handed out
// only when complete; on failure the half-built one is left to the garbage collector.
bool RecordValue(JSContext* cx, std::initializer_list<Field> fields, JS::MutableHandleValue out) {
  JS::RootedObject record(cx, JS_NewPlainObject(cx));
  if (!record) return false;
  JS::RootedValue v(cx);
  for (const Field& f : fields) {
    if (f.text) {
      if (!TextValue(cx, f.text, &v)) return false;
    } else {
      v.setNumber(f.number);
    }
    if (!JS_DefinePropertyById(cx, record, f.name, v, JSPROP_ENUMERATE)) return false;
  }
  out.setObject(*record);
  return true;
}

// Joins the two ways of reporting failure: the value builders return a bool, while parsers return
// a status that Finish can tell apart from c-ares errors.
int Result(bool built) { return built ? ARES_SUCCESS : kScriptFailure; }

// The texts of a null-terminated list of names.
int NamesValue(JSContext* cx, char* const* names, JS::MutableHandleValue out) {
  JS::RootedValueVector items(cx);
  JS::RootedValue v(cx);
  // The list itself must not be null, only its end is marked by a null entry. An empty list gives
  // an empty array, not an error.
  for (char* const* p = names; *p; p++) {
    if (!TextValue(cx, *p, &v) || !items.append(v)) return kScriptFailure;
  }
  return Result(ArrayValue(cx, items, out));
}

int AddressesValue(JSContext* cx, const hostent* host, JS::MutableHandleValue out) {
  JS::RootedValueVector items(cx);
  JS::RootedValue v(cx);
  // The entries are raw address bytes, not text, and h_addrtype tells how many there are: 4 for
  // AF_INET, 16 for AF_INET6. That lets the A and AAAA parsers share this function.
  for (char* const* p = host->h_addr_list; *p; p++) {
    char text[kAddressTextSize];
    uv_inet_ntop(host->h_addrtype, *p, text, sizeof text);
    if (!TextValue(cx, text, &v) || !items.append(v)) return kScriptFailure;
  }
  return Result(ArrayValue(cx, items, out));
}

// An array of one value per element of a c-ares reply list.
template <typename Reply, typename ToValue>
int ListValue(JSContext* cx, const Reply* list, ToValue to_value, JS::MutableHandleValue out) {
  // Both the collected values and the one in work are rooted, because building the next value can
  // trigger a garbage collection. The result keeps the order of the reply list, and a null list
  // gives an empty array.
  JS::RootedValueVector items(cx);
  JS::RootedValue v(cx);
  for (const Reply* r = list; r; r = r->next) {
    if (!to_value(r, &v) || !items.append(v)) return kScriptFailure;
  }
  return Result(ArrayValue(cx, items, out));
}

// --- answer parsers: a c-ares status, or kScriptFailure ----------------------------------------

using AnswerParser = int (*)(Environment* env, const unsigned char* answer, int length,
                             JS::MutableHandleValue out);

// The host entry of an address answer (ares_parse_a_reply, ares_parse_aaaa_reply).
template <typename TTL>
int ParseHostent(int (*parse)(const unsigned char*, int, hostent**, TTL*, int*),
                 const unsigned char* answer, int length, Hostent* host) {
  // Starts as null so that the reset below is valid even when the parser fails without setting it.
  // The two null pointers tell c-ares that the times to live are not wanted.
  hostent* raw = nullptr;
  int status = parse(answer, length, &raw, nullptr, nullptr);
  host->reset(raw);
  return status;
}

int ParseA(Environment* env, const unsigned char* answer, int length, JS::MutableHandleValue out) {
  Hostent host;
  int status = ParseHostent(ares_parse_a_reply, answer, length, &host);
  // A c-ares error is passed on unchanged and becomes the code script sees; only a successful
  // parse has a host entry to read.
  return status != ARES_SUCCESS ? status : AddressesValue(env->cx(), host.get(), out);
}

int ParseAaaa(Environment* env, const unsigned char* answer, int length,
              JS::MutableHandleValue out) {
  Hostent host;
  int status = ParseHostent(ares_parse_aaaa_reply, answer, length, &host);
  return status != ARES_SUCCESS ? status : AddressesValue(env->cx(), host.get(), out);
}

// The canonical name is the official name of the host entry.
int ParseCname(Environment* env, const unsigned char* answer, int length,
               JS::MutableHandleValue out) {
  // The address parser serves here as well, because it follows the CNAME records of an answer and
  // leaves the name they lead to in h_name. The result is an array with that single name, in line
  // with the other name queries.
  Hostent host;
  int status = ParseHostent(ares_parse_a_reply, answer, length, &host);
  if (status != ARES_SUCCESS) return status;
  char* const names[] = {host->h_name, nullptr};
  return NamesValue(env->cx(), names, out);
}

// c-ares puts the name servers of an NS answer into the alias list of a host entry, which is why
// h_aliases is read here and not h_name.
int ParseNs(Environment* env, const unsigned char* answer, int length, JS::MutableHandleValue out) {
  hostent* raw = nullptr;
  int status = ares_parse_ns_reply(answer, length, &raw);
  Hostent host(raw);
  return status != ARES_SUCCESS ? status : NamesValue(env->cx(), host->h_aliases, out);
}

int ParseMx(Environment* env, const unsigned char* answer, int length, JS::MutableHandleValue out) {
  ares_mx_reply* raw = nullptr;
  int status = ares_parse_mx_reply(answer, length, &raw);
  // Ownership is taken before the status is looked at, so the list is freed on each way out,
  // including a failure while script values are built.
  AresData<ares_mx_reply> list(raw);
  if (status != ARES_SUCCESS) return status;
  JSContext* cx = env->cx();
  return ListValue(cx, list.get(), [&](const ares_mx_reply* r, JS::MutableHandleValue v) {
    // The outer locals are captured by reference, which is fine because ListValue calls the lambda
    // only before it returns. Script gets one object per record, such as { exchange:
    // "mail.example", priority: 10 }.
    return RecordValue(cx, {{env->exchange_string(), r->host},
                            {env->priority_string(), r->priority}}, v);
  }, out);
}

// c-ares returns the strings of all records as one flat list and marks the first string of a
// record with record_start. This loop restores the grouping: the entries "a" (start), "b", "c"
// (start) become [["a", "b"], ["c"]].
int ParseTxt(Environment* env, const unsigned char* answer, int length,
             JS::MutableHandleValue out) {
  ares_txt_ext* raw = nullptr;
  int status = ares_parse_txt_reply_ext(answer, length, &raw);
  AresData<ares_txt_ext> list(raw);
  if (status != ARES_SUCCESS) return status;
  JSContext* cx = env->cx();
  // One entry per record, each the record's strings in order.
  JS::RootedValueVector records(cx);
  JS::RootedObject record(cx);
  JS::RootedValue v(cx);
  uint32_t count = 0;
  for (const ares_txt_ext* r = list.get(); r; r = r->next) {
    // The first entry opens an array even if its mark is missing, so `record` is never null when
    // an element is defined below.
    if (!record || r->record_start) {
      record = JS::NewArrayObject(cx, 0);
      count = 0;
      // The array joins the result while still empty. The vector refers to the same object that is
      // filled afterwards, so strings added later show up there, and the last record needs no
      // extra step after the loop.
      if (!record || !records.append(JS::ObjectValue(*record))) return kScriptFailure;
    }
    // The explicit length matters, as a TXT string may contain zero bytes. `count` is the index
    // inside the current record and went back to 0 when that record was opened.
    if (!TextValue(cx, reinterpret_cast<const char*>(r->txt), r->length, &v) ||
        !JS_DefineElement(cx, record, count++, v, JSPROP_ENUMERATE))
      return kScriptFailure;
  }
  return Result(ArrayValue(cx, records, out));
}

int ParseSrv(Environment* env, const unsigned char* answer, int length,
             JS::MutableHandleValue out) {
  ares_srv_reply* raw = nullptr;
  int status = ares_parse_srv_reply(answer, length, &raw);
  AresData<ares_srv_reply> list(raw);
  if (status != ARES_SUCCESS) return status;
  JSContext* cx = env->cx();
  // One object per SRV record, in the order of the answer; nothing here sorts by priority or picks
  // by weight, so that is left to the caller.
  return ListValue(cx, list.get(), [&](const ares_srv_reply* r, JS::MutableHandleValue v) {
    return RecordValue(cx, {{env->name_string(), r->host},
                            {env->port_string(), r->port},
                            {env->priority_string(), r->priority},
                            {env->weight_string(), r->weight}}, v);
  }, out);
}

int ParseNaptr(Environment* env, const unsigned char* answer, int length,
               JS::MutableHandleValue out) {
  ares_naptr_reply* raw = nullptr;
  int status = ares_parse_naptr_reply(answer, length, &raw);
  AresData<ares_naptr_reply> list(raw);
  if (status != ARES_SUCCESS) return status;
  JSContext* cx = env->cx();
  return ListValue(cx, list.get(), [&](const ares_naptr_reply* r, JS::MutableHandleValue v) {
    // c-ares declares flags, service and regexp as unsigned char but replacement as plain char,
    // hence the casts on only three of the texts. All four must be zero-terminated, since Field
    // carries no length.
    return RecordValue(
        cx, {{env->flags_string(), reinterpret_cast<const char*>(r->flags)},
             {env->service_string(), reinterpret_cast<const char*>(r->service)},
             {env->regexp_string(), reinterpret_cast<const char*>(r->regexp)},
             {env->replacement_string(), r->replacement},
             {env->order_string(), r->order},
             {env->preference_string(), r->preference}}, v);
  }, out);
}

int ParseSoa(Environment* env, const unsigned char* answer, int length,
             JS::MutableHandleValue out) {
  ares_soa_reply* raw = nullptr;
  int status = ares_parse_soa_reply(answer, length, &raw);
  AresData<ares_soa_reply> soa(raw);
  if (status != ARES_SUCCESS) return status;
  // Unlike the list parsers, this one reads a single struct, so script receives one object and not
  // an array.
  return Result(RecordValue(env->cx(),
                            {{env->nsname_string(), soa->nsname},
                             {env->hostmaster_string(), soa->hostmaster},
                             {env->serial_string(), soa->serial},
                             {env->refresh_string(), soa->refresh},
                             {env->retry_string(), soa->retry},
                             {env->expire_string(), soa->expire},
                             {env->minttl_string(), soa->minttl}},
                            out));
}

// --- query wrappers ----------------------------------------------------------------------------

// One query in flight, on a QueryReqWrap object; lives until its single completion.
class QueryWrap : public AsyncWrap {
 public:
  // Virtual through the base class, so deleting by a QueryWrap pointer, as Start, Finish and Alive
  // do, destroys the whole derived wrapper.
  ~QueryWrap() override = default;

  // Sends the query for `name` and sets `status` for script (non-zero: nothing was sent).
  // c-ares may complete a query before the send returns (names it refuses, answers from the
  // hosts file): script then hears of it by a plain call, as it is still running. False when
  // that call threw. Deletes the wrapper unless the query is still in flight.
  static bool Start(QueryWrap* wrap, const char* name, int* status) {
    // While this is set, Finish must leave the wrapper alive, because Send and the lines below
    // still use it after the callback has run.
    wrap->sending_ = true;
    *status = wrap->Send(name);
    wrap->sending_ = false;
    // Status 0 without a completion means that c-ares holds the pointer now and a later callback
    // will free the wrapper. In the other cases, a refused address or a query already finished, no
    // callback will come and it is freed here.
    if (*status == 0 && !wrap->finished_) return true;
    // Read before the delete. A non-zero status from Send leaves threw_ false, so the caller
    // returns normally and script sees that status.
    bool ok = !wrap->threw_;
    delete wrap;
    return ok;
  }

 protected:
  QueryWrap(Environment* env, JS::HandleObject req) : AsyncWrap(env, req, PROVIDER_QUERYWRAP) {
    AttachActiveDomain(env, req);
  }

  // Returns 0 once the query was given to c-ares, which then reports its outcome through the
  // callback exactly once. A non-zero value promises that no callback will come, since Start
  // deletes the wrapper on it.
  virtual int Send(const char* name) = 0;

  // oncomplete(0, result) on success, else oncomplete(code). Called in the realm.
  void Finish(int status, JS::HandleValue result) {
    // Has two endings. During the send it calls script directly and records the outcome for Start;
    // later, from the event loop, it goes through MakeCallback and deletes the wrapper. In that
    // second case callers must not touch the wrapper after this returns.
    Environment* env = this->env();
    JSContext* cx = env->cx();
    JS::RootedValueArray<2> argv(cx);
    size_t argc = 2;
    if (status == ARES_SUCCESS) {
      argv[0].setInt32(0);
      argv[1].set(result);
    } else if (status != kScriptFailure) {
      // An error is passed as one argument: status 4 leads to oncomplete("ENOTFOUND"), without an
      // undefined second value. If even the code string cannot be made, the status turns into
      // kScriptFailure, so the pending exception is reported instead of a callback being made.
      JSString* code = JS_NewStringCopyZ(cx, ErrorCode(status));
      if (code) argv[0].setString(code);
      argc = 1;
      if (!code) status = kScriptFailure;
    }
    JS::HandleValueArray args = JS::HandleValueArray::subarray(argv, 0, argc);
    JS::RootedObject req(cx, object());
    JS::RootedValue fn(cx), rval(cx);
    if (sending_) {
      finished_ = true;
      // The order counts: with an exception already pending neither the property lookup nor the
      // call may run. Any exception stays pending, and Start's false result carries it to the
      // script that issued the query.
      threw_ = status == kScriptFailure ||
               !JS_GetPropertyById(cx, req, env->oncomplete_string(), &fn) ||
               !JS::Call(cx, req, fn, args, &rval);
      return;
    }
    // No script is waiting below the event loop here, so a pending exception has nobody to catch
    // it and goes to the uncaught-exception handling.
    if (status == kScriptFailure)
      TriggerUncaughtException(cx);
    else
      MakeCallback(env->oncomplete_string(), args, &rval);
    delete this;
  }

  // False when the channel is going away: the wrapper is then deleted without a word to script.
  static bool Alive(QueryWrap* wrap, int status) {
    // ares_destroy ends open queries with this status from within the Channel's destructor, when
    // calling script is no longer wanted. After false the wrapper is gone and the caller must
    // return at once.
    if (status != ARES_EDESTRUCTION) return true;
    delete wrap;
    return false;
  }

 private:
  // Set only by Start, around Send. The two flags below are written by Finish only while this one
  // is true, and Start reads them right afterwards.
  bool sending_ = false;
  bool finished_ = false;
  bool threw_ = false;
};

// A query of one record type; the parser turns the answer into the script result.
class AnswerQueryWrap : public QueryWrap {
 public:
  AnswerQueryWrap(Environment* env, JS::HandleObject req, int type, AnswerParser parse)
      : QueryWrap(env, req), type_(type), parse_(parse) {}

 private:
  int Send(const char* name) override {
    // Nothing is reported by return value: even a name that c-ares refuses arrives through
    // OnAnswer, possibly before this call returns. `this` travels as a void pointer, so OnAnswer
    // must cast it back to exactly this class.
    ares_query(ChannelOf(env()), name, ns_c_in, type_, OnAnswer, this);
    return 0;
  }

  static void OnAnswer(void* arg, int status, int, unsigned char* answer, int length) {
    auto* wrap = static_cast<AnswerQueryWrap*>(arg);
    if (!Alive(wrap, status)) return;
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    // c-ares calls in from the event loop, where no realm need be entered, so the global's realm
    // is entered before the parser creates objects in it.
    JSAutoRealm ar(cx, env->global());
    JS::RootedValue result(cx);
    // The parser's status replaces the query's: a reply that arrived but cannot be read, or holds
    // no fitting record, ends as an error. The answer buffer belongs to c-ares and is only read
    // during this callback.
    if (status == ARES_SUCCESS) status = wrap->parse_(env, answer, length, &result);
    wrap->Finish(status, result);
  }

  int type_;
  AnswerParser parse_;
};

// A reverse lookup: the names of an IPv4 or IPv6 address.
class GetHostByAddrWrap : public QueryWrap {
 public:
  GetHostByAddrWrap(Environment* env, JS::HandleObject req) : QueryWrap(env, req) {}

 private:
  int Send(const char* name) override {
    unsigned char address[sizeof(in6_addr)];
    int family = AF_INET;
    int length = sizeof(in_addr);
    if (uv_inet_pton(AF_INET, name, address) != 0) {
      family = AF_INET6;
      length = sizeof(in6_addr);
      // Text that is no address is refused before c-ares is involved. Script gets this negative
      // libuv code as the return value of getHostByAddr, and oncomplete is not called.
      if (uv_inet_pton(AF_INET6, name, address) != 0) return UV_EINVAL;
    }
    ares_gethostbyaddr(ChannelOf(env()), address, length, family, OnHost, this);
    return 0;
  }

  // c-ares frees `host` after this returns.
  static void OnHost(void* arg, int status, int, hostent* host) {
    auto* wrap = static_cast<GetHostByAddrWrap*>(arg);
    if (!Alive(wrap, status)) return;
    Environment* env = wrap->env();
    JSContext* cx = env->cx();
    JSAutoRealm ar(cx, env->global());
    JS::RootedValue result(cx);
    if (status == ARES_SUCCESS) status = NamesOf(cx, host, &result);
    wrap->Finish(status, result);
  }

  // Every name of the host: an answer from a name server lists them all as aliases, an entry
  // of the hosts file has its first name apart.
  static int NamesOf(JSContext* cx, const hostent* host, JS::MutableHandleValue out) {
    // Holds borrowed pointers into the host entry, valid for the length of this call. Aliases
    // {"a", "b"} with h_name "a" give ["a", "b"]; aliases {"b"} with h_name "a" give the same,
    // because the missing name is put in front.
    std::vector<char*> names;
    bool listed = false;
    for (char* const* p = host->h_aliases; p && *p; p++) {
      listed = listed || strcmp(*p, host->h_name) == 0;
      names.push_back(*p);
    }
    if (!listed) names.insert(names.begin(), host->h_name);
    // NamesValue stops at a null entry and does not know the vector's size.
    names.push_back(nullptr);
    return NamesValue(cx, names.data(), out);
  }
};

// --- binding functions -------------------------------------------------------------------------

// query*(req, name) and getHostByAddr(req, name) -> status
template <typename Wrap, typename... Extra>
bool StartQuery(JSContext* cx, unsigned argc, JS::Value* vp, Extra... extra) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "req must be a QueryReqWrap"},
                            {ArgType::kString, "name must be a string"}}))
    return false;
  JS::RootedObject req(cx, &args[0].toObject());
  // Being an object is not enough: the wrapper is attached to it, so it must be of the request
  // class made by the QueryReqWrap constructor.
  if (JS::GetClass(req) != &kQueryClass) return ThrowTypeError(cx, "req must be a QueryReqWrap");
  Utf8Value name(cx, args[1]);
  if (!name.ok()) return false;
  int status = 0;
  // Start takes over the new wrapper, so nothing is deleted here on either result. `extra` carries
  // the record type and parser for answer queries and is empty for reverse lookups.
  if (!QueryWrap::Start(new Wrap(Environment::GetCurrent(cx), req, extra...), name.get(), &status))
    return false;
  args.rval().setInt32(status);
  return true;
}

// Making the type and parser template arguments gives each record type its own native function, so
// the function table needs no per-function data.
template <int kType, AnswerParser kParse>
bool Query(JSContext* cx, unsigned argc, JS::Value* vp) {
  return StartQuery<AnswerQueryWrap>(cx, argc, vp, kType, kParse);
}

// getHostByAddr(req, address) -> status; req.oncomplete(status, [names])
bool GetHostByAddr(JSContext* cx, unsigned argc, JS::Value* vp) {
  return StartQuery<GetHostByAddrWrap>(cx, argc, vp);
}

// getServers() -> array of address texts
bool GetServers(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  ServerEntry* raw = nullptr;
  int status = ares_get_servers(ChannelOf(Environment::GetCurrent(cx)), &raw);
  AresData<ServerEntry> servers(raw);
  // Script gets an out-of-memory exception for whatever status c-ares returned, not the status
  // itself.
  if (status != ARES_SUCCESS) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  JS::RootedValueVector items(cx);
  JS::RootedValue v(cx);
  for (const ServerEntry* s = servers.get(); s; s = s->next) {
    char text[kAddressTextSize];
    // `addr` is a union of both address forms, so its address suits either family and `family`
    // selects how it is read.
    uv_inet_ntop(s->family, &s->addr, text, sizeof text);
    if (!TextValue(cx, text, &v) || !items.append(v)) return false;
  }
  return ArrayValue(cx, items, args.rval());
}

// The [family, address] pair at `index` of `list` as a c-ares server; false when script threw.
// `*valid` is false when the address does not parse.
bool ServerAt(JSContext* cx, JS::HandleObject list, uint32_t index, ServerEntry* entry,
              bool* valid) {
  JS::RootedValue pair(cx), family(cx), address(cx);
  if (!JS_GetElement(cx, list, index, &pair)) return false;
  bool ok = true;
  // HasType can fail in two ways: `ok` turns false if the check itself threw, and that exception
  // must stay; otherwise the value is simply no array and a TypeError is thrown here.
  if (!HasType(cx, pair, ArgType::kArray, &ok))
    return ok && ThrowTypeError(cx, "each server must be a [family, address] array");
  JS::RootedObject pair_object(cx, &pair.toObject());
  if (!JS_GetElement(cx, pair_object, 0, &family) || !JS_GetElement(cx, pair_object, 1, &address))
    return false;
  if (!family.isInt32() || (family.toInt32() != 4 && family.toInt32() != 6))
    return ThrowTypeError(cx, "a server's family must be 4 or 6");
  if (!address.isString()) return ThrowTypeError(cx, "a server's address must be a string");
  Utf8Value text(cx, address);
  if (!text.ok()) return false;
  // The family is fixed before the text is parsed, so a mismatched pair such as [4, "::1"] counts
  // as an address that does not parse.
  entry->family = family.toInt32() == 4 ? AF_INET : AF_INET6;
  *valid = uv_inet_pton(entry->family, text.get(), &entry->addr) == 0;
  return true;
}

// setServers([[family, address], ...]) -> 0 or a c-ares status; an empty list clears the
// servers, an address that does not parse changes nothing.
bool SetServers(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  ares_channel channel = ChannelOf(Environment::GetCurrent(cx));
  if (!CheckArgs(cx, args, {{ArgType::kArray, "servers must be an array"}})) return false;
  JS::RootedObject list(cx, &args[0].toObject());
  uint32_t count = 0;
  if (!JS::GetArrayLength(cx, list, &count)) return false;

  // Sized once and never grown, because the entries point at each other; a reallocation would
  // leave the next pointers dangling.
  std::vector<ServerEntry> entries(count);
  for (uint32_t i = 0; i < count; i++) {
    bool valid = false;
    if (!ServerAt(cx, list, i, &entries[i], &valid)) return false;
    if (!valid) {
      // Reported as a status, not an exception. The return comes before ares_set_servers is
      // called, so entries already converted have no effect.
      args.rval().setInt32(ARES_EBADSTR);
      return true;
    }
    // Links the elements into the list c-ares expects. With three servers, entry 0 points to 1,
    // entry 1 to 2, and entry 2 ends the list with null.
    entries[i].next = i + 1 < count ? &entries[i + 1] : nullptr;
  }
  args.rval().setInt32(ares_set_servers(channel, count ? entries.data() : nullptr));
  return true;
}

// strerror(status) -> the c-ares text
bool StrError(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t status = 0;
  // A missing argument reads as undefined, which converts to 0 and yields the text for success.
  // Objects are converted too, which can run script and throw.
  if (!JS::ToInt32(cx, args.get(0), &status)) return false;
  return TextValue(cx, ares_strerror(status), args.rval());
}

// The Query instances stand in parentheses because the comma between their template arguments
// would otherwise split the macro's arguments. The record type and the parser in a line must
// belong together; the compiler cannot check that.
const JSFunctionSpec kFunctions[] = {
    JS_FN("queryA", (Query<ns_t_a, ParseA>), 2, JSPROP_ENUMERATE),
    JS_FN("queryAaaa", (Query<ns_t_aaaa, ParseAaaa>), 2, JSPROP_ENUMERATE),
    JS_FN("queryCname", (Query<ns_t_cname, ParseCname>), 2, JSPROP_ENUMERATE),
    JS_FN("queryMx", (Query<ns_t_mx, ParseMx>), 2, JSPROP_ENUMERATE),
    JS_FN("queryNs", (Query<ns_t_ns, ParseNs>), 2, JSPROP_ENUMERATE),
    JS_FN("queryTxt", (Query<ns_t_txt, ParseTxt>), 2, JSPROP_ENUMERATE),
    JS_FN("querySrv", (Query<ns_t_srv, ParseSrv>), 2, JSPROP_ENUMERATE),
    JS_FN("queryNaptr", (Query<ns_t_naptr, ParseNaptr>), 2, JSPROP_ENUMERATE),
    JS_FN("querySoa", (Query<ns_t_soa, ParseSoa>), 2, JSPROP_ENUMERATE),
    JS_FN("getHostByAddr", GetHostByAddr, 2, JSPROP_ENUMERATE),
    JS_FN("getServers", GetServers, 0, JSPROP_ENUMERATE),
    JS_FN("setServers", SetServers, 1, JSPROP_ENUMERATE),
    JS_FN("strerror", StrError, 1, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

// Stops at the first step that fails and returns false. `proto` only receives the prototype that
// DefineWrapperClass hands back and is not used further.
bool InitializeQueries(JSContext* cx, JS::HandleObject target) {
  JS::RootedObject proto(cx);
  return JS_DefineFunctions(cx, target, kFunctions) &&
         DefineWrapperClass(cx, target, &kQueryClass, NewRequestObject<&kQueryClass>, 0, nullptr,
                            &proto);
}

}  // namespace cares_wrap
}  // namespace kesh
