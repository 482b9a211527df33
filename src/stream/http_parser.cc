// The http_parser binding: `HTTPParser`, the http_parser library driven from script. Script
// feeds raw bytes to `execute`; the message head, body pieces and message ends come back
// through the callback slots kOnHeaders .. kOnMessageComplete on the parser object.
//
// Header names, values, the URL and the status text are kept as pieces that point into the
// Buffer being parsed; they are copied only when a piece continues in a later chunk or must
// outlive the `execute` call. Buffer blocks never move, so the pointers stay valid while the
// buffer is rooted by the call.
#include <http_parser.h>

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/args.h"
#include "core/natives.h"
#include "core/base_object.h"
#include "core/binding.h"
#include "buffer/buffer.h"
#include "core/errors.h"
#include "core/util.h"

namespace kesh {

namespace {

enum CallbackSlot : uint32_t {
  kOnHeaders = 0,
  kOnHeadersComplete = 1,
  kOnBody = 2,
  kOnMessageComplete = 3,
};

// Header pairs are passed to script in batches of at most kMaxHeaderFieldsCount - 1.
constexpr size_t kMaxHeaderFieldsCount = 32;

// Inputs up to this size may have bytes that collection moves.
constexpr size_t kSmallInput = 128;

// The arguments of the function of lib/_http_info.js that makes the message information
// object and passes it to the callback. The version and the flags share one number, as more
// arguments would make the engine allocate for every call.
enum InfoArgument {
  kInfoCallback,
  kInfoHeaders,
  kInfoUrl,
  kInfoCode,
  kInfoStatusMessage,
  kInfoBits,
  kInfoArgumentCount
};

// kInfoBits: major and minor version in ten bits each, then the flags; the parser class
// exports these for the script side.
constexpr int kVersionBits = 10;
constexpr int32_t kShouldKeepAliveBit = 1 << 20;
constexpr int32_t kUpgradeBit = 1 << 21;
constexpr int32_t kRequestBit = 1 << 22;

// Runs the built-in module _http_info with the parser class and keeps the function it returns.
// The binding runs it itself so that the parser works without the http modules loaded.
bool LoadInfoFunction(JSContext* cx, JS::HandleObject parser_class) {
  const NativeSource* source = FindNativeSource("_http_info");
  CHECK(source != nullptr);
  static const char* const kParams[] = {"exports", "module"};
  JS::CompileOptions options(cx);
  options.setFileAndLine("_http_info.js", 1);
  JS::RootedObjectVector scope(cx);
  JS::RootedFunction body(cx, JS::CompileFunctionUtf8(cx, scope, options, "_http_info", 2, kParams,
                                                     source->source, source->length));
  if (!body) return false;
  JS::RootedObject module(cx, JS_NewPlainObject(cx));
  JS::RootedObject exports(cx, JS_NewPlainObject(cx));
  if (!module || !exports) return false;
  JS::RootedValue v(cx, JS::ObjectValue(*exports));
  if (!JS_SetProperty(cx, module, "exports", v)) return false;
  JS::RootedValueArray<2> module_args(cx);
  module_args[0].setObject(*exports);
  module_args[1].setObject(*module);
  JS::RootedValue ignored(cx), factory(cx), info(cx);
  if (!JS_CallFunction(cx, nullptr, body, module_args, &ignored) ||
      !JS_GetProperty(cx, module, "exports", &factory))
    return false;
  JS::RootedValueArray<1> factory_args(cx);
  factory_args[0].setObject(*parser_class);
  if (!JS_CallFunctionValue(cx, nullptr, factory, factory_args, &info)) return false;
  if (!IsFunction(info)) return ThrowTypeError(cx, "_http_info must give a function");
  Environment::GetCurrent(cx)->set_http_parser_info_function(&info.toObject());
  return true;
}

// Bytes of a header name, value, URL or status text: a run inside the input buffer, or a
// copy of its own once it spans two chunks or has to survive the current one. The copy is
// allocated only when one is needed: 24 bytes a piece instead of 56.
class StringPiece {
 public:
  StringPiece() = default;
  StringPiece(const StringPiece&) = delete;
  StringPiece& operator=(const StringPiece&) = delete;

  void Reset() {
    data_ = nullptr;
    size_ = 0;
    heap_.reset();
  }

  void Update(const char* at, size_t length) {
    if (!on_heap() && (size_ == 0 || data_ + size_ == at)) {
      if (size_ == 0) data_ = at;
      size_ += length;
      return;
    }
    // Appends grow the copy geometrically, so a head trickling in byte by byte stays linear.
    if (!on_heap()) heap_.reset(new std::string(data_, size_));
    heap_->append(at, length);
    data_ = heap_->data();
    size_ = heap_->size();
  }

  // Makes the piece independent of the input buffer.
  void Save() {
    if (on_heap() || size_ == 0) return;
    heap_.reset(new std::string(data_, size_));
    data_ = heap_->data();
  }

  // Each byte becomes one character.
  JSString* ToString(JSContext* cx) const {
    return size_ ? JS_NewStringCopyN(cx, data_, size_) : JS_GetEmptyString(cx);
  }

  // The same as an atom: header names repeat from message to message, and as atoms they
  // serve as property names without being looked up again.
  JSString* ToAtom(JSContext* cx) const {
    return size_ ? JS_AtomizeStringN(cx, data_, size_) : JS_GetEmptyString(cx);
  }

  size_t size() const { return size_; }

 private:
  bool on_heap() const { return heap_ != nullptr; }

  const char* data_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<std::string> heap_;
};

bool IsParserType(int32_t type) { return type == HTTP_REQUEST || type == HTTP_RESPONSE; }

// The header pieces of the head being parsed. A parser holds them only from its head's first
// header to the head's end, so that idle keep-alive connections (most of a busy server's) do
// not keep 1.5 KB each; between heads they wait in a small pool of this thread.
struct HeadPieces {
  StringPiece fields[kMaxHeaderFieldsCount];
  StringPiece values[kMaxHeaderFieldsCount];
};

// Heads split across reads hold their pieces in between; more spares than that are freed.
constexpr size_t kSpareHeads = 16;

class HeadPool {
 public:
  std::unique_ptr<HeadPieces> Take() {
    if (count_ == 0) return std::make_unique<HeadPieces>();
    return std::move(spare_[--count_]);
  }

  // `used` pairs may still hold copies of their bytes.
  void Give(std::unique_ptr<HeadPieces> head, size_t used) {
    for (size_t i = 0; i < used; i++) {
      head->fields[i].Reset();
      head->values[i].Reset();
    }
    if (count_ < kSpareHeads) spare_[count_++] = std::move(head);
  }

 private:
  std::unique_ptr<HeadPieces> spare_[kSpareHeads];
  size_t count_ = 0;
};

thread_local HeadPool head_pool;

class Parser : public BaseObject {
 public:
  static const JSClass kClass;

  Parser(Environment* env, JS::HandleObject object, http_parser_type type)
      : BaseObject(env, object) {
    MakeWeak();
    Init(type);
  }

  // new HTTPParser(type): type REQUEST or RESPONSE
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t type = -1;
    if (!JS::ToInt32(cx, args.get(0), &type)) return false;
    if (!IsParserType(type)) return ThrowTypeError(cx, "type must be REQUEST or RESPONSE");
    JS::RootedObject object(cx, NewWrapperObject(cx, &kClass, args));
    if (!object) return false;
    new Parser(Environment::GetCurrent(cx), object, static_cast<http_parser_type>(type));
    args.rval().setObject(*object);
    return true;
  }

  // execute(buffer) -> bytes parsed, or a parse error object
  static bool Execute(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Parser* parser = UnwrapThis<Parser>(cx, args);
    if (!parser) return false;
    if (parser->current_buffer_) return ThrowError(cx, "execute called from a parser callback");
    if (!CheckArgs(cx, args, {{ArgType::kBytes, "data must be a buffer"}})) return false;
    JS::RootedObject buffer(cx, &args[0].toObject());
    size_t length = Buffer::Length(buffer);
    // The library takes no bytes for the end of input, which is finish's to say.
    if (length == 0) {
      args.rval().setInt32(0);
      return true;
    }
    const char* data = Buffer::Data(buffer);
    // A small typed array made by script may keep its bytes inside an object that collection
    // moves, so small inputs are parsed from a copy; body offsets are the same in both.
    char small[kSmallInput];
    if (length <= kSmallInput) {
      memcpy(small, data, length);
      data = small;
    }

    parser->current_buffer_ = &buffer;
    parser->current_buffer_data_ = data;
    parser->got_exception_ = false;
    size_t parsed = http_parser_execute(&parser->parser_, &kSettings, data, length);
    parser->Save();
    parser->current_buffer_ = nullptr;
    parser->current_buffer_data_ = nullptr;

    if (parser->close_requested_) {
      // Closed by a callback while the library was still running on it.
      bool threw = parser->got_exception_;
      delete parser;
      return !threw;
    }
    if (parser->got_exception_) return false;
    if (!parser->parser_.upgrade && parsed != length) {
      JSObject* error = parser->ParseError(parsed);
      if (!error) return false;
      args.rval().setObject(*error);
      return true;
    }
    args.rval().setNumber(static_cast<double>(parsed));
    return true;
  }

  // finish() -> undefined, or a parse error object
  static bool Finish(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Parser* parser = UnwrapThis<Parser>(cx, args);
    if (!parser) return false;
    if (parser->current_buffer_) return ThrowError(cx, "finish called from a parser callback");
    parser->got_exception_ = false;
    size_t rv = http_parser_execute(&parser->parser_, &kSettings, nullptr, 0);
    if (parser->got_exception_) return false;
    args.rval().setUndefined();
    if (rv != 0) {
      JSObject* error = parser->ParseError(0);
      if (!error) return false;
      args.rval().setObject(*error);
    }
    return true;
  }

  // reinitialize(type): ready for a new connection
  static bool Reinitialize(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Parser* parser = UnwrapThis<Parser>(cx, args);
    if (!parser) return false;
    int32_t type = -1;
    if (!JS::ToInt32(cx, args.get(0), &type)) return false;
    if (!IsParserType(type)) return ThrowTypeError(cx, "type must be REQUEST or RESPONSE");
    if (parser->current_buffer_)
      return ThrowError(cx, "reinitialize called from a parser callback");
    parser->Init(static_cast<http_parser_type>(type));
    args.rval().setUndefined();
    return true;
  }

  // pause() and resume()
  template <bool paused>
  static bool Pause(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Parser* parser = UnwrapThis<Parser>(cx, args);
    if (!parser) return false;
    // The library asserts when asked to pause or resume after a parse error.
    http_errno err = HTTP_PARSER_ERRNO(&parser->parser_);
    if (err == HPE_OK || err == HPE_PAUSED) http_parser_pause(&parser->parser_, paused);
    args.rval().setUndefined();
    return true;
  }

  // close(): frees the parser (after the current execute, when called from a callback)
  static bool Close(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Parser* parser = UnwrapThis<Parser>(cx, args);
    if (!parser) return false;
    if (parser->current_buffer_)
      parser->close_requested_ = true;
    else
      delete parser;
    args.rval().setUndefined();
    return true;
  }

 private:
  static Parser* From(http_parser* p) { return static_cast<Parser*>(p->data); }

  void Init(http_parser_type type) {
    http_parser_init(&parser_, type);
    parser_.data = this;
    url_.Reset();
    status_message_.Reset();
    ReleaseHead();
    flushed_ = false;
    got_exception_ = false;
  }

  // Gives the pieces back once the head they held is passed on.
  void ReleaseHead() {
    if (head_) head_pool.Give(std::move(head_), num_fields_);
    num_fields_ = num_values_ = 0;
  }

  // Pieces that still point into the buffer of the current call.
  void Save() {
    url_.Save();
    status_message_.Save();
    if (!head_) return;
    for (size_t i = 0; i < num_fields_; i++) head_->fields[i].Save();
    for (size_t i = 0; i < num_values_; i++) head_->values[i].Save();
  }

  bool stopped() const { return got_exception_ || close_requested_; }

  // The function in a callback slot, or false when the slot holds none.
  bool GetCallback(CallbackSlot slot, JS::MutableHandleValue fn) {
    JS::RootedObject self(cx(), object());
    if (!JS_GetElement(cx(), self, slot, fn)) {
      got_exception_ = true;
      return false;
    }
    return IsFunction(fn);
  }

  bool Call(JS::HandleValue fn, const JS::HandleValueArray& argv, JS::MutableHandleValue rval) {
    JS::RootedValue self(cx(), JS::ObjectValue(*object()));
    if (JS::Call(cx(), self, fn, argv, rval)) return true;
    got_exception_ = true;
    return false;
  }

  // [name, value, name, value, ...] of the complete pairs of the current batch.
  JSObject* CreateHeaders() {
    JSContext* cx = this->cx();
    JS::RootedValueVector items(cx);
    if (!items.reserve(num_values_ * 2)) return nullptr;
    for (size_t i = 0; i < num_values_; i++) {
      JSString* name = head_->fields[i].ToAtom(cx);
      if (!name) return nullptr;
      items.infallibleAppend(JS::StringValue(name));
      JSString* value = head_->values[i].ToString(cx);
      if (!value) return nullptr;
      items.infallibleAppend(JS::StringValue(value));
    }
    return JS::NewArrayObject(cx, items);
  }

  // Passes the batch collected so far to kOnHeaders. False when script threw.
  bool Flush() {
    JSContext* cx = this->cx();
    JS::RootedValue fn(cx);
    if (!GetCallback(kOnHeaders, &fn)) return !got_exception_;
    JS::RootedValueArray<2> argv(cx);
    // Rooted before the URL's string is made: a collection then may move the array.
    JSObject* headers = CreateHeaders();
    if (headers) argv[0].setObject(*headers);
    JSString* url = headers ? url_.ToString(cx) : nullptr;
    if (!url) {
      got_exception_ = true;
      return false;
    }
    argv[1].setString(url);
    JS::RootedValue rval(cx);
    if (!Call(fn, argv, &rval)) return false;
    url_.Reset();
    flushed_ = true;
    return true;
  }

  JSObject* ParseError(size_t bytes_parsed) {
    JSContext* cx = this->cx();
    JS::RootedValue ctor(cx);
    if (!JS_GetProperty(cx, env()->global(), "Error", &ctor)) return nullptr;
    JS::RootedValueArray<1> argv(cx);
    argv[0].setString(env()->parse_error_string().toString());
    JS::RootedObject error(cx);
    if (!JS::Construct(cx, ctor, argv, &error)) return nullptr;
    JS::RootedValue v(cx, JS::NumberValue(static_cast<double>(bytes_parsed)));
    if (!JS_SetPropertyById(cx, error, env()->bytes_parsed_string(), v)) return nullptr;
    const char* name = http_errno_name(HTTP_PARSER_ERRNO(&parser_));
    JSString* code = JS_NewStringCopyZ(cx, name);
    if (!code) return nullptr;
    v.setString(code);
    if (!JS_SetPropertyById(cx, error, env()->code_string(), v)) return nullptr;
    return error;
  }

  // Library callbacks: 0 goes on, anything else stops the library.

  int OnMessageBegin() {
    ReleaseHead();
    url_.Reset();
    status_message_.Reset();
    flushed_ = false;
    return 0;
  }

  int OnUrl(const char* at, size_t length) {
    url_.Update(at, length);
    return 0;
  }

  int OnStatus(const char* at, size_t length) {
    status_message_.Update(at, length);
    return 0;
  }

  int OnHeaderField(const char* at, size_t length) {
    if (!head_) head_ = head_pool.Take();
    if (num_fields_ == num_values_) {
      // A new pair starts.
      num_fields_++;
      if (num_fields_ == kMaxHeaderFieldsCount) {
        if (stopped() || !Flush()) return -1;
        // The batch is passed on: its copies go now, not when a later head reuses them.
        for (size_t i = 1; i < kMaxHeaderFieldsCount; i++) {
          head_->fields[i].Reset();
          head_->values[i].Reset();
        }
        num_fields_ = 1;
        num_values_ = 0;
      }
      head_->fields[num_fields_ - 1].Reset();
    }
    CHECK(num_fields_ == num_values_ + 1);
    head_->fields[num_fields_ - 1].Update(at, length);
    return 0;
  }

  int OnHeaderValue(const char* at, size_t length) {
    if (num_values_ != num_fields_) {
      num_values_++;
      head_->values[num_values_ - 1].Reset();
    }
    CHECK(num_values_ == num_fields_ && num_values_ > 0);
    head_->values[num_values_ - 1].Update(at, length);
    return 0;
  }

  int OnHeadersComplete() {
    if (stopped()) return -1;
    JSContext* cx = this->cx();
    Environment* env = this->env();
    JS::RootedValue fn(cx);
    if (!GetCallback(kOnHeadersComplete, &fn)) return got_exception_ ? -1 : 0;

    JS::RootedValueArray<kInfoArgumentCount> parts(cx);
    parts[kInfoCallback].set(fn);
    if (flushed_) {
      if (!Flush()) return -1;
    } else {
      JSObject* headers = CreateHeaders();
      if (!headers) return Fail();
      parts[kInfoHeaders].setObject(*headers);
      if (parser_.type == HTTP_REQUEST) {
        JSString* url = url_.ToString(cx);
        if (!url) return Fail();
        parts[kInfoUrl].setString(url);
      }
    }
    ReleaseHead();
    url_.Reset();

    // The library keeps versions below 1000.
    int32_t bits = parser_.http_major | (parser_.http_minor << kVersionBits);
    if (http_should_keep_alive(&parser_)) bits |= kShouldKeepAliveBit;
    if (parser_.upgrade) bits |= kUpgradeBit;
    if (parser_.type == HTTP_REQUEST) {
      bits |= kRequestBit;
      parts[kInfoCode].setInt32(parser_.method);
    } else {
      parts[kInfoCode].setInt32(parser_.status_code);
      JSString* message = status_message_.ToString(cx);
      if (!message) return Fail();
      parts[kInfoStatusMessage].setString(message);
    }
    parts[kInfoBits].setInt32(bits);

    JS::RootedValue call(cx, JS::ObjectValue(*env->http_parser_info_function()));
    JS::RootedValue self(cx, JS::ObjectValue(*object()));
    JS::RootedValue rval(cx);
    if (!JS::Call(cx, self, call, parts, &rval)) return Fail();
    if (close_requested_) return -1;
    // true: the message has no body (a response to HEAD). 2: nor does anything after it
    // belong to HTTP (the response to CONNECT: the tunnel starts right after the head).
    if (rval.isTrue()) return 1;
    if (rval.isNumber() && rval.toNumber() == 2) return 2;
    return 0;
  }

  int OnBody(const char* at, size_t length) {
    if (stopped()) return -1;
    JSContext* cx = this->cx();
    JS::RootedValue fn(cx);
    if (!GetCallback(kOnBody, &fn)) return got_exception_ ? -1 : 0;
    JS::RootedValueArray<3> argv(cx);
    argv[0].setObject(**current_buffer_);
    argv[1].setNumber(static_cast<double>(at - current_buffer_data_));
    argv[2].setNumber(static_cast<double>(length));
    JS::RootedValue rval(cx);
    if (!Call(fn, argv, &rval) || close_requested_) return -1;
    return 0;
  }

  int OnMessageComplete() {
    if (stopped()) return -1;
    // Trailers of a chunked body.
    if (num_fields_ > 0 && !Flush()) return -1;
    ReleaseHead();
    JSContext* cx = this->cx();
    JS::RootedValue fn(cx);
    if (!GetCallback(kOnMessageComplete, &fn)) return got_exception_ ? -1 : 0;
    JS::RootedValue rval(cx);
    if (!Call(fn, JS::HandleValueArray::empty(), &rval) || close_requested_) return -1;
    return 0;
  }

  // The engine failed to make an object: stop with the exception pending.
  int Fail() {
    got_exception_ = true;
    return -1;
  }

  static const http_parser_settings kSettings;

  http_parser parser_;
  std::unique_ptr<HeadPieces> head_;
  StringPiece url_;
  StringPiece status_message_;
  size_t num_fields_ = 0;
  size_t num_values_ = 0;
  bool flushed_ = false;
  bool got_exception_ = false;
  bool close_requested_ = false;
  // Set only during one execute call, which roots the buffer.
  JS::RootedObject* current_buffer_ = nullptr;
  const char* current_buffer_data_ = nullptr;
};

const JSClass Parser::kClass = MakeWrapperClass("HTTPParser");

const http_parser_settings Parser::kSettings = {
    [](http_parser* p) { return From(p)->OnMessageBegin(); },
    [](http_parser* p, const char* at, size_t n) { return From(p)->OnUrl(at, n); },
    [](http_parser* p, const char* at, size_t n) { return From(p)->OnStatus(at, n); },
    [](http_parser* p, const char* at, size_t n) { return From(p)->OnHeaderField(at, n); },
    [](http_parser* p, const char* at, size_t n) { return From(p)->OnHeaderValue(at, n); },
    [](http_parser* p) { return From(p)->OnHeadersComplete(); },
    [](http_parser* p, const char* at, size_t n) { return From(p)->OnBody(at, n); },
    [](http_parser* p) { return From(p)->OnMessageComplete(); },
    nullptr,
    nullptr,
};

const JSFunctionSpec kMethods[] = {
    JS_FN("execute", Parser::Execute, 1, JSPROP_ENUMERATE),
    JS_FN("finish", Parser::Finish, 0, JSPROP_ENUMERATE),
    JS_FN("reinitialize", Parser::Reinitialize, 1, JSPROP_ENUMERATE),
    JS_FN("pause", Parser::Pause<true>, 0, JSPROP_ENUMERATE),
    JS_FN("resume", Parser::Pause<false>, 0, JSPROP_ENUMERATE),
    JS_FN("close", Parser::Close, 0, JSPROP_ENUMERATE),
    JS_FS_END};

// The library's method names by number, up to the first number it does not know.
JSObject* MethodTable(JSContext* cx) {
  JS::RootedValueVector names(cx);
  for (int m = 0;; m++) {
    const char* name = http_method_str(static_cast<http_method>(m));
    if (strcmp(name, "<unknown>") == 0) break;
    JSString* s = JS_NewStringCopyZ(cx, name);
    if (!s || !names.append(JS::StringValue(s))) return nullptr;
  }
  return JS::NewArrayObject(cx, names);
}

bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  JS::RootedObject proto(cx);
  JS::RootedObject ctor(cx, DefineWrapperClass(cx, target, &Parser::kClass, Parser::New, 1,
                                               kMethods, &proto));
  if (!ctor) return false;
  JS::RootedObject methods(cx, MethodTable(cx));
  if (!methods) return false;
  JS::RootedValue v(cx, JS::ObjectValue(*methods));
  return DefineConstant(cx, ctor, "REQUEST", HTTP_REQUEST) &&
         DefineConstant(cx, ctor, "RESPONSE", HTTP_RESPONSE) &&
         DefineConstant(cx, ctor, "kOnHeaders", kOnHeaders) &&
         DefineConstant(cx, ctor, "kOnHeadersComplete", kOnHeadersComplete) &&
         DefineConstant(cx, ctor, "kOnBody", kOnBody) &&
         DefineConstant(cx, ctor, "kOnMessageComplete", kOnMessageComplete) &&
         DefineConstant(cx, ctor, "kVersionBits", kVersionBits) &&
         DefineConstant(cx, ctor, "kShouldKeepAliveBit", kShouldKeepAliveBit) &&
         DefineConstant(cx, ctor, "kUpgradeBit", kUpgradeBit) &&
         DefineConstant(cx, ctor, "kRequestBit", kRequestBit) &&
         SetProperty(cx, ctor, "methods", v) && LoadInfoFunction(cx, ctor);
}

BuiltinBinding binding("http_parser", Initialize);

}  // namespace

}  // namespace kesh
