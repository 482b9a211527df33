// An addon whose record is wrong in the way its build says: ADDON_VERSION and ADDON_FLAGS.
#include <kesh_module.h>

namespace {

bool Init(JSContext*, JS::HandleObject, JS::HandleValue, JS::HandleObject, void*) { return true; }

kesh_module record = {ADDON_VERSION, ADDON_FLAGS, nullptr, __FILE__, nullptr, Init, "record",
                      nullptr, nullptr};

__attribute__((constructor)) void Register() { kesh_module_register(&record); }

}  // namespace
