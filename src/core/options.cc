/*
 * Turns the process's arguments into settings and a decision on what the caller does next. Reorder
 * builds a new argument vector through ReorderArgs and passes it to the given start function.
 * ParseArgs walks the leading arguments that begin with a dash and looks each up in a table, whose
 * actions write into RuntimeOptions or end the parse through ParseOutcome. Arguments that no
 * action claims are kept aside and go to ApplyEngineFlag after the walk. Parsing itself neither
 * prints nor exits: messages and exit codes travel back in the outcome.
 */
#include "core/options.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#include <cstring>

namespace kesh {

const char kVersion[] = "v0.12.2";

// Has no final newline: PrintHelp and ParseArgs add it. kEngineOptionsHelp below ends with its
// own.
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

// Lists what ApplyEngineFlag accepts, so a flag added there needs its line here too.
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

// compare() cuts its count to the length of s, so an argument shorter than the prefix is unequal
// and does not throw.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// The value of "--name=value" under either spelling of the name, as a non-negative number.
bool NumericFlag(const std::string& arg, const char* dashed, size_t* out) {
  // The two leading dashes stay: "--max-old-space-size" gives "--max_old_space_size". A spelling
  // that mixes dashes and underscores matches neither form.
  std::string underscored = dashed;
  for (char& c : underscored)
    if (c == '-' && &c != &underscored[0] && &c != &underscored[1]) c = '_';
  for (const std::string& name : {std::string(dashed), underscored}) {
    // The '=' is part of the prefix, so a bare "--stack-size" does not match.
    std::string prefix = name + "=";
    if (!StartsWith(arg, prefix.c_str())) continue;
    const char* digits = arg.c_str() + prefix.size();
    char* end = nullptr;
    unsigned long long v = strtoull(digits, &end, 10);
    // "--stack-size=" and "--stack-size=12k" both end here, with *out left as it was.
    if (end == digits || *end != '\0') return false;
    *out = static_cast<size_t>(v);
    return true;
  }
  return false;
}

// The debug port as the C library's string-to-integer conversion reads it.
bool ParseDebugPort(const char* text, int* port) {
  *port = atoi(text);
  // Text without leading digits reads as 0 and fails the range, as the empty value of "--debug="
  // does. *port is written even then; ParseArgs ends the parse in that case.
  return *port >= 1024 && *port <= 65535;
}

}  // namespace

bool ApplyEngineFlag(const std::string& arg, EngineOptions* engine) {
  // The assignment yields true, so one expression both sets the field and reports the flag as
  // known.
  if (arg == "--expose-gc" || arg == "--expose_gc") return engine->expose_gc = true;
  if (arg == "--jitless" || arg == "--no-opt" || arg == "--noopt") return engine->jitless = true;
  if (arg == "--use-strict" || arg == "--use_strict") return engine->use_strict = true;
  if (arg == "--profile-deserialization" || arg == "--profile_deserialization")
    return engine->profile_deserialization = true;
  if (arg == "--harmony" || StartsWith(arg, "--harmony-") || StartsWith(arg, "--harmony_"))
    return true;
  // Each call writes its field only when the name and the number both fit, so at most one of the
  // three changes.
  return NumericFlag(arg, "--stack-size", &engine->stack_size_kb) ||
         NumericFlag(arg, "--max-old-space-size", &engine->max_old_space_mb) ||
         NumericFlag(arg, "--max-new-space-size", &engine->max_new_space_kb);
}

namespace {

// One parse in progress, as the action of an option sees it.
struct ArgParser {
  // Held by reference: both must outlive the parser, and value and port_text point into the
  // strings of args.
  const std::vector<std::string>& args;
  const std::string& program;
  RuntimeOptions* options;
  ParseOutcome* outcome;  // an action that ends the parse sets its action
  size_t index = 0;       // the option being read
  // Set back to 1 by ParseArgs before each option.
  size_t consumed = 1;    // arguments the option takes, itself included
  const char* value = nullptr;       // what follows '=' for a table name ending in '='
  const char* port_text = nullptr;   // a debug port to check once the option is read

  const std::string& arg() const { return args[index]; }
  bool HasNext() const { return index + 1 < args.size(); }
  // Valid only after HasNext() returned true.
  const std::string& Next() const { return args[index + 1]; }

  // Only records the request, with exit_code left at 0; ParseArgs returns once it sees an action
  // other than kRun.
  void PrintAndExit(std::string text) {
    outcome->action = ParseOutcome::kPrintAndExit;
    outcome->output = std::move(text);
  }
};

// Applies an option; false when it is not the runtime's, and so goes to the engine.
using OptionAction = bool (*)(ArgParser* p);

// The field is a template argument, so each boolean option gets a plain function that fits
// OptionAction.
template <bool RuntimeOptions::*field>
bool Set(ArgParser* p) {
  p->options->*field = true;
  return true;
}

// For a bare "--debug" the value is null, so no port is checked and the one in options stays.
bool Debug(ArgParser* p) {
  p->options->use_debug_agent = true;
  p->port_text = p->value;
  return true;
}

bool DebugBreak(ArgParser* p) {
  p->options->debug_wait_connect = true;
  return Debug(p);
}

// Changes the port without turning the debug agent on.
bool DebugPort(ArgParser* p) {
  p->port_text = p->value;
  return true;
}

bool PrintVersion(ArgParser* p) {
  p->PrintAndExit(std::string(kVersion) + "\n");
  return true;
}

bool PrintHelp(ArgParser* p) {
  p->PrintAndExit(std::string(kHelpText) + "\n");
  return true;
}

bool PrintEngineOptions(ArgParser* p) {
  p->PrintAndExit(kEngineOptionsHelp);
  return true;
}

// -e and --eval take the next argument whatever it is; -p and --print take it unless it looks
// like an option ("\-" escapes a leading dash), and without one they print what the REPL or
// standard input evaluates.
bool Eval(ArgParser* p) {
  // The letters of the name tell the variants apart: "-pe" has both, "--eval" only the 'e',
  // "--print" only the 'p'. Any name added to the table for this action must keep to that.
  const std::string& arg = p->arg();
  bool is_eval = arg.find('e') != std::string::npos;
  if (arg.find('p') != std::string::npos) p->options->print_eval = true;
  if (is_eval) {
    if (!p->HasNext()) {
      p->outcome->action = ParseOutcome::kFailAndExit;
      p->outcome->exit_code = 9;
      p->outcome->error_output = p->program + ": " + arg + " requires an argument\n";
      // True although it failed: the option is known, and false would pass it on to the engine
      // flags.
      return true;
    }
    p->options->eval_string = p->Next();
  } else if (p->HasNext() && (p->Next().empty() || p->Next()[0] != '-')) {
    const std::string& value = p->Next();
    // Only the backslash is dropped: "\-1" is evaluated as "-1".
    p->options->eval_string = StartsWith(value, "\\-") ? value.substr(1) : value;
  } else {
    // Here print_eval is set without a script, and consumed stays 1, so the next argument is read
    // as an option of its own.
    return true;
  }
  // A separate flag, because an empty string is a valid script.
  p->options->has_eval_string = true;
  p->consumed = 2;
  return true;
}

bool UnhandledRejections(ArgParser* p) {
  // A false here sends the argument to the engine flags, which do not know it either, so an
  // unknown mode ends as a bad option with exit code 9.
  if (!IsRejectionMode(p->value)) return false;
  p->options->unhandled_rejections = p->value;
  return true;
}

struct RuntimeOption {
  const char* name;  // ending in '=': the rest of the argument is the option's value
  OptionAction action;
};

// "--debug" and "--debug=" need an entry each: the first matches only the whole argument, the
// second only as a prefix.
const RuntimeOption kRuntimeOptions[] = {
    {"--debug", Debug},
    {"--debug=", Debug},
    {"--debug-brk", DebugBreak},
    {"--debug-brk=", DebugBreak},
    {"--debug-port=", DebugPort},
    {"--version", PrintVersion},
    {"-v", PrintVersion},
    {"--enable-ssl2", Set<&RuntimeOptions::ssl2_enable>},
    {"--enable-ssl3", Set<&RuntimeOptions::ssl3_enable>},
    {"--help", PrintHelp},
    {"-h", PrintHelp},
    {"--eval", Eval},
    {"-e", Eval},
    {"--print", Eval},
    {"-pe", Eval},
    {"-p", Eval},
    {"--interactive", Set<&RuntimeOptions::force_repl>},
    {"-i", Set<&RuntimeOptions::force_repl>},
    {"--no-deprecation", Set<&RuntimeOptions::no_deprecation>},
    {"--trace-deprecation", Set<&RuntimeOptions::trace_deprecation>},
    {"--throw-deprecation", Set<&RuntimeOptions::throw_deprecation>},
    {"--unhandled-rejections=", UnhandledRejections},
    {"--v8-options", PrintEngineOptions},
};

// Finds the option `p->arg()` names and applies it; false when the runtime has none.
bool ApplyRuntimeOption(ArgParser* p) {
  const std::string& arg = p->arg();
  for (const RuntimeOption& option : kRuntimeOptions) {
    size_t length = strlen(option.name);
    bool takes_value = option.name[length - 1] == '=';
    if (takes_value ? !StartsWith(arg, option.name) : arg != option.name) continue;
    // For "--debug=6000" the name is 8 characters long, so value points at "6000". With nothing
    // after the '=' it is an empty string, not null.
    p->value = takes_value ? arg.c_str() + length : nullptr;
    return option.action(p);
  }
  return false;
}

}  // namespace

ParseOutcome ParseArgs(const std::vector<std::string>& args, RuntimeOptions* options,
                       std::vector<std::string>* script_args, std::vector<std::string>* exec_args) {
  ParseOutcome outcome;
  const std::string program = args.empty() ? "kesh" : args[0];
  ArgParser parser{args, program, options, &outcome};
  std::vector<std::string> engine_args;
  parser.index = 1;
  while (parser.index < args.size() && !args[parser.index].empty() &&
         args[parser.index][0] == '-') {
    // Without these resets, the 2 left by an earlier "-e script" would make the next option
    // swallow its neighbour, and an old port would be checked again.
    parser.consumed = 1;
    parser.port_text = nullptr;
    // Engine flags wait until the loop is over, so "--bogus --version" still prints the version.
    if (!ApplyRuntimeOption(&parser)) engine_args.push_back(parser.arg());
    if (outcome.action != ParseOutcome::kRun) return outcome;

    if (parser.port_text && !ParseDebugPort(parser.port_text, &options->debug_port)) {
      outcome.action = ParseOutcome::kFailAndExit;
      outcome.exit_code = 12;
      outcome.error_output = "Debug port must be in range 1024 to 65535.\n";
      outcome.output = std::string(kHelpText) + "\n";
      return outcome;
    }
    // Stays within args: Eval raises consumed to 2 only after HasNext().
    for (size_t i = 0; i < parser.consumed; i++) exec_args->push_back(args[parser.index + i]);
    parser.index += parser.consumed;
  }

  // Goes on after a failure, so that each bad option gets its own line in the message.
  for (const std::string& arg : engine_args) {
    if (!ApplyEngineFlag(arg, &options->engine)) {
      outcome.action = ParseOutcome::kFailAndExit;
      outcome.exit_code = 9;
      outcome.error_output += program + ": bad option: " + arg + "\n";
    }
  }
  if (outcome.action != ParseOutcome::kRun) return outcome;

  // For "kesh -p 1 a b" the loop stops at "a": script_args becomes kesh, a, b and exec_args holds
  // -p, 1.
  script_args->push_back(program);
  for (size_t index = parser.index; index < args.size(); index++)
    script_args->push_back(args[index]);
  return outcome;
}

// For "app a --runtime --expose-gc x" the result is app, --expose-gc, REPLACE_WITH_EXECPATH, a.
// After "--runtime" only arguments that begin with "--" are kept.
std::vector<std::string> ReorderArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  if (args.empty()) return out;
  out.push_back(args[0]);
  // Stands for "not found": the first copy loop below then has nothing to copy, and the second
  // takes every argument after the program name.
  size_t runtime = args.size();
  for (size_t i = 1; i < args.size(); i++) {
    if (args[i] == "--runtime") {
      runtime = i;
      break;
    }
  }
  for (size_t i = runtime + 1; i < args.size(); i++)
    if (StartsWith(args[i], "--")) out.push_back(args[i]);
  // Has no leading dash, so the option loop of ParseArgs stops here, unless the option before
  // takes it as its value. The user's arguments behind it are then not read as options.
  out.push_back("REPLACE_WITH_EXECPATH");
  for (size_t i = 1; i < runtime; i++) out.push_back(args[i]);
  return out;
}

int Reorder(int argc, char** argv, int (*start)(int, char**)) {
  std::vector<std::string> args(argv, argv + argc);
  std::vector<std::string> reordered = ReorderArgs(args);
  // Counts a terminating NUL for each string: "ab" and "c" need 5 bytes.
  size_t total = 0;
  for (const std::string& a : reordered) total += a.size() + 1;
  // Lives until exit: libuv's process title rewrites these strings in place.
  char* block = static_cast<char*>(malloc(total));
  // The extra zeroed slot ends the vector with a null pointer, as argv has it.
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
