// The runtime's entry points for executables and addons.
#ifndef KESH_KESH_H_
#define KESH_KESH_H_

namespace kesh {

// The whole life of the process; the result is its exit status.
int Start(int argc, char** argv);

// Runs `fn(arg)` after the `exit` event, newest first.
void AtExit(void (*fn)(void* arg), void* arg = nullptr);

}  // namespace kesh

#endif  // KESH_KESH_H_
