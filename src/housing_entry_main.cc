// The housing as a shared object, entered from the launcher of a self-contained executable:
// user arguments go to the application, runtime options only after "--runtime".
#include "kesh.h"
#include "core/options.h"

extern "C" __attribute__((visibility("default"))) int kesh_entry(int argc, char** argv) {
  return kesh::Reorder(argc, argv, kesh::Start);
}
