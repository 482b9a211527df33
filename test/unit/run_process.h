// Runs the kesh executable with arguments, environment additions and standard input, and
// collects its output and exit status.
#ifndef KESH_TEST_RUN_PROCESS_H_
#define KESH_TEST_RUN_PROCESS_H_

#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;      // exit status, or 128 + signal
  std::string out;
  std::string err;
};

ProcessResult RunKesh(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, const std::string& input = "");

// Runs `program` (looked up through the PATH of `env` when it has no slash), with `program`
// as its argv[0].
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}, const std::string& input = "");

#endif  // KESH_TEST_RUN_PROCESS_H_
