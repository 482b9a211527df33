// The runtime that carries an application: user arguments go to the application in its
// start-up image, runtime options only after "--runtime".
#include "kesh.h"
#include "core/options.h"

int main(int argc, char** argv) { return kesh::Reorder(argc, argv, kesh::Start); }
