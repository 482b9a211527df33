// Names of the signals a child process can end by.
#ifndef KESH_SIGNAL_NAMES_H_
#define KESH_SIGNAL_NAMES_H_

namespace kesh {

// "SIGTERM" for SIGTERM and so on for signals 1 to 31; null for any other number.
const char* SignalName(int signo);

}  // namespace kesh

#endif  // KESH_SIGNAL_NAMES_H_
