// The runtime's command line: rearrangement for packaged applications and option parsing.
#ifndef KESH_OPTIONS_H_
#define KESH_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace kesh {

// Settings of the engine taken from its flags.
struct EngineOptions {
  bool expose_gc = false;
  bool jitless = false;
  bool use_strict = false;
  bool profile_deserialization = false;  // print the time the start-up images took
  size_t stack_size_kb = 0;       // 0: the runtime's default
  size_t max_old_space_mb = 0;    // 0: the runtime's default
  size_t max_new_space_kb = 0;
};

struct RuntimeOptions {
  bool use_debug_agent = false;
  bool debug_wait_connect = false;
  int debug_port = 5858;
  bool has_eval_string = false;
  std::string eval_string;
  bool print_eval = false;
  bool force_repl = false;
  bool no_deprecation = false;
  bool trace_deprecation = false;
  bool throw_deprecation = false;
  // What a promise rejection that no handler took does: "throw" (the default), "strict",
  // "warn" or "none".
  std::string unhandled_rejections = "throw";
  bool ssl2_enable = false;
  bool ssl3_enable = false;
  EngineOptions engine;
};

// What the caller does after parsing. Everything but kRun prints `output` (to stdout for
// kPrintAndExit, to stderr otherwise) and exits with `exit_code`.
struct ParseOutcome {
  enum Action { kRun, kPrintAndExit, kFailAndExit } action = kRun;
  int exit_code = 0;
  std::string output;        // for stdout
  std::string error_output;  // for stderr
};

// Parses `args` (args[0] is the program name). On kRun, `script_args` holds the program name
// and every argument from the first one that is not an option, and `exec_args` the options
// consumed, with their values, in order.
ParseOutcome ParseArgs(const std::vector<std::string>& args, RuntimeOptions* options,
                       std::vector<std::string>* script_args, std::vector<std::string>* exec_args);

// Applies one engine flag to `engine`; false when the engine has no such flag.
bool ApplyEngineFlag(const std::string& arg, EngineOptions* engine);

// The packaged application's argument order: user arguments go to the application, runtime
// options only after "--runtime".
std::vector<std::string> ReorderArgs(const std::vector<std::string>& args);

// Calls `start` with the reordered arguments laid out back to back in one block that lives
// until exit, as the process-title support needs.
int Reorder(int argc, char** argv, int (*start)(int, char**));

extern const char kHelpText[];
extern const char kVersion[];
// The list printed by --v8-options.
extern const char kEngineOptionsHelp[];

}  // namespace kesh

#endif  // KESH_OPTIONS_H_
