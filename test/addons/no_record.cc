// A shared object that never registers a module record.
extern "C" int kesh_test_no_record() { return 0; }
