// Parses peruton-cli's arguments into options, with the usage text.
#include "cli/options.h"

#include "view/analysis_list.h"

#include <iterator>
#include <string_view>

namespace peruton {

const char* const kCliUsage =
    "使い方: peruton-cli [オプション] FILE...\n"
    "Tells what each FILE really is from its first bytes.\n"
    "\n"
    "  --json        one JSON object per file (JSON Lines), in argument order\n"
    "  --csv         the analysis list's columns as CSV (RFC 4180) with a header row\n"
    "  --summary     the summary message of one FILE, byte for byte (CR LF line breaks)\n"
    "  --dump        also print the hex dump, its character pane decoded for the terminal\n"
    "  --raw-dump    print only the dump text's exact bytes (CP932)\n"
    "  -r, --recursive  inspect the regular files below each directory FILE, sorted by name\n"
    "  -j, --jobs N  inspect N files at a time (default: one per core); output keeps FILE order\n"
    "  --sort COLUMN[:asc|:desc]  order the files as the analysis list sorts them by COLUMN:\n"
    "                name, size, ext, description, hash or result (or 0-5)\n"
    "  --md5, --crc16, --crc32  also digest each whole file (one pass for all asked for)\n"
    "  --hash        all three digests; Ctrl-C cancels a digest and exits with status 130\n"
    "  --fourcc FILE   read the FourCC descriptions of AVI codecs from FILE instead of\n"
    "                  fourcc.txt beside the program\n"
    "  --drivers FILE  take the installed codec drivers from FILE, one line each\n"
    "                  (\"vidc.XVID = mpeg4\"), instead of this machine's FFmpeg decoders\n"
    "  --            end of options\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 when every file was inspected, 1 when a file could not be opened or read,\n"
    "2 on bad usage, 130 when interrupted.\n";

namespace {

std::string ParseJobs(std::string_view value, unsigned& jobs) {
  unsigned n = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || n > 10000) return "--jobs takes a number from 1 to 1024";
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (value.empty() || n < 1 || n > 1024) return "--jobs takes a number from 1 to 1024";
  jobs = n;
  return {};
}

// The analysis list's columns by name, in the order of kReportHeadings.
constexpr std::string_view kSortColumnNames[] = {"name",        "size", "ext",
                                                 "description", "hash", "result"};
static_assert(std::size(kSortColumnNames) == kReportHeadings.size());

std::string ParseSort(std::string_view value, int& column, int& sign) {
  const std::string error =
      "--sort takes COLUMN[:asc|:desc], COLUMN one of name, size, ext, description, hash, "
      "result or 0-5";
  sign = 1;
  std::size_t colon = value.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view direction = value.substr(colon + 1);
    if (direction == "desc") {
      sign = -1;
    } else if (direction != "asc") {
      return error;
    }
    value = value.substr(0, colon);
  }
  for (int i = 0; i < static_cast<int>(std::size(kSortColumnNames)); ++i) {
    if (value == kSortColumnNames[i] || value == kReportHeadings[i] ||
        (value.size() == 1 && value[0] == '0' + i)) {
      column = i;
      return {};
    }
  }
  return error;
}

}  // namespace

std::string ParseCliOptions(int argc, const char* const* argv, CliOptions& options) {
  bool format_given = false;
  auto set_format = [&](OutputFormat f, std::string_view name) -> std::string {
    if (format_given && options.format != f) {
      return std::string(name) + " cannot be combined with another output format";
    }
    options.format = f;
    format_given = true;
    return {};
  };
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string error;
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--json") {
      error = set_format(OutputFormat::kJson, arg);
    } else if (arg == "--csv") {
      error = set_format(OutputFormat::kCsv, arg);
    } else if (arg == "--summary") {
      error = set_format(OutputFormat::kSummary, arg);
    } else if (arg == "--raw-dump") {
      error = set_format(OutputFormat::kRawDump, arg);
    } else if (arg == "-r" || arg == "--recursive") {
      options.recursive = true;
    } else if (arg == "-j" || arg == "--jobs" || arg.starts_with("--jobs=")) {
      std::string_view value;
      if (arg.starts_with("--jobs=")) {
        value = arg.substr(7);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      error = ParseJobs(value, options.jobs);
    } else if (arg == "--md5") {
      options.digests.md5 = true;
    } else if (arg == "--crc16") {
      options.digests.crc16 = true;
    } else if (arg == "--crc32") {
      options.digests.crc32 = true;
    } else if (arg == "--hash") {
      options.digests = {true, true, true};
    } else if (arg == "--fourcc" || arg.starts_with("--fourcc=") || arg == "--drivers" ||
               arg.starts_with("--drivers=")) {
      bool fourcc = arg.starts_with("--fourcc");
      std::string_view name = fourcc ? "--fourcc" : "--drivers";
      std::string_view value;
      if (arg.size() > name.size()) {
        value = arg.substr(name.size() + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (value.empty()) {
        error = std::string(name) + " takes a FILE";
      } else {
        (fourcc ? options.fourcc_file : options.drivers_file) = value;
      }
    } else if (arg == "--sort" || arg.starts_with("--sort=")) {
      std::string_view value;
      if (arg.starts_with("--sort=")) {
        value = arg.substr(7);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      error = ParseSort(value, options.sort_column, options.sort_sign);
    } else if (arg == "--dump") {
      options.dump = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      error = "unknown option: " + std::string(arg);
    }
    if (!error.empty()) return error;
  }
  if (options.help || options.version) return {};
  if (options.files.empty()) return "no FILE given";
  if (options.dump && options.format != OutputFormat::kText) {
    return "--dump belongs to the text output";
  }
  if (options.digests.Any() &&
      (options.format == OutputFormat::kSummary || options.format == OutputFormat::kRawDump)) {
    return "digests belong to the text, JSON and CSV outputs";
  }
  if (options.sort_column >= 0 &&
      (options.format == OutputFormat::kSummary || options.format == OutputFormat::kRawDump)) {
    return "--sort belongs to the text, --json and --csv outputs";
  }
  if (options.format == OutputFormat::kSummary && options.files.size() != 1) {
    return "--summary takes exactly one FILE";
  }
  return {};
}

}  // namespace peruton
