// The native part of `process`: its properties and the methods that need no later subsystem.
#include "os/process_object.h"

#include <http_parser.h>
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/Exception.h>
#include <js/experimental/TypedData.h>
#include <openssl/opensslv.h>
#include <uv.h>
#include <zlib.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/async_wrap.h"
#include "core/binding.h"
#include "core/engine.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/handle_wrap.h"
#include "core/microtask_queue.h"
#include "os/process_env.h"
#include "core/req_wrap.h"
#include "core/runtime.h"
#include "core/util.h"
#include "debug/debug_start.h"

namespace kesh {

namespace {

const JSClass kProcessClass = {"process", 0};

// Converts strings to a JavaScript array. `out` is written only once every element is in place, so
// a failure leaves it as it was and an exception pending.
bool NewStringArray(JSContext* cx, const std::vector<std::string>& items,
                    JS::MutableHandleValue out) {
  JS::RootedObject array(cx, JS::NewArrayObject(cx, items.size()));
  if (!array) return false;
  for (size_t i = 0; i < items.size(); i++) {
    JS::RootedString s(cx, NewStringFromUtf8(cx, items[i]));
    if (!s) return false;
    JS::RootedValue v(cx, JS::StringValue(s));
    if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), v)) return false;
  }
  out.setObject(*array);
  return true;
}

bool DefineReadOnlyString(JSContext* cx, JS::HandleObject target, const char* name,
                          const std::string& value) {
  JS::RootedString s(cx, NewStringFromUtf8(cx, value));
  if (!s) return false;
  JS::RootedValue v(cx, JS::StringValue(s));
  return DefineReadOnly(cx, target, name, v);
}

std::string EngineVersion() {
  std::string v = JS_GetImplementationVersion();  // "JavaScript-C102.15.1"
  // `JavaScript-C` is 12 characters long, so the search stops at index 12 and the result is
  // `102.15.1`. A text without digits is returned whole.
  size_t digit = v.find_first_of("0123456789");
  return digit == std::string::npos ? v : v.substr(digit);
}

std::string OpensslVersion() {
  std::string banner = OPENSSL_VERSION_TEXT;  // "OpenSSL 3.0.19 27 Jan 2026"
  size_t digit = banner.find_first_of("0123456789");
  if (digit == std::string::npos) return banner;
  // Searching from `digit` skips the space before the number. In the sample the number starts at 8
  // and the next space is at 14, so six characters are taken: `3.0.19`.
  size_t space = banner.find(' ', digit);
  return banner.substr(digit, space == std::string::npos ? std::string::npos : space - digit);
}

bool DefineVersions(JSContext* cx, JS::HandleObject process) {
  JS::RootedObject versions(cx, JS_NewPlainObject(cx));
  if (!versions) return false;
  // `kVersion + 1` leaves out the first character, which process.version keeps. The `v8` key
  // carries the version of the engine in use. The zlib, OpenSSL and http_parser values come from
  // the headers at compile time, while uv_version_string asks the linked library.
  const std::string entries[][2] = {
      {"http_parser", std::to_string(HTTP_PARSER_VERSION_MAJOR) + "." +
                          std::to_string(HTTP_PARSER_VERSION_MINOR)},
      {"kesh", std::string(kVersion + 1)},
      {"v8", EngineVersion()},
      {"uv", uv_version_string()},
      {"zlib", ZLIB_VERSION},
      {"modules", std::to_string(KESH_MODULE_VERSION)},
      {"openssl", OpensslVersion()},
  };
  for (const auto& e : entries)
    if (!DefineReadOnlyString(cx, versions, e[0].c_str(), e[1])) return false;
  JS::RootedValue v(cx, JS::ObjectValue(*versions));
  return DefineReadOnly(cx, process, "versions", v);
}

bool DefineFeatures(JSContext* cx, JS::HandleObject process) {
  JS::RootedObject features(cx, JS_NewPlainObject(cx));
  if (!features) return false;
  // `tls` is the one entry decided at run time: it is true only when a builtin module named
  // `crypto` is present.
  const bool tls = GetBuiltinModule("crypto") != nullptr;
  const std::pair<const char*, bool> entries[] = {
      {"debug", false}, {"uv", true},       {"ipv6", true}, {"tls_npn", true},
      {"tls_sni", true}, {"tls_ocsp", true}, {"tls", tls}};
  for (const auto& e : entries) {
    JS::RootedValue v(cx, JS::BooleanValue(e.second));
    if (!DefineReadOnly(cx, features, e.first, v)) return false;
  }
  JS::RootedValue v(cx, JS::ObjectValue(*features));
  return DefineReadOnly(cx, process, "features", v);
}

// The `title` accessor: the process title.
bool GetTitle(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  char buffer[512];
  // A title that cannot be read, or does not fit in 512 bytes, comes out as an empty string and
  // not as an exception.
  if (uv_get_process_title(buffer, sizeof buffer) != 0) buffer[0] = '\0';
  JSString* s = NewStringFromUtf8(cx, buffer, strlen(buffer));
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

bool SetTitle(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Utf8Value title(cx, args.get(0));
  if (!title.ok()) return false;
  uv_set_process_title(*title);
  args.rval().setUndefined();
  return true;
}

// debugPort
bool GetDebugPort(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The setter below writes the same field, so script reads back what it assigned, after its
  // conversion to a 32-bit integer.
  args.rval().setInt32(runtime().options.debug_port);
  return true;
}

bool SetDebugPort(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t port = 0;
  // ToInt32 can run script through valueOf and throw, so it comes before the option is touched.
  if (!JS::ToInt32(cx, args.get(0), &port)) return false;
  runtime().options.debug_port = port;
  args.rval().setUndefined();
  return true;
}

// _needImmediateCallback
void CheckImmediate(uv_check_t* handle) {
  // libuv calls this from the event loop, outside any script, so `handle->data` must already point
  // to the Environment.
  Environment* env = static_cast<Environment*>(handle->data);
  JSContext* cx = env->cx();
  // The engine needs a current realm before objects are used or functions called.
  JSAutoRealm ar(cx, env->global());
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValue rval(cx);
  // The callback is named by a property of `process`; its return value lands in `rval` and is
  // dropped.
  MakeCallback(env, process, env->immediate_callback_string(), JS::HandleValueArray::empty(), &rval);
}

bool GetNeedImmediate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  // No separate flag is kept: the running check handle is the state, so getter and setter cannot
  // disagree.
  args.rval().setBoolean(uv_is_active(reinterpret_cast<uv_handle_t*>(env->immediate_check_handle())));
  return true;
}

bool SetNeedImmediate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  uv_check_t* check = env->immediate_check_handle();
  bool active = uv_is_active(reinterpret_cast<uv_handle_t*>(check));
  bool wanted = JS::ToBoolean(args.get(0));
  if (active != wanted) {
    if (wanted) {
      // Check handles run right after the loop has polled, so CheckImmediate is called once per
      // turn until the property is set to false. The idle handle must start and stop together with
      // it: left running alone, it would make the loop spin.
      uv_check_start(check, CheckImmediate);
      // Keeps the loop from blocking in poll while immediates are pending.
      uv_idle_start(env->immediate_idle_handle(), [](uv_idle_t*) {});
    } else {
      uv_check_stop(check);
      uv_idle_stop(env->immediate_idle_handle());
    }
  }
  args.rval().setUndefined();
  return true;
}

// Defines an enumerable getter and setter pair. Both function objects are rooted, since creating
// the second can collect the first. The counts 0 and 1 are the `length` script sees on them.
bool Accessor(JSContext* cx, JS::HandleObject target, const char* name, JSNative getter,
              JSNative setter) {
  JS::RootedObject get(cx, JS_GetFunctionObject(JS_NewFunction(cx, getter, 0, 0, name)));
  JS::RootedObject set(cx, JS_GetFunctionObject(JS_NewFunction(cx, setter, 1, 0, name)));
  if (!get || !set) return false;
  return JS_DefineProperty(cx, target, name, get, set, JSPROP_ENUMERATE);
}

bool ExecPath(JSContext* cx, const std::vector<std::string>& argv, JS::MutableHandleValue out) {
  char buffer[8192];
  size_t size = sizeof buffer;
  // On success `size` holds the path's length, so no terminator is needed. Otherwise argv[0]
  // stands in, which requires a non-empty `argv`.
  std::string path = uv_exepath(buffer, &size) == 0 ? std::string(buffer, size) : argv[0];
  JSString* s = NewStringFromUtf8(cx, path);
  if (!s) return false;
  out.setString(s);
  return true;
}

// reallyExit(code): ends the process at once, without the exit event
// --- methods --------------------------------------------------------------------------
bool ReallyExit(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t code = 0;
  // A missing argument is undefined, which ToInt32 turns into 0, the code for success.
  if (!JS::ToInt32(cx, args.get(0), &code)) return false;
  // Exit must not return, as no result is produced after it.
  Exit(code);
}

// abort()
bool ProcessAbort(JSContext*, unsigned, JS::Value*) { Abort(); }

// chdir(directory)
bool Chdir(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Nothing is converted: anything but one string is refused, so chdir(1) does not try a folder
  // named `1`.
  if (args.length() != 1 || !args[0].isString()) return ThrowError(cx, "Bad argument.");
  Utf8Value path(cx, args[0]);
  if (!path.ok()) return false;
  int err = uv_chdir(*path);
  if (err) return ThrowUVException(cx, err, "uv_chdir");
  args.rval().setUndefined();
  return true;
}

// cwd() -> the working folder
bool Cwd(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  char buffer[4096];
  // libuv reads the room available from `size` and puts the length of the path there; a longer
  // path becomes an exception.
  size_t size = sizeof buffer;
  int err = uv_cwd(buffer, &size);
  if (err) return ThrowUVException(cx, err, "uv_cwd");
  JSString* s = NewStringFromUtf8(cx, buffer, size);
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// umask([mask]) -> the previous mask; mask a number or an octal string
bool Umask(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  mode_t old;
  if (args.length() < 1 || args[0].isUndefined()) {
    // The system call can report the mask only by replacing it, so it is set to 0 and put back at
    // once.
    old = umask(0);
    umask(old);
  } else if (args[0].isInt32() || (args[0].isNumber() && args[0].toNumber() == static_cast<int32_t>(args[0].toNumber()))) {
    // Doubles with a whole value count as numbers too. 1.5 fails the test above, is no string
    // either, and ends in the TypeError below.
    int32_t mask = 0;
    if (!JS::ToInt32(cx, args[0], &mask)) return false;
    old = umask(static_cast<mode_t>(mask));
  } else if (args[0].isString()) {
    Utf8Value text(cx, args[0]);
    if (!text.ok()) return false;
    mode_t mask = 0;
    for (size_t i = 0; i < text.length(); i++) {
      char c = (*text)[i];
      if (c < '0' || c > '7') return ThrowTypeError(cx, "invalid octal string");
      // Each digit shifts the earlier ones up by three bits: `022` goes 0, 2, 18. A digit outside
      // 0 to 7 throws before umask is called, so the mask is unchanged.
      mask = mask * 8 + (c - '0');
    }
    old = umask(mask);
  } else {
    return ThrowTypeError(cx, "argument must be an integer or octal string.");
  }
  args.rval().setNumber(static_cast<double>(old));
  return true;
}

// getuid() -> the real user id
bool GetUid(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setNumber(static_cast<double>(getuid()));
  return true;
}

// getgid() -> the real group id
bool GetGid(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setNumber(static_cast<double>(getgid()));
  return true;
}

// A user or group id from a number or a name; false with `*found` false for unknown names.
bool IdFromValue(JSContext* cx, JS::HandleValue v, bool group, uint32_t* id, bool* found) {
  *found = true;
  // A number is taken as the id itself without asking the system, so an id with no account is
  // accepted here.
  if (v.isNumber()) {
    uint32_t n = 0;
    if (!JS::ToUint32(cx, v, &n)) return false;
    *id = n;
    return true;
  }
  Utf8Value name(cx, v);
  if (!name.ok()) return false;
  // getgrnam_r and getpwnam_r put the strings of the entry in this buffer. Only the id is copied
  // out, so the buffer may end with the call.
  char buffer[8192];
  if (group) {
    // `struct` is required here: the bool parameter `group` hides the type of that name.
    struct group entry, *result = nullptr;
    // These calls return 0 with a null result for a name that does not exist, hence both tests.
    if (getgrnam_r(*name, &entry, buffer, sizeof buffer, &result) == 0 && result) {
      *id = result->gr_gid;
      return true;
    }
  } else {
    struct passwd entry, *result = nullptr;
    if (getpwnam_r(*name, &entry, buffer, sizeof buffer, &result) == 0 && result) {
      *id = result->pw_uid;
      return true;
    }
  }
  *found = false;
  // An unknown name is no engine error: the function returns true and the caller throws its own
  // message. False is kept for a failed conversion with an exception pending.
  return true;
}

// setuid(id) and setgid(id): a number, or a user or group name
template <bool kGroup>
bool SetId(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // kGroup picks names, messages and system call at compile time, so setuid and setgid share one
  // body.
  const char* syscall = kGroup ? "setgid" : "setuid";
  if (!args.get(0).isNumber() && !args.get(0).isString())
    return ThrowTypeError(cx, kGroup ? "setgid argument must be a number or a string"
                                     : "setuid argument must be a number or a string");
  uint32_t id = 0;
  bool found = false;
  if (!IdFromValue(cx, args[0], kGroup, &id, &found)) return false;
  if (!found)
    return ThrowError(cx, kGroup ? "setgid group id does not exist" : "setuid user id does not exist");
  // A process giving up root has to call setgid before setuid: once the user id is dropped, it
  // lacks the right to switch to another group.
  int rc = kGroup ? setgid(static_cast<gid_t>(id)) : setuid(static_cast<uid_t>(id));
  if (rc) return ThrowErrnoException(cx, errno, syscall);
  args.rval().setUndefined();
  return true;
}

// getgroups() -> the supplementary group ids
bool GetGroups(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int count = getgroups(0, nullptr);
  if (count < 0) return ThrowErrnoException(cx, errno, "getgroups");
  std::vector<gid_t> groups(count);
  count = getgroups(count, groups.data());
  if (count < 0) return ThrowErrnoException(cx, errno, "getgroups");
  // The set may have shrunk between the two calls, the first of which only asked for the count;
  // the vector is cut to what was really written.
  groups.resize(count);
  // POSIX leaves open whether getgroups includes the effective group, so it is added when absent:
  // with groups 4 and 27 and effective group 1000, script gets [4, 27, 1000].
  gid_t egid = getegid();
  bool seen = false;
  for (gid_t g : groups) seen = seen || g == egid;
  if (!seen) groups.push_back(egid);
  JS::RootedObject array(cx, JS::NewArrayObject(cx, groups.size()));
  if (!array) return false;
  for (size_t i = 0; i < groups.size(); i++) {
    JS::RootedValue v(cx, JS::NumberValue(groups[i]));
    if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), v)) return false;
  }
  args.rval().setObject(*array);
  return true;
}

// setgroups(groups): ids or names
bool SetGroups(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Stays false for a value that is no object, so those and non-array objects meet the same
  // TypeError.
  bool is_array = false;
  if (args.get(0).isObject()) {
    JS::RootedObject o(cx, &args[0].toObject());
    if (!JS::IsArrayObject(cx, o, &is_array)) return false;
  }
  if (!is_array) return ThrowTypeError(cx, "argument 1 must be an array");
  JS::RootedObject array(cx, &args[0].toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) return false;
  // Every id is resolved before setgroups is called, so one unknown name or failing element leaves
  // the process's groups untouched.
  std::vector<gid_t> groups(length);
  for (uint32_t i = 0; i < length; i++) {
    JS::RootedValue v(cx);
    if (!JS_GetElement(cx, array, i, &v)) return false;
    uint32_t id = 0;
    bool found = false;
    if (!IdFromValue(cx, v, true, &id, &found)) return false;
    if (!found) return ThrowError(cx, "group name not found");
    groups[i] = static_cast<gid_t>(id);
  }
  if (setgroups(groups.size(), groups.data())) return ThrowErrnoException(cx, errno, "setgroups");
  args.rval().setUndefined();
  return true;
}

// initgroups(user, extraGroup): user and group as ids or names
bool InitGroups(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isNumber() && !args.get(0).isString())
    return ThrowTypeError(cx, "argument 1 must be a number or a string");
  if (!args.get(1).isNumber() && !args.get(1).isString())
    return ThrowTypeError(cx, "argument 2 must be a number or a string");
  // initgroups takes a user name, so a numeric id is first looked up to find its name, while a
  // given name is looked up only to learn whether it exists.
  std::string user;
  char buffer[8192];
  if (args[0].isNumber()) {
    uint32_t uid = 0;
    if (!JS::ToUint32(cx, args[0], &uid)) return false;
    struct passwd entry, *result = nullptr;
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &result) == 0 && result) user = result->pw_name;
  } else {
    Utf8Value name(cx, args[0]);
    if (!name.ok()) return false;
    struct passwd entry, *result = nullptr;
    if (getpwnam_r(*name, &entry, buffer, sizeof buffer, &result) == 0 && result) user = *name;
  }
  // Both branches leave `user` empty when no entry was found.
  if (user.empty()) return ThrowError(cx, "initgroups user not found");
  uint32_t gid = 0;
  bool found = false;
  if (!IdFromValue(cx, args[1], true, &gid, &found)) return false;
  if (!found) return ThrowError(cx, "initgroups extra group not found");
  // Sets the supplementary groups to those the system lists for `user`, plus `gid`.
  if (initgroups(user.c_str(), static_cast<gid_t>(gid)))
    return ThrowErrnoException(cx, errno, "initgroups");
  args.rval().setUndefined();
  return true;
}

// _kill(pid, signal) -> 0 or a negative error number
bool Kill(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 2) return ThrowError(cx, "Bad argument.");
  int32_t pid = 0, sig = 0;
  if (!JS::ToInt32(cx, args[0], &pid) || !JS::ToInt32(cx, args[1], &sig)) return false;
  // Failures come back as a number for script to turn into an error. Signal 0 sends nothing and
  // only tests whether the process can be signalled.
  args.rval().setInt32(uv_kill(pid, sig));
  return true;
}

// _debugProcess(pid): asks process pid to start its debugger agent
bool DebugProcess(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 1) return ThrowError(cx, "Invalid number of arguments.");
  int32_t pid = 0;
  if (!JS::ToInt32(cx, args[0], &pid)) return false;
  // A process that does not handle SIGUSR1 is ended by it, as that is the default action.
  if (kill(pid, SIGUSR1) != 0) return ThrowErrnoException(cx, errno, "kill");
  args.rval().setUndefined();
  return true;
}

// For requests the engine has nothing to act on: the idle state of a CPU profiler it does not
// have.
bool NothingToDo(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

// _debugPause()
bool DebugPause(JSContext* cx, unsigned argc, JS::Value* vp) {
  PauseDebug(Environment::GetCurrent(cx));
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

// _debugEnd()
bool DebugEnd(JSContext* cx, unsigned argc, JS::Value* vp) {
  StopDebug(Environment::GetCurrent(cx));
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

// hrtime([previous]) -> [seconds, nanoseconds] of a monotonic clock, since previous when given
bool Hrtime(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Read first, so the time spent on checking the argument is not counted.
  uint64_t t = uv_hrtime();
  if (args.length() > 0) {
    bool is_array = false;
    if (args[0].isObject()) {
      JS::RootedObject o(cx, &args[0].toObject());
      if (!JS::IsArrayObject(cx, o, &is_array)) return false;
    }
    if (!is_array) return ThrowTypeError(cx, "process.hrtime() only accepts an Array tuple.");
    JS::RootedObject prev(cx, &args[0].toObject());
    JS::RootedValue sec(cx), nsec(cx);
    uint32_t s = 0, ns = 0;
    if (!JS_GetElement(cx, prev, 0, &sec) || !JS_GetElement(cx, prev, 1, &nsec) ||
        !JS::ToUint32(cx, sec, &s) || !JS::ToUint32(cx, nsec, &ns))
      return false;
    // The cast matters: five seconds in nanoseconds already exceed 32 bits. If the clock reads
    // 5200000000 and `previous` is [3, 900000000], 3900000000 is taken off and 1300000000 remains,
    // returned as [1, 300000000].
    t -= static_cast<uint64_t>(s) * 1000000000ull + ns;
  }
  JS::RootedObject result(cx, JS::NewArrayObject(cx, 2));
  if (!result) return false;
  JS::RootedValue sec(cx, JS::NumberValue(static_cast<uint32_t>(t / 1000000000ull)));
  JS::RootedValue nsec(cx, JS::NumberValue(static_cast<uint32_t>(t % 1000000000ull)));
  if (!JS_SetElement(cx, result, 0, sec) || !JS_SetElement(cx, result, 1, nsec)) return false;
  args.rval().setObject(*result);
  return true;
}

// uptime() -> seconds since the process started
bool Uptime(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  uv_loop_t* loop = Environment::GetCurrent(cx)->event_loop();
  // uv_now returns a time cached by the loop; without the update, a long-running script would see
  // an old value.
  uv_update_time(loop);
  args.rval().setNumber((static_cast<double>(uv_now(loop)) - runtime().prog_start_time) / 1000);
  return true;
}

// memoryUsage() -> {rss, heapTotal, heapUsed} in bytes
bool MemoryUsage(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  size_t rss = 0;
  int err = uv_resident_set_memory(&rss);
  if (err) return ThrowUVException(cx, err, "uv_resident_set_memory");
  // Multiplied as doubles, since chunk count times chunk size can exceed 32 bits on ia32.
  double total = static_cast<double>(JS_GetGCParameter(cx, JSGC_TOTAL_CHUNKS)) *
                 static_cast<double>(js::gc::ChunkSize);
  double used = static_cast<double>(JS_GetGCParameter(cx, JSGC_BYTES));
  JS::RootedObject result(cx, JS_NewPlainObject(cx));
  if (!result) return false;
  // One rooted value is reused for the three properties, whose names are ids kept by the
  // Environment.
  JS::RootedValue v(cx, JS::NumberValue(static_cast<double>(rss)));
  if (!JS_DefinePropertyById(cx, result, env->rss_string(), v, JSPROP_ENUMERATE)) return false;
  v.setNumber(total);
  if (!JS_DefinePropertyById(cx, result, env->heap_total_string(), v, JSPROP_ENUMERATE)) return false;
  v.setNumber(used);
  if (!JS_DefinePropertyById(cx, result, env->heap_used_string(), v, JSPROP_ENUMERATE)) return false;
  args.rval().setObject(*result);
  return true;
}

// _setupNextTick(tickInfo, tickCallback, holder) -> the [index, length] counters shared with
// native code; holder gets runMicrotasks(), the pending-job counter, takeRejections() and the
// counter of rejection events that wait
bool SetupNextTick(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (!CheckArgs(cx, args, {{ArgType::kObject, "tickInfo must be an object"},
                            {ArgType::kFunction, "tickCallback must be a function"},
                            {ArgType::kObject, "holder must be an object"}}))
    return false;
  // Native code and script work on the same two numbers without a call between them, so the
  // counters must outlive this array.
  JS::RootedObject info(cx, NewSharedUint32Array(cx, env->tick_info()->fields, 2));
  if (!info) return false;
  env->set_tick_callback_function(&args[1].toObject());
  JS::RootedObject holder(cx, &args[2].toObject());
  // The functions defined here capture nothing, as JSNative is a plain function pointer; each
  // finds its Environment again from the context.
  if (!JS_DefineFunction(cx, holder, "runMicrotasks",
                         [](JSContext* cx, unsigned argc, JS::Value* vp) {
                           Environment::GetCurrent(cx)->microtasks()->Drain(cx);
                           JS::CallArgsFromVp(argc, vp).rval().setUndefined();
                           return true;
                         },
                         0, JSPROP_ENUMERATE))
    return false;
  // ObjectOrNullValue turns a failed allocation into null, which the next test catches together
  // with a failed property write.
  JS::RootedValue pending(cx, JS::ObjectOrNullValue(
                                  NewSharedUint32Array(cx, env->microtasks()->pending_field(), 1)));
  if (pending.isNull() || !JS_SetProperty(cx, holder, "pending", pending)) return false;
  if (!JS_DefineFunction(cx, holder, "takeRejections",
                         [](JSContext* cx, unsigned argc, JS::Value* vp) {
                           PromiseRejections* r = Environment::GetCurrent(cx)->microtasks()->rejections();
                           JSObject* events = r->Take(cx);
                           // Take returning null means an exception is pending, which false passes
                           // on.
                           if (!events) return false;
                           JS::CallArgsFromVp(argc, vp).rval().setObject(*events);
                           return true;
                         },
                         0, JSPROP_ENUMERATE))
    return false;
  JS::RootedValue rejections(cx, JS::ObjectOrNullValue(NewSharedUint32Array(
                                     cx, env->microtasks()->rejections()->pending_field(), 1)));
  if (rejections.isNull() || !JS_SetProperty(cx, holder, "rejections", rejections)) return false;
  JS::RootedObject process(cx, env->process_object());
  // Removes itself, so the setup cannot be repeated through `process`.
  if (!JS_DeleteProperty(cx, process, "_setupNextTick")) return false;
  // The shared counters live natively; script indexes this array instead of its own object.
  args.rval().setObject(*info);
  return true;
}

// _setupDomainUse(domains, domainFlag) -> the flag shared with native code
bool SetupDomainUse(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  // A repeated call, possible through a saved reference, changes nothing and returns undefined.
  if (env->using_domains()) {
    args.rval().setUndefined();
    return true;
  }
  if (!CheckArgs(cx, args, {{ArgType::kArray, "domains must be an array"},
                            {ArgType::kObject, "domainFlag must be an object"}}))
    return false;
  env->set_using_domains(true);
  JS::RootedObject process(cx, env->process_object());
  JS::RootedValue tdc(cx);
  if (!JS_GetPropertyById(cx, process, env->tick_domain_callback_string(), &tdc)) return false;
  // The domain-aware callback must have been put on `process` before this call; anything but a
  // function there ends the process.
  if (!IsFunction(tdc)) {
    fprintf(stderr, "process._tickDomainCallback assigned to non-function\n");
    Abort();
  }
  // From here both ways to reach the tick callback, the property on `process` and the
  // Environment's own reference, lead to the domain-aware function.
  if (!JS_SetPropertyById(cx, process, env->tick_callback_string(), tdc)) return false;
  env->set_tick_callback_function(&tdc.toObject());
  env->set_domain_array(&args[0].toObject());
  JS::RootedObject flag(cx, NewSharedUint32Array(cx, env->domain_flag(), 1));
  if (!flag) return false;
  if (!JS_DeleteProperty(cx, process, "_setupDomainUse")) return false;
  args.rval().setObject(*flag);
  return true;
}

// _callGuarded(fn, receiver, arg, onThrow): fn.call(receiver, arg). When fn throws,
// onThrow(arg) runs and the exception goes on with the stack of its throw, which a rethrow in
// script would replace by its own: a thrown value that is not an Error is reported where that
// stack starts.
bool CallGuarded(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!IsFunction(args.get(0)) || !IsFunction(args.get(3)))
    return ThrowTypeError(cx, "fn and onThrow must be functions");
  // `arg` is held once in a rooted array and passed to both fn and onThrow.
  JS::RootedValueArray<1> argv(cx);
  argv[0].set(args.get(2));
  if (JS::Call(cx, args.get(1), args[0], argv, args.rval())) return true;
  JS::ExceptionStack thrown(cx);
  // Nothing pending: the run was terminated, and nothing more may run.
  if (!JS_IsExceptionPending(cx) || !JS::StealPendingExceptionStack(cx, &thrown)) return false;
  // Stealing took the exception off the context, which lets onThrow run as if nothing were
  // pending. If onThrow throws, its exception replaces the first one.
  JS::RootedValue ignored(cx);
  if (!JS::Call(cx, JS::UndefinedHandleValue, args[3], argv, &ignored))
    return false;
  // Put back with its saved stack; returning false then makes the engine continue the original
  // throw.
  JS::SetPendingExceptionStack(cx, thrown);
  return false;
}

// Declared early because the method table below needs its address and the definition follows the
// table.
bool Dlopen(JSContext* cx, unsigned argc, JS::Value* vp);

// _rawDebug(text): writes text and a newline to standard error at once, past every stream.
bool RawDebug(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 1 || !args[0].isString()) return ThrowTypeError(cx, "text must be a string");
  Utf8Value text(cx, args[0]);
  if (!text.ok()) return false;
  // The text is an argument and not the format, so a `%` in it prints as it is.
  fprintf(stderr, "%s\n", text.get());
  fflush(stderr);
  args.rval().setUndefined();
  return true;
}

// The numbers are the `length` of each function, not a limit on arguments. `_callGuarded` alone
// has no flag and so stays out of enumeration such as Object.keys(process).
const JSFunctionSpec kProcessMethods[] = {
    JS_FN("_rawDebug", RawDebug, 1, JSPROP_ENUMERATE),
    JS_FN("_startProfilerIdleNotifier", NothingToDo, 0, JSPROP_ENUMERATE),
    JS_FN("_stopProfilerIdleNotifier", NothingToDo, 0, JSPROP_ENUMERATE),
    JS_FN("_getActiveRequests", GetActiveRequests, 0, JSPROP_ENUMERATE),
    JS_FN("_getActiveHandles", GetActiveHandles, 0, JSPROP_ENUMERATE),
    JS_FN("reallyExit", ReallyExit, 1, JSPROP_ENUMERATE),
    JS_FN("abort", ProcessAbort, 0, JSPROP_ENUMERATE),
    JS_FN("chdir", Chdir, 1, JSPROP_ENUMERATE),
    JS_FN("cwd", Cwd, 0, JSPROP_ENUMERATE),
    JS_FN("umask", Umask, 1, JSPROP_ENUMERATE),
    JS_FN("getuid", GetUid, 0, JSPROP_ENUMERATE),
    JS_FN("setuid", SetId<false>, 1, JSPROP_ENUMERATE),
    JS_FN("setgid", SetId<true>, 1, JSPROP_ENUMERATE),
    JS_FN("getgid", GetGid, 0, JSPROP_ENUMERATE),
    JS_FN("getgroups", GetGroups, 0, JSPROP_ENUMERATE),
    JS_FN("setgroups", SetGroups, 1, JSPROP_ENUMERATE),
    JS_FN("initgroups", InitGroups, 2, JSPROP_ENUMERATE),
    JS_FN("_kill", Kill, 2, JSPROP_ENUMERATE),
    JS_FN("_debugProcess", DebugProcess, 1, JSPROP_ENUMERATE),
    JS_FN("_debugPause", DebugPause, 0, JSPROP_ENUMERATE),
    JS_FN("_debugEnd", DebugEnd, 0, JSPROP_ENUMERATE),
    JS_FN("hrtime", Hrtime, 1, JSPROP_ENUMERATE),
    JS_FN("dlopen", Dlopen, 2, JSPROP_ENUMERATE),
    JS_FN("uptime", Uptime, 0, JSPROP_ENUMERATE),
    JS_FN("memoryUsage", MemoryUsage, 0, JSPROP_ENUMERATE),
    JS_FN("binding", Binding, 1, JSPROP_ENUMERATE),
    JS_FN("_linkedBinding", LinkedBinding, 1, JSPROP_ENUMERATE),
    JS_FN("_setupNextTick", SetupNextTick, 3, JSPROP_ENUMERATE),
    JS_FN("_setupDomainUse", SetupDomainUse, 2, JSPROP_ENUMERATE),
    JS_FN("_callGuarded", CallGuarded, 4, 0),
    JS_FS_END};

// dlopen(module, filename): loads a native addon, which fills module.exports
bool Dlopen(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Environment* env = Environment::GetCurrent(cx);
  if (args.length() < 2) return ThrowError(cx, "process.dlopen takes exactly 2 arguments.");
  JS::RootedObject module(cx, JS::ToObject(cx, args[0]));
  if (!module) return false;
  JS::RootedValue exports_value(cx);
  if (!JS_GetPropertyById(cx, module, env->exports_string(), &exports_value)) return false;
  JS::RootedObject exports(cx, JS::ToObject(cx, exports_value));
  if (!exports) return false;
  Utf8Value filename(cx, args[1]);
  if (!filename.ok()) return false;
  // On the heap, because the handle has to outlive this call once the library is open.
  auto lib = std::make_unique<uv_lib_t>();
  if (uv_dlopen(*filename, lib.get()) != 0) {
    // Copied before uv_dlclose, which frees libuv's text.
    std::string message = uv_dlerror(lib.get());
    uv_dlclose(lib.get());  // nothing was opened: frees the message only
    return ThrowError(cx, message.c_str());
  }
  // Once opened, the library stays open for the life of the process, whatever follows.
  uv_lib_t* handle = lib.release();
  // Opening the library runs its static constructors, where an addon registers itself. The record
  // is taken straight afterwards, before another load could leave its own; null means nothing was
  // registered.
  kesh_module* mp = TakePendingModule();
  if (!mp) return ThrowError(cx, "Module did not self-register.");
  // Checked before the addon's entry point runs, since an addon built for another module version
  // may not match the structures used here.
  if (mp->nm_version != KESH_MODULE_VERSION) {
    char buf[128];
    snprintf(buf, sizeof buf, "Module version mismatch. Expected %d, got %d.", KESH_MODULE_VERSION,
             mp->nm_version);
    return ThrowError(cx, buf);
  }
  if (mp->nm_flags & KESH_F_BUILTIN) return ThrowError(cx, "Built-in module self-registered.");
  mp->nm_dso_handle = handle;
  // Reached only after the checks, so a rejected addon is not added to the loaded ones.
  AddLoadedAddon(mp);
  JS::RootedValue module_value(cx, JS::ObjectValue(*module));
  // `exports` was read from the module before loading, so an addon that replaces module.exports
  // does so through `module_value`.
  if (!InitModule(cx, env, mp, exports, module_value, "Module has no declared entry point."))
    return false;
  args.rval().setUndefined();
  return true;
}

}  // namespace

// Builds the object in one pass and returns null with an exception pending as soon as a step
// fails. The raw pointer must be rooted by the caller.
JSObject* CreateProcessObject(Environment* env, const std::vector<std::string>& argv,
                              const std::vector<std::string>& exec_argv) {
  JSContext* cx = env->cx();
  const RuntimeOptions& options = runtime().options;
  JS::RootedObject process(cx, JS_NewObject(cx, &kProcessClass));
  if (!process) return nullptr;
  // Handed to the Environment early, because functions such as SetupNextTick and CheckImmediate
  // find `process` there.
  env->set_process_object(process);

  JS::RootedValue v(cx);
  if (!Accessor(cx, process, "title", GetTitle, SetTitle)) return nullptr;
  if (!DefineReadOnlyString(cx, process, "version", kVersion)) return nullptr;
  v.setObject(*env->module_load_list_array());
  if (!DefineReadOnly(cx, process, "moduleLoadList", v)) return nullptr;
  if (!DefineVersions(cx, process)) return nullptr;
  // The pointer size tells the two builds apart: 8 bytes give `x64`, 4 give `ia32`.
  if (!DefineReadOnlyString(cx, process, "arch", sizeof(void*) == 8 ? "x64" : "ia32") ||
      !DefineReadOnlyString(cx, process, "platform", "linux"))
    return nullptr;
  if (!NewStringArray(cx, argv, &v) || !SetProperty(cx, process, "argv", v)) return nullptr;
  if (!NewStringArray(cx, exec_argv, &v) || !SetProperty(cx, process, "execArgv", v)) return nullptr;
  JS::RootedObject env_object(cx, NewProcessEnvObject(cx));
  if (!env_object) return nullptr;
  v.setObject(*env_object);
  if (!SetProperty(cx, process, "env", v)) return nullptr;
  v.setNumber(static_cast<double>(getpid()));
  if (!DefineReadOnly(cx, process, "pid", v)) return nullptr;
  if (!DefineFeatures(cx, process)) return nullptr;
  if (!Accessor(cx, process, "_needImmediateCallback", GetNeedImmediate, SetNeedImmediate))
    return nullptr;
  // Decided by a flag and not by the text, so an empty script to evaluate still defines `_eval`.
  if (options.has_eval_string && !DefineReadOnlyString(cx, process, "_eval", options.eval_string))
    return nullptr;
  if (!DefineReadOnlyString(cx, process, "_unhandledRejections", options.unhandled_rejections))
    return nullptr;
  const std::pair<const char*, bool> switches[] = {
      {"_print_eval", options.print_eval},
      {"_forceRepl", options.force_repl},
      {"noDeprecation", options.no_deprecation},
      {"throwDeprecation", options.throw_deprecation},
      {"traceDeprecation", options.trace_deprecation}};
  // Switches that are off get no property, so script reads undefined, which is false in a test,
  // and not `false`.
  for (const auto& s : switches)
    if (s.second && !DefineReadOnly(cx, process, s.first, JS::TrueHandleValue)) return nullptr;
  if (!ExecPath(cx, argv, &v) || !SetProperty(cx, process, "execPath", v)) return nullptr;
  if (!Accessor(cx, process, "debugPort", GetDebugPort, SetDebugPort)) return nullptr;
  if (!JS_DefineFunctions(cx, process, kProcessMethods)) return nullptr;
  JS::RootedObject events(cx, JS_NewPlainObject(cx));
  if (!events) return nullptr;
  v.setObject(*events);
  if (!SetProperty(cx, process, "_events", v)) return nullptr;
  return process;
}

}  // namespace kesh
