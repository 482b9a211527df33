// Error objects made by native code, uncaught-exception handling and fatal errors.
#ifndef KESH_ERRORS_H_
#define KESH_ERRORS_H_

#include <jsapi.h>

#include <string>

namespace kesh {

class Environment;

// Each throws a new error with the given message and returns false, so natives can
// `return ThrowTypeError(cx, "...")`.
bool ThrowError(JSContext* cx, const char* message);
bool ThrowTypeError(JSContext* cx, const char* message);
bool ThrowRangeError(JSContext* cx, const char* message);

// "CODE, message 'path'" errors carrying errno, code, path and syscall. `syscall`, `message`
// and `path` may be null. Null on failure (exception pending).
JSObject* ErrnoException(JSContext* cx, int errorno, const char* syscall = nullptr,
                         const char* message = nullptr, const char* path = nullptr);
JSObject* UVException(JSContext* cx, int errorno, const char* syscall = nullptr,
                      const char* message = nullptr, const char* path = nullptr);
bool ThrowErrnoException(JSContext* cx, int errorno, const char* syscall = nullptr,
                         const char* message = nullptr, const char* path = nullptr);
bool ThrowUVException(JSContext* cx, int errorno, const char* syscall = nullptr,
                      const char* message = nullptr, const char* path = nullptr);

// The errno name used in error codes: "" for numbers without one.
const char* ErrnoName(int errorno);

// Prints "FATAL ERROR: location message" and aborts.
[[noreturn]] void FatalError(const char* location, const char* message);

// An exception nobody caught: hands it to process._fatalException and exits when that does
// not handle it (statuses 1, 6 and 7).
void FatalException(JSContext* cx, JS::HandleValue error, JS::HandleObject stack);

// Takes the pending exception, if any, to FatalException. Returns false when script
// execution was terminated instead (no exception pending).
bool TriggerUncaughtException(JSContext* cx);

// Prefixes the message and stack of an error with "file:line", its source line and a caret
// line; for a thrown value that is not an error, prints them once instead. An error gets the
// prefix only once.
void AppendExceptionLine(JSContext* cx, JS::HandleValue error, JS::HandleObject stack);

// Prints the uncaught-exception report (with the source line and caret) on stderr.
void ReportException(JSContext* cx, JS::HandleValue error, JS::HandleObject stack);

// Takes the pending exception, prints it and leaves nothing pending.
void ReportPendingException(JSContext* cx);

// Remembers the text of a compiled script so that reports can quote its lines.
void RegisterScriptSource(const std::string& filename, std::string source);

// Finds the text of a script that was not registered, for scripts whose text is kept
// elsewhere; false when it has none. Set once, before scripts run.
using ScriptSourceLookup = bool (*)(JSContext* cx, const char* filename, std::string* out);
void SetScriptSourceLookup(ScriptSourceLookup lookup);

}  // namespace kesh

#endif  // KESH_ERRORS_H_
