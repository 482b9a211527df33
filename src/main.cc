/*
 * Passes the command line to kesh::Start and returns its result as the exit status.
 */
#include "kesh.h"

int main(int argc, char** argv) { return kesh::Start(argc, argv); }
