// Parses peruton-cli's arguments into options, with the usage text.
#include "cli/options.h"

#include "view/analysis_list.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace peruton {

// Turns the command line into a CliOptions or the first usage error met. ParseCliOptions looks
// each option up in kOptionTable, whose row writes through a ParseState into the options and may
// refuse its value; other arguments become files. Whatever depends on several options waits until
// all arguments are read, as options may come in any order: CheckChecking runs first, then
// CheckSums, which can switch CRC-32 on, then CheckCombination. The value parsers and the checks
// return an empty UsageCheck for success, and the caller stops at the first one that holds an
// error.
const char* const kCliUsage =
    "Usage: peruton-cli [OPTION]... FILE...\n"
    "Tells what each FILE really is from its first bytes.\n"
    "\n"
    "  --json        one JSON object per file (JSON Lines), in argument order\n"
    "  --csv         the analysis list's columns as CSV (RFC 4180) with a header row, and a\n"
    "                last column with each file's path; a cell beginning with =, +, -, @,\n"
    "                tab, CR or ' gets a ' before it, so spreadsheets run no formula\n"
    "  --csv-raw     the same, every cell byte for byte\n"
    "  --summary     the summary message of one FILE, byte for byte (CR LF line breaks)\n"
    "  --dump        also print the hex dump, its character pane decoded for the terminal\n"
    "  --raw-dump    print only the dump text's exact bytes (CP932)\n"
    "  -r, --recursive  inspect the regular files below each directory FILE, sorted by name\n"
    "  -j, --jobs N  inspect N files at a time (default: one per core); output keeps FILE order\n"
    "  --sort COLUMN[:asc|:desc]  order the files as the analysis list sorts them by COLUMN:\n"
    "                name, size, ext, description, hash or result (or 0-5)\n"
    "  --only KIND[,KIND...]  print only the files of these kinds: disguised (the content\n"
    "                type is known and the name stands for no type related to it),\n"
    "                mismatch (the twelve-kind check: recognised, the extension disagrees),\n"
    "                match, unrecognised, error, missing, trailing (data after the end\n"
    "                of the format the file begins with)\n"
    "  --fail-on KIND[,KIND...]  exit with status 3 when a file of these kinds was seen\n"
    "  --no-content  leave out the content type from the shared MIME-info database and the\n"
    "                judgement of the name (on by default; --content is accepted)\n"
    "  --explain     also say why: the types the name stands for, whether the content type\n"
    "                came from a signature or from text, and what related the two\n"
    "  --files-from FILE   also inspect the paths listed in FILE, one a line (- for standard\n"
    "                      input)\n"
    "  --files0-from FILE  the same, each path ended by a NUL byte\n"
    "  --md5, --crc16, --crc32, --sha1, --sha256, --sha512  also digest each whole file\n"
    "                (one pass for all asked for)\n"
    "  --hash        MD5, CRC-16 and CRC-32\n"
    "  --sums[=gnu|bsd|sfv]  print the digests asked for as a checksum file instead of the\n"
    "                inspection: GNU (HEX  NAME, as sha256sum writes it; one digest), BSD\n"
    "                tags (SHA256 (NAME) = HEX; any of MD5 and SHA) or SFV (NAME CRC32)\n"
    "  -c, --check   FILEs are checksum files (GNU, BSD tags or SFV, mixed; - is standard\n"
    "                input): check the files they name, relative to the current folder, and\n"
    "                answer as sha256sum -c does (NAME: OK, NAME: FAILED)\n"
    "  --quiet       with --check or --expect: no line for a file that is OK\n"
    "  --status      with --check or --expect: print nothing; the exit status tells\n"
    "  -w, --warn    with --check: warn about each improperly formatted line\n"
    "  --strict      with --check: improperly formatted lines make the exit status 1\n"
    "  --ignore-missing  with --check: pass over the files that are not there\n"
    "  --expect [ALGORITHM:]HEX  digest the one FILE and compare it with HEX: NAME: OK, or\n"
    "                NAME: FAILED and exit status 1; the algorithm from the number of hex\n"
    "                digits (8 CRC-32, 32 MD5, 40 SHA-1, 64 SHA-256, 128 SHA-512) or named\n"
    "                (md5, sha1, sha256, sha512, crc32)\n"
    "  --fourcc FILE   read the FourCC descriptions of AVI codecs from FILE instead of\n"
    "                  fourcc.txt beside the program\n"
    "  --drivers FILE  take the installed codec drivers from FILE, one line each\n"
    "                  (\"vidc.XVID = mpeg4\"), instead of this machine's FFmpeg decoders\n"
    "  --            end of options\n"
    "  -h, --help    show this help\n"
    "  --version     show the version\n"
    "\n"
    "FILE - is standard input, read once: the kind from its first 1024 bytes, the size and\n"
    "digests over all of it. It has no name, so no extension verdict.\n"
    "Text output shows control characters in names and texts escaped (\\n, \\033).\n"
    "Ctrl-C or SIGTERM ends the run after the last whole result (a reader that has stopped\n"
    "reading is given up, and the line in progress may be lost).\n"
    "\n"
    "Exit status:\n"
    "  0    every file was inspected\n"
    "  1    a path named no file (nothing there, a folder without -r, a FIFO or device), a\n"
    "       file, folder or list could not be opened or read, or the output could not be\n"
    "       written; with --check or --expect, a digest did not match or a line was not\n"
    "       understood\n"
    "  2    bad usage\n"
    "  3    a file of a --fail-on kind was seen\n"
    "  130  interrupted by Ctrl-C (SIGINT)\n"
    "  143  ended by SIGTERM\n";

namespace {

// Nothing when the options checked fit, else why they do not.
using UsageCheck = std::optional<UsageError>;

// Takes decimal digits alone, so a sign, a space or a suffix is refused, while leading zeros pass
// ("008" is 8). `jobs` is written only for a value from 1 to 1024 and keeps its earlier value
// otherwise.
UsageCheck ParseJobs(std::string_view value, unsigned& jobs) {
  unsigned n = 0;
  for (char c : value) {
    // n is tested before it grows, so it cannot overflow however long the value is: the largest n
    // let through is 10000, which becomes at most 100009, and one more digit is then refused. The
    // exact limit is tested after the loop.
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
// ParseSort uses one index for both arrays, so their lengths must agree. The compiler checks only
// the length; a column that moves in kReportHeadings has to be moved in kSortColumnNames by hand.
static_assert(std::size(kSortColumnNames) == kReportHeadings.size());

// "size:desc" gives column 1 and sign -1. `column` is written only when the name is known, but
// `sign` may already have changed when an error is returned, so the options are not to be used
// after one.
UsageCheck ParseSort(std::string_view value, int& column, int& sign) {
  const std::string error =
      "--sort takes COLUMN[:asc|:desc], COLUMN one of name, size, ext, description, hash, "
      "result or 0-5";
  // Set afresh on each call, so the last --sort decides the direction too: "--sort size:desc
  // --sort name" sorts by name ascending.
  sign = 1;
  std::size_t colon = value.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view direction = value.substr(colon + 1);
    if (direction == "desc") {
      sign = -1;
    } else if (direction != "asc") {
      // A colon must be followed by a direction, so "name:" is refused as well as "name:up".
      return error;
    }
    value = value.substr(0, colon);
  }
  // A column can be given by its short name, by the exact heading of the list or by one digit, "4"
  // being hash. Case counts in all of them.
  for (int i = 0; i < static_cast<int>(std::size(kSortColumnNames)); ++i) {
    if (value == kSortColumnNames[i] || value == kReportHeadings[i] ||
        (value.size() == 1 && value[0] == '0' + i)) {
      column = i;
      return {};
    }
  }
  return error;
}

// Where a parse has got to: the output format given so far, for the check that only one is, and
// which options only --check and --expect take were given.
struct ParseState {
  // A reference to the CliOptions that ParseCliOptions fills and returns, so whatever a row sets
  // here is seen by the later checks directly.
  CliOptions& options;
  bool format_given = false;
  std::string check_only{};  // the last option given that belongs to --check alone
  std::string answer{};      // the last of --quiet and --status given
};

// Giving the same format twice is no conflict, which lets --csv and --csv-raw stand together.
// `format_given` is kept apart from the format because CheckChecking has to know that an option
// asked for one, whatever value the field starts with.
UsageCheck SetFormat(ParseState& state, OutputFormat format, std::string_view name) {
  if (state.format_given && state.options.format != format) {
    return std::string(name) + " cannot be combined with another output format";
  }
  state.options.format = format;
  state.format_given = true;
  return {};
}

// An empty value means that nothing followed the option or that it was written as "--fourcc=". The
// file is not opened here, and a repeated option replaces the earlier name.
UsageCheck TakesFile(std::string_view name, std::string_view value, std::string& file) {
  if (value.empty()) return std::string(name) + " takes a FILE";
  file = value;
  return {};
}

// The format is set before the style is read, so after --json the conflict of formats is reported
// even when the style is unknown too. A bare --sums means GNU, also after an earlier --sums=bsd.
UsageCheck ParseSums(ParseState& s, std::string_view n, std::string_view v) {
  if (UsageCheck error = SetFormat(s, OutputFormat::kSums, n)) return error;
  if (v.empty() || v == "gnu") {
    s.options.sums = ChecksumStyle::kGnu;
  } else if (v == "bsd") {
    s.options.sums = ChecksumStyle::kBsd;
  } else if (v == "sfv") {
    s.options.sums = ChecksumStyle::kSfv;
  } else {
    return "--sums takes gnu, bsd or sfv";
  }
  return {};
}

// "HEX", the algorithm from its length, or "ALGORITHM:HEX".
UsageCheck ParseExpect(ParseState& s, std::string_view, std::string_view v) {
  const std::string error =
      "--expect takes HEX of 8, 32, 40, 64 or 128 hex digits, or ALGORITHM:HEX with ALGORITHM "
      "one of md5, sha1, sha256, sha512, crc32";
  std::optional<ChecksumAlgorithm> algorithm;
  const std::size_t colon = v.find(':');
  std::string_view hex = v;
  if (colon != std::string_view::npos) {
    // A named algorithm must agree with the number of digits, so "md5:" followed by 64 digits is
    // refused here instead of ending as a digest that can never match.
    algorithm = AlgorithmOfName(v.substr(0, colon));
    hex = v.substr(colon + 1);
    if (!algorithm || hex.size() != ChecksumHexLength(*algorithm)) return error;
  } else {
    algorithm = AlgorithmOfHexLength(hex.size(), true);
  }
  if (!algorithm || !AllHex(hex)) return error;
  // Only the digits are kept, without the algorithm's prefix and in the case they were typed.
  // CheckChecking takes a non-empty `expect` as the sign that --expect was given.
  s.options.expect = hex;
  s.options.expect_algorithm = *algorithm;
  return {};
}

// ParseKinds never returns an empty set, so a 0 in `only` or `fail_on` can stand for an option
// that was not given. A repeated option replaces the earlier set; the two are not merged.
UsageCheck TakesKinds(std::string_view name, std::string_view value, KindSet& kinds) {
  if (const std::optional<KindSet> parsed = ParseKinds(value)) {
    kinds = *parsed;
    return {};
  }
  return std::string(name) +
         " takes KIND[,KIND...], KIND one of mismatch, match, unrecognised, error, missing, "
         "disguised, trailing";
}

// One option: its names, whether it takes a value, and what it sets. A value comes from
// "--name=VALUE", "-jVALUE" or the next argument; an option without its value gets an empty one,
// so its own message names what it takes. An optional value comes only from "--name=VALUE".
struct OptionRow {
  // Two characters when present; FindShortOption relies on that and compares the second.
  std::string_view short_name;  // "-r", or empty
  std::string_view long_name;   // "--recursive"
  bool takes_value;
  // Called with the name from the table, so messages name the option without its "=VALUE". It
  // returns an error to end the parse, or an empty UsageCheck to go on.
  UsageCheck (*apply)(ParseState& state, std::string_view name, std::string_view value);
  // Comes last with a default so that rows may leave it out. The value parser of such a row has to
  // accept an empty value as the bare option.
  bool optional_value = false;
};

// Both lookups walk the rows from the top and take the first match, so names must be unique, but
// the order of the rows does not matter otherwise. A new option needs a row here and a line in
// kCliUsage, and an entry in CheckChecking if it has no place beside --check and --expect.
constexpr OptionRow kOptionTable[] = {
    {"", "--json", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       return SetFormat(s, OutputFormat::kJson, n);
     }},
    {"", "--csv", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       return SetFormat(s, OutputFormat::kCsv, n);
     }},
    {"", "--csv-raw", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       // Stays set when a plain --csv follows, so the two give the raw cells in either order.
       s.options.csv_raw = true;
       return SetFormat(s, OutputFormat::kCsv, n);
     }},
    {"", "--summary", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       return SetFormat(s, OutputFormat::kSummary, n);
     }},
    {"", "--raw-dump", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       return SetFormat(s, OutputFormat::kRawDump, n);
     }},
    {"-r", "--recursive", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.recursive = true;
       // The type is spelled out because a lambda without a declared return type cannot deduce one
       // from "return {}".
       return UsageCheck();
     }},
    {"-j", "--jobs", true,
     [](ParseState& s, std::string_view, std::string_view v) {
       return ParseJobs(v, s.options.jobs);
     }},
    {"", "--md5", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.digests.md5 = true;
       return UsageCheck();
     }},
    {"", "--crc16", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.digests.crc16 = true;
       return UsageCheck();
     }},
    {"", "--crc32", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.digests.crc32 = true;
       return UsageCheck();
     }},
    {"", "--hash", false,
     [](ParseState& s, std::string_view, std::string_view) {
       // Only switches digests on, so it adds to --sha256 and the like instead of replacing them.
       s.options.digests.md5 = s.options.digests.crc16 = s.options.digests.crc32 = true;
       return UsageCheck();
     }},
    {"", "--sha1", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.digests.sha1 = true;
       return UsageCheck();
     }},
    {"", "--sha256", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.digests.sha256 = true;
       return UsageCheck();
     }},
    {"", "--sha512", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.digests.sha512 = true;
       return UsageCheck();
     }},
    {"", "--sums", false, ParseSums, true},
    {"-c", "--check", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.check = true;
       return UsageCheck();
     }},
    // The last of --quiet, --status and --warn given wins, as in sha256sum.
    {"", "--quiet", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       s.options.check_options.quiet = true;
       s.options.check_options.status = s.options.check_options.warn = false;
       // Noted apart from `check_only`, because --quiet and --status go with --expect as well,
       // while --warn, --strict and --ignore-missing go with --check alone.
       s.answer = n;
       return UsageCheck();
     }},
    {"", "--status", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       s.options.check_options.status = true;
       s.options.check_options.quiet = s.options.check_options.warn = false;
       s.answer = n;
       return UsageCheck();
     }},
    {"-w", "--warn", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       s.options.check_options.warn = true;
       s.options.check_options.quiet = s.options.check_options.status = false;
       s.check_only = n;
       return UsageCheck();
     }},
    {"", "--strict", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       s.options.check_options.strict = true;
       s.check_only = n;
       return UsageCheck();
     }},
    {"", "--ignore-missing", false,
     [](ParseState& s, std::string_view n, std::string_view) {
       s.options.check_options.ignore_missing = true;
       s.check_only = n;
       return UsageCheck();
     }},
    {"", "--expect", true, ParseExpect},
    {"", "--fourcc", true,
     [](ParseState& s, std::string_view n, std::string_view v) {
       return TakesFile(n, v, s.options.fourcc_file);
     }},
    {"", "--drivers", true,
     [](ParseState& s, std::string_view n, std::string_view v) {
       return TakesFile(n, v, s.options.drivers_file);
     }},
    {"", "--sort", true,
     [](ParseState& s, std::string_view, std::string_view v) {
       return ParseSort(v, s.options.sort_column, s.options.sort_sign);
     }},
    {"", "--only", true,
     [](ParseState& s, std::string_view n, std::string_view v) {
       return TakesKinds(n, v, s.options.only);
     }},
    {"", "--fail-on", true,
     [](ParseState& s, std::string_view n, std::string_view v) {
       return TakesKinds(n, v, s.options.fail_on);
     }},
    {"", "--content", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.content = true;
       return UsageCheck();
     }},
    {"", "--no-content", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.content = false;
       return UsageCheck();
     }},
    {"", "--explain", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.explain = true;
       return UsageCheck();
     }},
    {"", "--files-from", true,
     [](ParseState& s, std::string_view n, std::string_view v) {
       return TakesFile(n, v, s.options.files_from);
     }},
    {"", "--files0-from", true,
     [](ParseState& s, std::string_view n, std::string_view v) {
       return TakesFile(n, v, s.options.files0_from);
     }},
    {"", "--dump", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.dump = true;
       return UsageCheck();
     }},
    {"-h", "--help", false,
     [](ParseState& s, std::string_view, std::string_view) {
       // Parsing goes on after --help, so an unknown option later on the line is still reported as
       // an error.
       s.options.help = true;
       return UsageCheck();
     }},
    {"", "--version", false,
     [](ParseState& s, std::string_view, std::string_view) {
       s.options.version = true;
       return UsageCheck();
     }},
};

// The row of the long option `arg` and the value written into it ("--sort=name"), or null.
const OptionRow* FindLongOption(std::string_view arg, std::optional<std::string_view>& value) {
  // The first "=" ends the name, so a value may hold more of them: "--fourcc=a=b" names the file
  // "a=b". Names must match in full; a shortened "--rec" finds no row.
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const OptionRow& row : kOptionTable) {
    if (name != row.long_name) continue;
    // "--sort=" gives an empty value that is present, not a missing one, so the parser does not go
    // on to take the next argument for it.
    if (name.size() < arg.size()) value = arg.substr(name.size() + 1);
    return &row;
  }
  return nullptr;
}

const OptionRow* FindShortOption(char letter) {
  for (const OptionRow& row : kOptionTable) {
    // The size test passes over the rows without a short name, whose second character must not be
    // read.
    if (row.short_name.size() == 2 && row.short_name[1] == letter) return &row;
  }
  return nullptr;
}

// The usage message for --check or --expect with options that belong to the inspection, or for
// the options of checking without either; nothing when they fit.
UsageCheck CheckChecking(const ParseState& state) {
  const CliOptions& options = state.options;
  const bool checking = options.check || !options.expect.empty();
  if (!checking) {
    // An option for --check alone is named before --quiet or --status, whichever came later on the
    // line. Both strings are empty when none of these options was given.
    const std::string& given = !state.check_only.empty() ? state.check_only : state.answer;
    if (!given.empty()) return given + " belongs to --check and --expect";
    return {};
  }
  if (options.check && !options.expect.empty()) return "--check cannot be combined with --expect";
  if (!options.check && !state.check_only.empty()) return state.check_only + " belongs to --check";
  const char* mode = options.check ? "--check" : "--expect";
  // Each test asks whether an option was given, through the value its field has when it was not: a
  // negative column, an empty set, an empty name. Changing such a default in CliOptions would make
  // plain --check fail here.
  if (state.format_given || options.dump || options.recursive || options.sort_column >= 0 ||
      options.only || options.fail_on || options.explain || !options.files_from.empty() ||
      !options.files0_from.empty() || options.digests.Any()) {
    return std::string(mode) + " takes only --quiet, --status" +
           (options.check ? ", --warn, --strict, --ignore-missing" : "") + " and --jobs";
  }
  // --expect holds a single digest, so it can judge a single file; --check may name several
  // checksum files.
  if (!options.expect.empty() && options.files.size() != 1)
    return "--expect takes exactly one FILE";
  return {};
}

// What --sums=STYLE asks for: the form, and the digests it writes (CRC-32 for SFV).
UsageCheck CheckSums(CliOptions& options) {
  // Runs on the finished options, so the digests may stand before or after --sums on the command
  // line. It also changes them: for SFV it switches CRC-32 on, which is why it takes the options
  // by reference.
  if (options.format != OutputFormat::kSums) return {};
  DigestRequest& d = options.digests;
  // MD5 is counted along with the SHA digests. "--md5 --sha256" gives 2, which GNU refuses, as its
  // lines do not name the algorithm, and BSD accepts, as its tags do.
  const int shas = int{d.md5} + int{d.sha1} + int{d.sha256} + int{d.sha512};
  switch (options.sums) {
    case ChecksumStyle::kSfv:
      if (d.md5 || d.crc16 || d.AnySha()) return "--sums=sfv holds CRC-32 alone";
      // SFV has only one possible digest, so --sums=sfv works without --crc32, and giving both is
      // fine too.
      d.crc32 = true;
      return {};
    case ChecksumStyle::kGnu:
      if (d.crc16 || d.crc32)
        return "--sums=gnu holds MD5 or SHA digests; CRC-32 goes to --sums=sfv";
      if (shas != 1) return "--sums=gnu holds one digest: --md5, --sha1, --sha256 or --sha512";
      return {};
    case ChecksumStyle::kBsd:
      if (d.crc16 || d.crc32)
        return "--sums=bsd holds MD5 and SHA digests; CRC-32 goes to --sums=sfv";
      if (shas == 0) return "--sums=bsd needs a digest: --md5, --sha1, --sha256 or --sha512";
      return {};
  }
  return {};
}

// The usage message for options that do not fit together, or nothing.
UsageCheck CheckCombination(const CliOptions& options) {
  // Help and version need no FILE, so none of the tests below apply to them.
  if (options.help || options.version) return {};
  const bool listed = !options.files_from.empty() || !options.files0_from.empty();
  // This holds for --check too: a checksum file on standard input has to be asked for with "-". A
  // list counts as given by its name alone, without a look at what it holds.
  if (options.files.empty() && !listed) return "no FILE given";
  if (!options.files_from.empty() && !options.files0_from.empty()) {
    return "--files-from and --files0-from cannot be combined";
  }
  // The number of paths in a list is not known here, so --summary refuses a list outright. The
  // test on `files` further down covers the paths given as arguments.
  if (listed && options.format == OutputFormat::kSummary) {
    return "--summary takes exactly one FILE";
  }
  // Two lists were refused above, so at most one of them is standard input; what remains is a
  // clash with a FILE given as "-".
  const bool list_on_stdin = options.files_from == "-" || options.files0_from == "-";
  if (list_on_stdin && std::count(options.files.begin(), options.files.end(), "-") > 0) {
    return "standard input (-) can be read only once";
  }
  // Both kinds are found through the record's content, as OfKinds reads them, so without the
  // content step a filter on them would silently find nothing. The other kinds work without it.
  const KindSet judged =
      static_cast<unsigned>(FileKind::kDisguised) | static_cast<unsigned>(FileKind::kTrailing);
  if (!options.content &&
      ((options.only & judged) != 0 || (options.fail_on & judged) != 0 || options.explain)) {
    return "--no-content cannot be combined with disguised, trailing or --explain";
  }
  if (options.dump && options.format != OutputFormat::kText) {
    return "--dump belongs to the text output";
  }
  const bool summary_or_raw =
      options.format == OutputFormat::kSummary || options.format == OutputFormat::kRawDump;
  // CheckSums has run by now, so the digests tested here include the one it adds for SFV; that
  // format is not among the two refused.
  if (options.digests.Any() && summary_or_raw) {
    return "digests belong to the text, JSON and CSV outputs";
  }
  if (options.sort_column >= 0 && summary_or_raw) {
    return "--sort belongs to the text, --json and --csv outputs";
  }
  if (options.format == OutputFormat::kSummary && options.files.size() != 1) {
    return "--summary takes exactly one FILE";
  }
  // Standard input cannot be rewound to serve a second "-", which would find it already at its
  // end.
  if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
    return "standard input (-) can be read only once";
  }
  return {};
}

}  // namespace

// Options and files may be mixed freely until "--". An error ends the parse at once, so the first
// bad argument is the one reported, and errors of combination appear only when every argument is
// good by itself.
Result<CliOptions, UsageError> ParseCliOptions(int argc, const char* const* argv) {
  CliOptions options;
  ParseState state{options};
  bool options_done = false;
  // The paths take one block, as long as all the arguments at most.
  std::size_t bytes = 0;
  for (int i = 1; i < argc; ++i) bytes += std::string_view(argv[i]).size();
  // std::max keeps an argc of 0 from wrapping round to a huge count. The bytes of the options are
  // counted along with the paths, which costs a little room but saves sorting the arguments out
  // twice.
  options.files.Reserve(static_cast<std::size_t>(std::max(argc, 1) - 1), bytes);
  // The next argument as an option's value, or an empty value when there is none.
  auto next_value = [&](int& i) { return i + 1 < argc ? std::string_view(argv[++i]) : ""; };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" is a file, standard input, and so is an empty argument. After "--" everything is
    // a file, even "--json" or a second "--".
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      options.files.Add(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg.starts_with("--")) {
      std::optional<std::string_view> value;
      const OptionRow* row = FindLongOption(arg, value);
      if (!row) return UsageError("unknown option: " + std::string(arg.substr(0, arg.find('='))));
      const std::string_view name = row->long_name;
      if (!row->takes_value && !row->optional_value && value) {
        return UsageError(std::string(name) + " takes no value");
      }
      // An option that needs a value takes the next argument whatever it looks like, so
      // "--files-from -" works and "--fourcc --json" names a file "--json". An optional value is
      // not looked for there: in "--sums bsd", bsd is a FILE.
      if (row->takes_value && !value) value = next_value(i);
      if (UsageCheck error = row->apply(state, name, value.value_or(""))) return *error;
      continue;
    }
    // Short options bundle as getopt bundles them: "-rj2" is "-r -j 2"; the letter that takes a
    // value takes the rest of the argument, or the next argument when nothing follows it.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const OptionRow* row = FindShortOption(arg[at]);
      if (!row) return UsageError("unknown option: -" + std::string(1, arg[at]));
      std::string_view value;
      // In "-j8" the value is "8", the rest of the argument; in "-rj 8" nothing follows the j, so
      // next_value moves i on and the main loop will not see "8" as a file.
      if (row->takes_value) value = at + 1 < arg.size() ? arg.substr(at + 1) : next_value(i);
      if (UsageCheck error = row->apply(state, row->short_name, value)) return *error;
      // The rest of the argument has been used up as the value; without this stop the "2" of "-j2"
      // would be looked up as an option.
      if (row->takes_value) break;
    }
  }
  // The order decides which message is given when several apply. CheckChecking comes first so that
  // --check with a format or a digest is answered in terms of --check, and CheckCombination comes
  // last because it needs the digests as CheckSums leaves them.
  if (UsageCheck error = CheckChecking(state)) return *error;
  if (UsageCheck error = CheckSums(options)) return *error;
  if (UsageCheck error = CheckCombination(options)) return *error;
  return options;
}

}  // namespace peruton
