// The runtime as a shared object, entered from the launcher of a self-contained executable.
#include "kesh.h"

extern "C" __attribute__((visibility("default"))) int kesh_entry(int argc, char** argv) {
  return kesh::Start(argc, argv);
}
