// Runs the built peruton-cli as a whole process for end-to-end tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testutil.h"

namespace peruton::test {

struct CliResult {
  int status;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single-quotes a path for the shell; test paths hold no single quote.
inline std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// Runs `prefix` peruton-cli `args` (both already shell-quoted) with no standard input and
// collects its exit status, standard output and standard error.
inline CliResult RunCli(const TempDir& dir, const std::string& args,
                        const std::string& prefix = "") {
  std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  std::string command = prefix + " " + std::string(PERUTON_CLI) + " " + args + " </dev/null >'" +
                        out + "' 2>'" + err + "'";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Runs `before` peruton-cli `args` `after` through the shell: `before` may pipe standard input
// in ("cat 'f' |") and `after` may redirect a stream again (">/dev/full"), since the later
// redirection wins. Collects what reached the usual files.
inline CliResult RunCliShell(const TempDir& dir, const std::string& before, const std::string& args,
                             const std::string& after = "") {
  std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  std::string command = before + " " + std::string(PERUTON_CLI) + " " + args + " >'" + out +
                        "' 2>'" + err + "' " + after;
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

}  // namespace peruton::test
