// The os binding: facts about the host from libuv and the C library.
#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <uv.h>

#include <js/Array.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/binding.h"
#include "core/errors.h"
#include "core/util.h"

namespace kesh {
namespace os {

namespace {

// Large enough for the text of any IPv4 or IPv6 address.
constexpr size_t kAddressTextSize = 46;

// A list that libuv allocated, released with its own free function.
template <typename T, void (*Free)(T*, int)>
class UvList {
 public:
  UvList() = default;
  // A copy would release the same array twice.
  UvList(const UvList&) = delete;
  UvList& operator=(const UvList&) = delete;
  ~UvList() {
    // Null means no list was handed over, so there is nothing to free.
    if (items_) Free(items_, count_);
  }

  // libuv writes the array and its length through these two pointers, so each object takes one
  // call; a second would drop the first array unfreed.
  T** items() { return &items_; }
  int* count() { return &count_; }
  const T& operator[](int i) const { return items_[i]; }
  int size() const { return count_; }

 private:
  T* items_ = nullptr;
  int count_ = 0;
};

// Shared tail of the string getters. Returning false leaves the pending exception to the engine;
// text must end in a NUL, as strlen measures it.
bool ReturnString(JSContext* cx, JS::CallArgs& args, const char* text) {
  JSString* s = NewStringFromUtf8(cx, text, strlen(text));
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// getEndianness() -> 'LE' or 'BE'
bool GetEndianness(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // x86 is little-endian, so nothing is probed at run time.
  return ReturnString(cx, args, "LE");
}

// getHostname() -> the host name
bool GetHostname(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Linux host names have at most 64 bytes, plus the NUL.
  char buf[65];
  if (gethostname(buf, sizeof buf) != 0) return ThrowErrnoException(cx, errno, "gethostname");
  // POSIX does not promise a terminator when the name is cut short.
  buf[sizeof buf - 1] = '\0';
  return ReturnString(cx, args, buf);
}

// getOSType() -> the system name ('Linux')
bool GetOSType(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  struct utsname info;
  if (uname(&info) < 0) return ThrowErrnoException(cx, errno, "uname");
  return ReturnString(cx, args, info.sysname);
}

// getOSRelease() -> the kernel release
bool GetOSRelease(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  struct utsname info;
  if (uname(&info) < 0) return ThrowErrnoException(cx, errno, "uname");
  return ReturnString(cx, args, info.release);
}

// getLoadAvg() -> [the 1, 5 and 15 minute load averages]
bool GetLoadAvg(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  double loads[3];
  uv_loadavg(loads);
  JS::RootedValueArray<3> values(cx);
  for (size_t i = 0; i < 3; i++) values[i].setNumber(loads[i]);
  JSObject* array = JS::NewArrayObject(cx, values);
  if (!array) return false;
  args.rval().setObject(*array);
  return true;
}

// getUptime() -> seconds since the system started
bool GetUptime(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  double uptime;
  // A failed read gives script undefined, not an exception; the caller must test for it.
  if (uv_uptime(&uptime) != 0) {
    args.rval().setUndefined();
    return true;
  }
  args.rval().setNumber(uptime);
  return true;
}

// getTotalMem() -> bytes of memory
bool GetTotalMem(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // JavaScript numbers are doubles, exact up to 2^53 bytes, far above the 32-bit range.
  args.rval().setNumber(static_cast<double>(uv_get_total_memory()));
  return true;
}

// getFreeMem() -> bytes of free memory
bool GetFreeMem(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNumber(static_cast<double>(uv_get_free_memory()));
  return true;
}

// One entry of getCPUs: a `cpu` object with the `times` object nested in it. Returns null with an
// exception pending on failure; the result is unrooted, so the caller must root it at once.
JSObject* NewCPUObject(JSContext* cx, const uv_cpu_info_t& info) {
  JS::RootedObject cpu(cx, JS_NewPlainObject(cx));
  // `times` is made only when `cpu` was, so the one test below covers both allocations.
  JS::RootedObject times(cx, cpu ? JS_NewPlainObject(cx) : nullptr);
  if (!times) return nullptr;
  JS::RootedValue times_value(cx, JS::ObjectValue(*times));
  bool ok = SetStringProperty(cx, cpu, "model", info.model) &&
            SetNumberProperty(cx, cpu, "speed", info.speed) &&
            SetNumberProperty(cx, times, "user", static_cast<double>(info.cpu_times.user)) &&
            SetNumberProperty(cx, times, "nice", static_cast<double>(info.cpu_times.nice)) &&
            SetNumberProperty(cx, times, "sys", static_cast<double>(info.cpu_times.sys)) &&
            SetNumberProperty(cx, times, "idle", static_cast<double>(info.cpu_times.idle)) &&
            SetNumberProperty(cx, times, "irq", static_cast<double>(info.cpu_times.irq)) &&
            SetProperty(cx, cpu, "times", times_value);
  return ok ? cpu.get() : nullptr;
}

// getCPUs() -> [{model, speed, times: {user, nice, sys, idle, irq}}, ...]
bool GetCPUs(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  UvList<uv_cpu_info_t, uv_free_cpu_info> cpus;
  // Not being able to read the processors gives undefined; running out of memory below still
  // throws.
  if (uv_cpu_info(cpus.items(), cpus.count()) != 0) {
    args.rval().setUndefined();
    return true;
  }
  JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
  if (!array) return false;
  for (int i = 0; i < cpus.size(); i++) {
    // Rooted on each turn, because JS_SetElement can allocate and so collect garbage. An early
    // return still frees the libuv list through UvList's destructor.
    JS::RootedObject cpu(cx, NewCPUObject(cx, cpus[i]));
    if (!cpu || !JS_SetElement(cx, array, static_cast<uint32_t>(i), cpu)) return false;
  }
  args.rval().setObject(*array);
  return true;
}

// One entry of an interface's list. Families other than IPv4 and IPv6 keep the placeholder texts,
// and `scopeid` appears for IPv6 only.
JSObject* NewAddressObject(JSContext* cx, const uv_interface_address_t& iface) {
  char address[kAddressTextSize] = "<unknown sa family>";
  char netmask[kAddressTextSize] = "<unknown sa family>";
  const char* family = "<unknown>";
  bool ipv6 = false;
  // The family field sits at the same place in the IPv4 and IPv6 members of the union, so it can
  // be read through either.
  if (iface.address.address4.sin_family == AF_INET) {
    uv_ip4_name(&iface.address.address4, address, sizeof address);
    uv_ip4_name(&iface.netmask.netmask4, netmask, sizeof netmask);
    family = "IPv4";
  } else if (iface.address.address4.sin_family == AF_INET6) {
    uv_ip6_name(&iface.address.address6, address, sizeof address);
    uv_ip6_name(&iface.netmask.netmask6, netmask, sizeof netmask);
    family = "IPv6";
    ipv6 = true;
  }

  char mac[18];
  // Read as unsigned bytes: a signed char holding 0xff would widen to ffffffff in %02x and spoil
  // the text, which fills the 18 bytes exactly: 12 digits, 5 colons and the NUL.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(iface.phys_addr);
  snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3], p[4],
           p[5]);

  JS::RootedObject o(cx, JS_NewPlainObject(cx));
  if (!o) return nullptr;
  JS::RootedValue internal(cx, JS::BooleanValue(iface.is_internal != 0));
  bool ok = SetStringProperty(cx, o, "address", address) &&
            SetStringProperty(cx, o, "netmask", netmask) &&
            SetStringProperty(cx, o, "family", family) &&
            SetStringProperty(cx, o, "mac", mac) &&
            (!ipv6 || SetNumberProperty(cx, o, "scopeid",
                                        static_cast<double>(iface.address.address6.sin6_scope_id))) &&
            SetProperty(cx, o, "internal", internal);
  return ok ? o.get() : nullptr;
}

// The array of addresses under `name` in `result`, made when it is the first.
JSObject* AddressList(JSContext* cx, JS::HandleObject result, const char* name) {
  JS::RootedString s(cx, NewStringFromUtf8(cx, name, strlen(name)));
  JS::RootedId id(cx);
  if (!s || !JS_StringToId(cx, s, &id)) return nullptr;
  bool found = false;
  JS::RootedValue list(cx);
  // Tests own properties only, so an interface called `constructor` does not pick up the one
  // inherited from Object.prototype.
  if (!JS_HasOwnPropertyById(cx, result, id, &found)) return nullptr;
  if (found) {
    if (!JS_GetPropertyById(cx, result, id, &list)) return nullptr;
    // Only this function writes to `result`, so a property found here is an array made below.
    return &list.toObject();
  }
  JSObject* array = JS::NewArrayObject(cx, 0);
  if (!array) return nullptr;
  // Stored in the rooted `list` first, since setting the property can trigger a collection that
  // would free or move what a bare pointer refers to.
  list.setObject(*array);
  if (!JS_SetPropertyById(cx, result, id, list)) return nullptr;
  return &list.toObject();
}

// getInterfaceAddresses() -> {name: [{address, netmask, family, mac, internal}, ...]}
bool GetInterfaceAddresses(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  UvList<uv_interface_address_t, uv_free_interface_addresses> interfaces;
  int err = uv_interface_addresses(interfaces.items(), interfaces.count());
  // Made before the error test because a system without interface support answers with this empty
  // object.
  JS::RootedObject result(cx, JS_NewPlainObject(cx));
  if (!result) return false;
  if (err == UV_ENOSYS) {
    args.rval().setObject(*result);
    return true;
  }
  if (err != 0) return ThrowUVException(cx, err, "uv_interface_addresses");

  for (int i = 0; i < interfaces.size(); i++) {
    // libuv gives one entry per address, not per interface. If eth0 has an IPv4 and an IPv6
    // address, the first turn creates its list and fills index 0, the second finds the list with
    // length 1 and fills index 1.
    JS::RootedObject list(cx, AddressList(cx, result, interfaces[i].name));
    JS::RootedObject address(cx, list ? NewAddressObject(cx, interfaces[i]) : nullptr);
    uint32_t length = 0;
    if (!address || !JS::GetArrayLength(cx, list, &length) ||
        !JS_SetElement(cx, list, length, address))
      return false;
  }
  args.rval().setObject(*result);
  return true;
}

// getHomeDirectory(): HOME, else the home directory of the user's passwd entry.
bool GetHomeDirectory(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  char buf[PATH_MAX];
  // `size` goes in as the room available and comes back as the length; a path that does not fit is
  // an error from libuv, thrown below.
  size_t size = sizeof buf;
  int err = uv_os_homedir(buf, &size);
  if (err != 0) return ThrowUVException(cx, err, "uv_os_homedir");
  return ReturnString(cx, args, buf);
}

// The passwd entry of the effective user, released with libuv's own free function.
class Passwd {
 public:
  Passwd() = default;
  // Copies would free the strings of one entry twice.
  Passwd(const Passwd&) = delete;
  Passwd& operator=(const Passwd&) = delete;
  ~Passwd() {
    if (filled_) uv_os_free_passwd(&entry_);
  }

  int Fill() {
    int err = uv_os_get_passwd(&entry_);
    // Only a successful call leaves memory to release; freeing after a failure would work on an
    // entry libuv did not fill.
    filled_ = err == 0;
    return err;
  }
  const uv_passwd_t& entry() const { return entry_; }

 private:
  uv_passwd_t entry_{};
  bool filled_ = false;
};

// getUserInfo() -> { uid, gid, username, homedir, shell }
bool GetUserInfo(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Keeps the strings that `entry` points to alive until the function returns.
  Passwd pwd;
  int err = pwd.Fill();
  if (err != 0) return ThrowUVException(cx, err, "uv_os_get_passwd");
  const uv_passwd_t& entry = pwd.entry();
  JS::RootedObject info(cx, JS_NewPlainObject(cx));
  if (!info) return false;
  // An account without a shell reports null, so the property exists either way.
  JS::RootedValue no_shell(cx, JS::NullValue());
  bool ok = SetNumberProperty(cx, info, "uid", static_cast<double>(entry.uid)) &&
            SetNumberProperty(cx, info, "gid", static_cast<double>(entry.gid)) &&
            SetStringProperty(cx, info, "username", entry.username) &&
            SetStringProperty(cx, info, "homedir", entry.homedir) &&
            (entry.shell ? SetStringProperty(cx, info, "shell", entry.shell)
                         : SetProperty(cx, info, "shell", no_shell));
  if (!ok) return false;
  args.rval().setObject(*info);
  return true;
}

// Fills the binding's object with the native functions; the first SetMethod that fails ends the
// chain and makes the whole call fail.
bool Initialize(JSContext* cx, JS::HandleObject target, JS::HandleValue, JS::HandleObject, void*) {
  return SetMethod(cx, target, "getEndianness", GetEndianness) &&
         SetMethod(cx, target, "getHostname", GetHostname) &&
         SetMethod(cx, target, "getLoadAvg", GetLoadAvg) &&
         SetMethod(cx, target, "getUptime", GetUptime) &&
         SetMethod(cx, target, "getTotalMem", GetTotalMem) &&
         SetMethod(cx, target, "getFreeMem", GetFreeMem) &&
         SetMethod(cx, target, "getCPUs", GetCPUs) &&
         SetMethod(cx, target, "getInterfaceAddresses", GetInterfaceAddresses) &&
         SetMethod(cx, target, "getOSType", GetOSType) &&
         SetMethod(cx, target, "getOSRelease", GetOSRelease) &&
         SetMethod(cx, target, "getHomeDirectory", GetHomeDirectory) &&
         SetMethod(cx, target, "getUserInfo", GetUserInfo);
}

// Ties the name `os` to Initialize. Being at namespace scope, it is constructed without any call
// from this code.
BuiltinBinding binding("os", Initialize);

}  // namespace

}  // namespace os
}  // namespace kesh
