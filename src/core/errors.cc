/*
 * Builds error objects for native code, decorates uncaught exceptions with the source line they
 * came from, and ends the process when nothing handles them. The throw helpers leave an exception
 * pending and return false. An uncaught one is taken off the context, offered to the handler on
 * the process object, and reported only if that handler is absent, throws or declines. Reporting
 * first puts the source excerpt into the error's stack, then prints that stack. The excerpts come
 * from a mutex-guarded registry of script texts, which outlives any environment.
 */
#include "core/errors.h"

#include <js/CallAndConstruct.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/friend/ErrorMessages.h>
#include <js/Object.h>
#include <js/Symbol.h>
#include <uv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/env.h"
#include "core/runtime.h"
#include "core/util.h"

namespace kesh {

namespace {

// The values index kFormats, so both lists must keep the same order and length.
enum ErrorFormat { kPlainError, kTypeError, kRangeError };
const JSErrorFormatString kFormats[] = {
    {"KESH_ERROR", "{0}", 1, JSEXN_ERR},
    {"KESH_TYPE_ERROR", "{0}", 1, JSEXN_TYPEERR},
    {"KESH_RANGE_ERROR", "{0}", 1, JSEXN_RANGEERR}};
// The engine calls this with the number given to JS_ReportErrorNumberUTF8. There is no range
// check, so only ErrorFormat values may be passed.
const JSErrorFormatString* GetFormat(void*, unsigned n) { return &kFormats[n]; }

// The message fills the {0} placeholder instead of serving as the format, so percent signs in it
// are not interpreted.
bool Throw(JSContext* cx, ErrorFormat format, const char* message) {
  JS_ReportErrorNumberUTF8(cx, GetFormat, nullptr, format, message);
  return false;
}

// One row of the table that ErrnoName scans from the top. If a platform gives two names the same
// number, the earlier row decides.
struct ErrnoEntry {
  int number;
  const char* name;
};
// The names are the C library's own constants; only numbers 1 to 125 are named.
const ErrnoEntry kErrnoNames[] = {
    {EPERM, "EPERM"}, {ENOENT, "ENOENT"}, {ESRCH, "ESRCH"}, {EINTR, "EINTR"}, {EIO, "EIO"},
    {ENXIO, "ENXIO"}, {ENOEXEC, "ENOEXEC"}, {EBADF, "EBADF"}, {ECHILD, "ECHILD"},
    {EAGAIN, "EAGAIN"}, {ENOMEM, "ENOMEM"}, {EACCES, "EACCES"}, {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"}, {EEXIST, "EEXIST"}, {EXDEV, "EXDEV"}, {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"}, {EINVAL, "EINVAL"}, {ENFILE, "ENFILE"},
    {EMFILE, "EMFILE"}, {ENOTTY, "ENOTTY"}, {ETXTBSY, "ETXTBSY"}, {EFBIG, "EFBIG"},
    {ENOSPC, "ENOSPC"}, {ESPIPE, "ESPIPE"}, {EROFS, "EROFS"}, {EMLINK, "EMLINK"},
    {EPIPE, "EPIPE"}, {EDOM, "EDOM"}, {ERANGE, "ERANGE"}, {EDEADLK, "EDEADLK"},
    {ENAMETOOLONG, "ENAMETOOLONG"}, {ENOLCK, "ENOLCK"}, {ENOSYS, "ENOSYS"},
    {ENOTEMPTY, "ENOTEMPTY"}, {ELOOP, "ELOOP"}, {ENOMSG, "ENOMSG"}, {EIDRM, "EIDRM"},
    {ENOSTR, "ENOSTR"}, {ENODATA, "ENODATA"}, {ETIME, "ETIME"}, {ENOSR, "ENOSR"},
    {ENOLINK, "ENOLINK"}, {EPROTO, "EPROTO"}, {EMULTIHOP, "EMULTIHOP"},
    {EBADMSG, "EBADMSG"}, {EOVERFLOW, "EOVERFLOW"}, {EILSEQ, "EILSEQ"},
    {ENOTSOCK, "ENOTSOCK"}, {EDESTADDRREQ, "EDESTADDRREQ"}, {EMSGSIZE, "EMSGSIZE"},
    {EPROTOTYPE, "EPROTOTYPE"}, {ENOPROTOOPT, "ENOPROTOOPT"},
    {EPROTONOSUPPORT, "EPROTONOSUPPORT"}, {ENOTSUP, "ENOTSUP"},
    {EAFNOSUPPORT, "EAFNOSUPPORT"}, {EADDRINUSE, "EADDRINUSE"},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL"}, {ENETDOWN, "ENETDOWN"}, {ENETUNREACH, "ENETUNREACH"},
    {ENETRESET, "ENETRESET"}, {ECONNABORTED, "ECONNABORTED"}, {ECONNRESET, "ECONNRESET"},
    {ENOBUFS, "ENOBUFS"}, {EISCONN, "EISCONN"}, {ENOTCONN, "ENOTCONN"},
    {ETIMEDOUT, "ETIMEDOUT"}, {ECONNREFUSED, "ECONNREFUSED"}, {EHOSTUNREACH, "EHOSTUNREACH"},
    {EALREADY, "EALREADY"}, {EINPROGRESS, "EINPROGRESS"}, {ESTALE, "ESTALE"},
    {EDQUOT, "EDQUOT"}, {ECANCELED, "ECANCELED"},
};

// Joins the parts into one message: code ENOENT, message "no such file" and path /tmp/x give
// "ENOENT, no such file '/tmp/x'". The context must be inside a realm, because the constructor is
// looked up on the current global. Each failing step returns null at once, leaving the engine's
// exception pending.
JSObject* MakeErrnoStyleError(JSContext* cx, double errorno, const char* code,
                              const char* syscall, const char* message, const char* path) {
  std::string text = std::string(code) + ", " + message;
  if (path) text += std::string(" '") + path + "'";
  JS::RootedString msg(cx, NewStringFromUtf8(cx, text));
  if (!msg) return nullptr;
  JS::RootedValue ctor(cx);
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  // Looked up on each call, so the new object is built by whatever script has stored under this
  // name by then.
  if (!JS_GetProperty(cx, global, "Error", &ctor)) return nullptr;
  JS::RootedValueArray<1> args(cx);
  args[0].setString(msg);
  JS::RootedObject err(cx);
  if (!JS::Construct(cx, ctor, args, &err)) return nullptr;
  // errno keeps the sign the caller used: positive from ErrnoException, negative for libuv codes
  // from UVException.
  if (!SetNumberProperty(cx, err, "errno", errorno) || !SetStringProperty(cx, err, "code", code))
    return nullptr;
  // A null path or syscall leaves the property off entirely instead of setting it to null.
  if (path && !SetStringProperty(cx, err, "path", path)) return nullptr;
  if (syscall && !SetStringProperty(cx, err, "syscall", syscall)) return nullptr;
  return err;
}

// Sources of compiled scripts by file name, for the source line of reports. Texts that were
// not registered are asked of the lookup once.
class SourceRegistry {
 public:
  // Registering a name again replaces its earlier text.
  void Add(const std::string& filename, std::string source) {
    std::lock_guard<std::mutex> lock(mutex_);
    sources_[filename] = std::move(source);
  }
  // Not guarded by the mutex, so it has to run before another thread can reach Line.
  void SetLookup(ScriptSourceLookup lookup) { lookup_ = lookup; }
  // Returns line `lineno`, counted from 1, without its newline. For "a\nb\nc" and 2, the loop runs
  // once and moves start to 2, the next newline is at 3, and the result is "b". A line past the
  // end gives an empty string.
  std::string Line(JSContext* cx, const char* filename, unsigned lineno) {
    if (!filename || lineno == 0) return "";
    if (!Has(filename)) {
      std::string text;
      // Called without the mutex held: it is not recursive, so a lookup that registered a source
      // itself would otherwise deadlock. A failed lookup is not remembered, and the next report
      // asks again.
      if (!lookup_ || !lookup_(cx, filename, &text)) return "";
      Add(filename, std::move(text));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sources_.find(filename);
    if (it == sources_.end()) return "";
    const std::string& s = it->second;
    size_t start = 0;
    for (unsigned line = 1; line < lineno; line++) {
      start = s.find('\n', start);
      if (start == std::string::npos) return "";
      start++;
    }
    size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

 private:
  bool Has(const char* filename) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_.count(filename) != 0;
  }

  std::mutex mutex_;
  // Guarded by mutex_. Entries are replaced but not erased, so each text stays in memory until
  // exit.
  std::unordered_map<std::string, std::string> sources_;
  ScriptSourceLookup lookup_ = nullptr;
};

SourceRegistry& Sources() {
  static SourceRegistry* registry = new SourceRegistry();  // lives until exit
  return *registry;
}

// Judges by the engine's built-in class, not the prototype chain: Object.create(Error.prototype)
// is not an error here. A failed query counts as no, and its exception is dropped.
bool IsNativeError(JSContext* cx, JS::HandleObject obj) {
  js::ESClass cls;
  if (!JS::GetBuiltinClass(cx, obj, &cls)) {
    JS_ClearPendingException(cx);
    return false;
  }
  return cls == js::ESClass::Error;
}

}  // namespace

// Real errors get the excerpt in their stack and print nothing here; other thrown values get it
// printed on stderr. Failures inside are swallowed, so the caller finds no new exception pending
// from them.
void AppendExceptionLine(JSContext* cx, JS::HandleValue error, JS::HandleObject stack) {
  Environment* env = Environment::GetCurrent(cx);
  JS::RootedObject err(cx, error.isObject() ? &error.toObject() : nullptr);
  if (err && env) {
    JS::RootedId marker(cx, JS::PropertyKey::Symbol(env->processed_symbol()));
    bool processed = false;
    if (!JS_HasOwnPropertyById(cx, err, marker, &processed)) {
      JS_ClearPendingException(cx);
      return;
    }
    if (processed) return;
    // Marked before the report is built, so an error without a location is not examined again
    // either. Attributes 0 make the marker hidden and permanent. Defining it fails on a frozen
    // object, and work goes on without the mark.
    if (!JS_DefinePropertyById(cx, err, marker, JS::TrueHandleValue, 0)) JS_ClearPendingException(cx);
  }

  JS::ExceptionStack es(cx, error, stack);
  JS::ErrorReportBuilder builder(cx);
  // NoSideEffects keeps the builder from running script, such as a toString of the thrown value.
  if (!builder.init(cx, es, JS::ErrorReportBuilder::NoSideEffects)) {
    JS_ClearPendingException(cx);
    return;
  }
  JSErrorReport* report = builder.report();
  // Errors made natively with no script frame have no location to show.
  if (!report || !report->filename || !*report->filename || report->lineno == 0) return;

  std::string line;
  unsigned start;
  if (report->linebuf()) {  // syntax errors carry their line and a 0-based column
    JS::RootedString text(cx, JS_NewUCStringCopyN(cx, report->linebuf(), report->linebufLength()));
    Utf8Value utf8(cx, text);
    line = utf8.get();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    start = report->column;
  } else {
    line = Sources().Line(cx, report->filename, report->lineno);
    // This branch counts columns from 1: column 5 gives start 4, and 0 stays 0.
    start = report->column > 0 ? report->column - 1 : 0;
  }
  unsigned end = start + 1;

  static const size_t kMax = 1024;
  char buf[kMax];
  int n = snprintf(buf, kMax, "%s:%u\n%s\n", report->filename, report->lineno, line.c_str());
  // snprintf returns the length it wanted, not what fitted. A text of 1500 bytes gives off 1022,
  // which stops both loops and leaves the last two bytes for the newline and the terminator.
  size_t off = n < 0 ? 0 : std::min<size_t>(n, kMax - 2);
  // Tabs are repeated as tabs so that the caret lines up with the source above it. With start 2,
  // two blanks come before the caret.
  for (unsigned i = 0; i < start && i < line.size() && off < kMax - 2; i++)
    buf[off++] = line[i] == '\t' ? '\t' : ' ';
  for (unsigned i = start; i < end && i < line.size() && off < kMax - 2; i++) buf[off++] = '^';
  buf[off++] = '\n';
  buf[off] = '\0';

  if (err && IsNativeError(cx, err)) {
    JS::RootedValue message(cx), stackv(cx);
    if (JS_GetProperty(cx, err, "message", &message) && JS_GetProperty(cx, err, "stack", &stackv)) {
      // The message stays as it was: handlers and callers compare it.
      Utf8Value s(cx, stackv);
      if (!message.isUndefined() && s.ok())
        SetStringProperty(cx, err, "stack", (std::string(buf) + s.get()).c_str());
    }
    // Drops whatever the property reads or the write left behind; the error then just keeps its
    // old stack.
    JS_ClearPendingException(cx);
    return;
  }
  // Limits such excerpts to one per environment; without an environment each one is printed.
  if (env && env->printed_error()) return;
  if (env) env->set_printed_error(true);
  // Undoes a raw terminal mode first, since newlines may not return to the first column in it.
  uv_tty_reset_mode();
  fprintf(stderr, "\n%s", buf);
}

bool ThrowError(JSContext* cx, const char* message) { return Throw(cx, kPlainError, message); }
bool ThrowTypeError(JSContext* cx, const char* message) { return Throw(cx, kTypeError, message); }
bool ThrowRangeError(JSContext* cx, const char* message) { return Throw(cx, kRangeError, message); }

// Expects positive numbers; 0 and negative libuv codes match nothing.
const char* ErrnoName(int errorno) {
  for (const ErrnoEntry& e : kErrnoNames)
    if (e.number == errorno) return e.name;
  return "";
}

// Takes a positive C errno. An empty message counts as none and falls back to the system's text.
JSObject* ErrnoException(JSContext* cx, int errorno, const char* syscall, const char* message,
                         const char* path) {
  const char* msg = message && *message ? message : strerror(errorno);
  return MakeErrnoStyleError(cx, errorno, ErrnoName(errorno), syscall, msg, path);
}

// Takes a negative libuv code, for which libuv supplies both the name and the default text.
JSObject* UVException(JSContext* cx, int errorno, const char* syscall, const char* message,
                      const char* path) {
  const char* msg = message && *message ? message : uv_strerror(errorno);
  return MakeErrnoStyleError(cx, errorno, uv_err_name(errorno), syscall, msg, path);
}

// A null object means that building it failed and that exception is already pending, so it is left
// in place.
static bool ThrowObject(JSContext* cx, JSObject* err) {
  if (!err) return false;
  JS::RootedValue v(cx, JS::ObjectValue(*err));
  JS_SetPendingException(cx, v);
  return false;
}

bool ThrowErrnoException(JSContext* cx, int errorno, const char* syscall, const char* message,
                         const char* path) {
  return ThrowObject(cx, ErrnoException(cx, errorno, syscall, message, path));
}

bool ThrowUVException(JSContext* cx, int errorno, const char* syscall, const char* message,
                      const char* path) {
  return ThrowObject(cx, UVException(cx, errorno, syscall, message, path));
}

void FatalError(const char* location, const char* message) {
  if (location)
    fprintf(stderr, "FATAL ERROR: %s %s\n", location, message);
  else
    fprintf(stderr, "FATAL ERROR: %s\n", message);
  fflush(stderr);
  Abort();
}

// The excerpt must be added before the stack is read, or it would be missing from the output.
// Without a usable stack this falls back to "name: message", then to the value as text: for a
// thrown 42, the last line is "42".
void ReportException(JSContext* cx, JS::HandleValue error, JS::HandleObject stack) {
  AppendExceptionLine(cx, error, stack);
  JS::RootedValue trace(cx);
  if (error.isObject()) {
    JS::RootedObject err(cx, &error.toObject());
    if (!JS_GetProperty(cx, err, "stack", &trace)) JS_ClearPendingException(cx);
  }
  Utf8Value trace_text(cx, trace);
  JS_ClearPendingException(cx);
  if (!trace.isUndefined() && trace_text.length() > 0) {
    fprintf(stderr, "%s\n", trace_text.get());
  } else {
    JS::RootedValue message(cx), name(cx);
    if (error.isObject()) {
      JS::RootedObject err(cx, &error.toObject());
      if (!JS_GetProperty(cx, err, "message", &message) || !JS_GetProperty(cx, err, "name", &name))
        JS_ClearPendingException(cx);
    }
    if (!message.isUndefined() && !name.isUndefined()) {
      Utf8Value n(cx, name), m(cx, message);
      fprintf(stderr, "%s: %s\n", n.get(), m.get());
    } else {
      Utf8Value text(cx, error);
      fprintf(stderr, "%s\n", text.get());
    }
    JS_ClearPendingException(cx);
  }
  fflush(stderr);
}

void ReportPendingException(JSContext* cx) {
  JS::ExceptionStack es(cx);
  // Taken off the context first, because the reporting code makes engine calls that expect no
  // pending exception.
  if (!JS::StealPendingExceptionStack(cx, &es)) return;
  ReportException(cx, es.exception(), es.stack());
}

// Returns only if the handler gave a truthy result, and the program then carries on. The code
// after each Exit relies on it not returning.
void FatalException(JSContext* cx, JS::HandleValue error, JS::HandleObject stack) {
  Environment* env = Environment::GetCurrent(cx);
  CHECK(env != nullptr);
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValue fn(cx);
  if (!JS_GetPropertyById(cx, process, env->fatal_exception_string(), &fn) || !IsFunction(fn)) {
    JS_ClearPendingException(cx);
    ReportException(cx, error, stack);
    Exit(6);
  }
  JS::RootedValue caught(cx);
  JS::RootedValueArray<1> args(cx);
  args[0].set(error);
  // If the handler itself throws, its own exception is reported, not the original one.
  if (!JS_CallFunctionValue(cx, process, fn, args, &caught)) {
    JS::ExceptionStack es(cx);
    if (JS::StealPendingExceptionStack(cx, &es)) ReportException(cx, es.exception(), es.stack());
    Exit(7);
  }
  // A handler that returns nothing counts as not having handled the error.
  if (!JS::ToBoolean(caught)) {
    ReportException(cx, error, stack);
    Exit(1);
  }
}

bool TriggerUncaughtException(JSContext* cx) {
  JS::ExceptionStack es(cx);
  if (!JS_IsExceptionPending(cx) || !JS::StealPendingExceptionStack(cx, &es)) return false;
  FatalException(cx, es.exception(), es.stack());
  // Reached only when the handler accepted the exception; otherwise FatalException has exited.
  return true;
}

void RegisterScriptSource(const std::string& filename, std::string source) {
  Sources().Add(filename, std::move(source));
}

void SetScriptSourceLookup(ScriptSourceLookup lookup) { Sources().SetLookup(lookup); }

}  // namespace kesh
