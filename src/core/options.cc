#include "core/options.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#include <cstring>

namespace kesh {

const char kVersion[] = "v0.12.2";

const char kHelpText[] =
    "Usage: kesh [options] [ -e script | script.js ] [arguments] \n"
    "       kesh debug script.js [arguments] \n"
    "\n"
    "Options:\n"
    "  -v, --version        print kesh's version\n"
    "  -e, --eval script    evaluate script\n"
    "  -p, --print          evaluate script and print result\n"
    "  -i, --interactive    always enter the REPL even if stdin\n"
    "                       does not appear to be a terminal\n"
    "  --no-deprecation     silence deprecation warnings\n"
    "  --throw-deprecation  throw an exception anytime a deprecated function is used\n"
    "  --trace-deprecation  show stack traces on deprecations\n"
    "  --v8-options         print v8 command line options\n"
    "  --max-stack-size=val set max v8 stack size (bytes)\n"
    "  --enable-ssl2        enable ssl2\n"
    "  --enable-ssl3        enable ssl3\n"
    "\n"
    "Environment variables:\n"
    "KESH_PATH              ':'-separated list of directories\n"
    "                       prefixed to the module search path.\n"
    "KESH_MODULE_CONTEXTS   Set to 1 to load modules in their own\n"
    "                       global contexts.\n"
    "KESH_DISABLE_COLORS    Set to 1 to disable colors in the REPL\n"
    "\n"
    "Documentation can be found at https://kesh.dev/docs/";

const char kEngineOptionsHelp[] =
    "Engine options:\n"
    "  --expose-gc (expose the gc() function)\n"
    "        also --expose_gc\n"
    "  --stack-size=KB (native stack available to scripts, in kilobytes)\n"
    "        also --stack_size=KB\n"
    "  --max-old-space-size=MB (limit of the garbage-collected heap, in megabytes)\n"
    "        also --max_old_space_size=MB\n"
    "  --max-new-space-size=KB (size of the young generation, in kilobytes)\n"
    "        also --max_new_space_size=KB\n"
    "  --jitless (run scripts in the interpreter only)\n"
    "        also --no-opt, --noopt\n"
    "  --use-strict (compile every script in strict mode)\n"
    "        also --use_strict\n"
    "  --profile-deserialization (print the time the start-up images took)\n"
    "        also --profile_deserialization\n"
    "  --harmony, --harmony-*, --harmony_* (accepted; the features are always on)\n";

namespace {

bool IsRejectionMode(const std::string& mode) {
  return mode == "throw" || mode == "strict" || mode == "warn" || mode == "none";
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// The value of "--name=value" under either spelling of the name, as a non-negative number.
bool NumericFlag(const std::string& arg, const char* dashed, size_t* out) {
  std::string underscored = dashed;
  for (char& c : underscored)
    if (c == '-' && &c != &underscored[0] && &c != &underscored[1]) c = '_';
  for (const std::string& name : {std::string(dashed), underscored}) {
    std::string prefix = name + "=";
    if (!StartsWith(arg, prefix.c_str())) continue;
    const char* digits = arg.c_str() + prefix.size();
    char* end = nullptr;
    unsigned long long v = strtoull(digits, &end, 10);
    if (end == digits || *end != '\0') return false;
    *out = static_cast<size_t>(v);
    return true;
  }
  return false;
}

// The debug port as the C library's string-to-integer conversion reads it.
bool ParseDebugPort(const char* text, int* port) {
  *port = atoi(text);
  return *port >= 1024 && *port <= 65535;
}

}  // namespace

bool ApplyEngineFlag(const std::string& arg, EngineOptions* engine) {
  if (arg == "--expose-gc" || arg == "--expose_gc") return engine->expose_gc = true;
  if (arg == "--jitless" || arg == "--no-opt" || arg == "--noopt") return engine->jitless = true;
  if (arg == "--use-strict" || arg == "--use_strict") return engine->use_strict = true;
  if (arg == "--profile-deserialization" || arg == "--profile_deserialization")
    return engine->profile_deserialization = true;
  if (arg == "--harmony" || StartsWith(arg, "--harmony-") || StartsWith(arg, "--harmony_"))
    return true;
  return NumericFlag(arg, "--stack-size", &engine->stack_size_kb) ||
         NumericFlag(arg, "--max-old-space-size", &engine->max_old_space_mb) ||
         NumericFlag(arg, "--max-new-space-size", &engine->max_new_space_kb);
}

ParseOutcome ParseArgs(const std::vector<std::string>& args, RuntimeOptions* options,
                       std::vector<std::string>* script_args, std::vector<std::string>* exec_args) {
  ParseOutcome outcome;
  const std::string program = args.empty() ? "kesh" : args[0];
  std::vector<std::string> engine_args;
  size_t index = 1;
  while (index < args.size() && !args[index].empty() && args[index][0] == '-') {
    const std::string& arg = args[index];
    size_t consumed = 1;
    const char* port_text = nullptr;

    if (arg == "--debug") {
      options->use_debug_agent = true;
    } else if (StartsWith(arg, "--debug=")) {
      options->use_debug_agent = true;
      port_text = arg.c_str() + strlen("--debug=");
    } else if (arg == "--debug-brk") {
      options->use_debug_agent = options->debug_wait_connect = true;
    } else if (StartsWith(arg, "--debug-brk=")) {
      options->use_debug_agent = options->debug_wait_connect = true;
      port_text = arg.c_str() + strlen("--debug-brk=");
    } else if (StartsWith(arg, "--debug-port=")) {
      port_text = arg.c_str() + strlen("--debug-port=");
    } else if (arg == "--version" || arg == "-v") {
      outcome.action = ParseOutcome::kPrintAndExit;
      outcome.output = std::string(kVersion) + "\n";
      return outcome;
    } else if (arg == "--enable-ssl2") {
      options->ssl2_enable = true;
    } else if (arg == "--enable-ssl3") {
      options->ssl3_enable = true;
    } else if (arg == "--help" || arg == "-h") {
      outcome.action = ParseOutcome::kPrintAndExit;
      outcome.output = std::string(kHelpText) + "\n";
      return outcome;
    } else if (arg == "--eval" || arg == "-e" || arg == "--print" || arg == "-pe" || arg == "-p") {
      bool is_eval = arg.find('e') != std::string::npos;
      bool is_print = arg.find('p') != std::string::npos;
      if (is_print) options->print_eval = true;
      bool has_next = index + 1 < args.size();
      if (is_eval) {
        if (!has_next) {
          outcome.action = ParseOutcome::kFailAndExit;
          outcome.exit_code = 9;
          outcome.error_output = program + ": " + arg + " requires an argument\n";
          return outcome;
        }
        options->has_eval_string = true;
        options->eval_string = args[index + 1];
        consumed = 2;
      } else if (has_next && (args[index + 1].empty() || args[index + 1][0] != '-')) {
        const std::string& value = args[index + 1];
        options->has_eval_string = true;
        options->eval_string = StartsWith(value, "\\-") ? value.substr(1) : value;
        consumed = 2;
      }
    } else if (arg == "--interactive" || arg == "-i") {
      options->force_repl = true;
    } else if (arg == "--no-deprecation") {
      options->no_deprecation = true;
    } else if (arg == "--trace-deprecation") {
      options->trace_deprecation = true;
    } else if (arg == "--throw-deprecation") {
      options->throw_deprecation = true;
    } else if (StartsWith(arg, "--unhandled-rejections=") && IsRejectionMode(arg.substr(23))) {
      options->unhandled_rejections = arg.substr(23);
    } else if (arg == "--v8-options") {
      outcome.action = ParseOutcome::kPrintAndExit;
      outcome.output = kEngineOptionsHelp;
      return outcome;
    } else {
      engine_args.push_back(arg);
    }

    if (port_text && !ParseDebugPort(port_text, &options->debug_port)) {
      outcome.action = ParseOutcome::kFailAndExit;
      outcome.exit_code = 12;
      outcome.error_output = "Debug port must be in range 1024 to 65535.\n";
      outcome.output = std::string(kHelpText) + "\n";
      return outcome;
    }
    for (size_t i = 0; i < consumed; i++) exec_args->push_back(args[index + i]);
    index += consumed;
  }

  for (const std::string& arg : engine_args) {
    if (!ApplyEngineFlag(arg, &options->engine)) {
      outcome.action = ParseOutcome::kFailAndExit;
      outcome.exit_code = 9;
      outcome.error_output += program + ": bad option: " + arg + "\n";
    }
  }
  if (outcome.action != ParseOutcome::kRun) return outcome;

  script_args->push_back(program);
  for (; index < args.size(); index++) script_args->push_back(args[index]);
  return outcome;
}

std::vector<std::string> ReorderArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  if (args.empty()) return out;
  out.push_back(args[0]);
  size_t runtime = args.size();
  for (size_t i = 1; i < args.size(); i++) {
    if (args[i] == "--runtime") {
      runtime = i;
      break;
    }
  }
  for (size_t i = runtime + 1; i < args.size(); i++)
    if (StartsWith(args[i], "--")) out.push_back(args[i]);
  out.push_back("REPLACE_WITH_EXECPATH");
  for (size_t i = 1; i < runtime; i++) out.push_back(args[i]);
  return out;
}

int Reorder(int argc, char** argv, int (*start)(int, char**)) {
  std::vector<std::string> args(argv, argv + argc);
  std::vector<std::string> reordered = ReorderArgs(args);
  size_t total = 0;
  for (const std::string& a : reordered) total += a.size() + 1;
  // Lives until exit: libuv's process title rewrites these strings in place.
  char* block = static_cast<char*>(malloc(total));
  char** vector = static_cast<char**>(calloc(reordered.size() + 1, sizeof(char*)));
  if (!block || !vector) {
    fputs("kesh: out of memory\n", stderr);
    _exit(1);
  }
  char* p = block;
  for (size_t i = 0; i < reordered.size(); i++) {
    memcpy(p, reordered[i].c_str(), reordered[i].size() + 1);
    vector[i] = p;
    p += reordered[i].size() + 1;
  }
  return start(static_cast<int>(reordered.size()), vector);
}

}  // namespace kesh
