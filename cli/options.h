// Command-line options of peruton-cli.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/file_kinds.h"
#include "hash/checksum_lines.h"
#include "hash/digest_result.h"
#include "platform/result.h"
#include "view/string_list.h"

namespace peruton {

enum class OutputFormat { kText, kJson, kCsv, kSummary, kRawDump, kSums };

// How --check and --expect answer, as `sha256sum -c` does.
struct CheckOptions {
  bool quiet = false;           // no line for a file that is OK
  bool status = false;          // no output at all: the exit status tells
  bool warn = false;            // a warning for each improperly formatted line
  bool strict = false;          // improperly formatted lines make the exit status 1
  bool ignore_missing = false;  // files that are not there are passed over
};

struct CliOptions {
  OutputFormat format = OutputFormat::kText;
  bool dump = false;  // text output also shows the hex dump
  // CSV cells byte for byte, without the apostrophe before those a spreadsheet would run
  bool csv_raw = false;
  bool recursive = false;
  unsigned jobs = 0;                         // 0: one per core
  DigestRequest digests;                     // whole-file digests asked for
  ChecksumStyle sums = ChecksumStyle::kGnu;  // the checksum-file form of --sums
  bool check = false;                        // FILEs are checksum files whose files are checked
  CheckOptions check_options;
  // --expect: the digest the one FILE must have, and the algorithm it is of.
  std::string expect;
  ChecksumAlgorithm expect_algorithm = ChecksumAlgorithm::kSha256;
  std::string fourcc_file;   // replaces fourcc.txt beside the program when set
  std::string drivers_file;  // replaces the host's driver list when set: one driver line a line
  int sort_column = -1;      // analysis-list column to sort the rows by; -1: argument order
  int sort_sign = 1;         // +1 ascending, -1 descending
  KindSet only = 0;          // print only the files of these kinds; 0: every file
  KindSet fail_on = 0;       // exit with status 3 when a file of these kinds was seen
  bool content = true;       // the content type and the name's judgement (--no-content: not)
  bool explain = false;      // also why the name was judged so
  std::string files_from;    // a list of FILEs, one a line ("-": standard input)
  std::string files0_from;   // a list of FILEs, each ended by a NUL byte ("-": standard input)
  bool help = false;
  bool version = false;
  StringList files;  // "-" is standard input
};

// Why the arguments are bad usage: the message the usage line shows.
struct UsageError {
  UsageError(std::string message) : text(std::move(message)) {}
  UsageError(const char* message) : text(message) {}
  std::string text;
};

// Parses argv[1..] into the options, or says why they are bad usage.
Result<CliOptions, UsageError> ParseCliOptions(int argc, const char* const* argv);

// True when the run judges the content type: unless --no-content left it out.
inline bool WantsContent(const CliOptions& options) {
  return options.content;
}

extern const char* const kCliUsage;

}  // namespace peruton
