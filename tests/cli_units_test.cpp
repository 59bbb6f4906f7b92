// Unit tests of peruton-cli's modules, each called directly: option parsing, the JSON and CSV
// writers, the terminal escapes, the in-order batch, the -r walk, the progress text and the usage
// error line. The run of the command line is tested in-process in cli_run_test and
// cli_run_content_test, and as a whole process in cli_process_test and the other cli_*_test files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/sink.h"
#include "cli/sorted_rows.h"
#include "cli/terminal_text.h"
#include "platform/error_text.h"
#include "testutil.h"
#include "view/csv.h"
#include "view/walk.h"

namespace peruton {
namespace {

// Parses peruton-cli `args` into `options`; returns the usage error, empty when they are good.
std::string Parse(const std::vector<const char*>& args, CliOptions& options) {
  // The name fills argv[0], as a real command line would, so the rows list just the arguments.
  std::vector<const char*> argv{"peruton-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto parsed = ParseCliOptions(static_cast<int>(argv.size()), argv.data());
  if (!parsed) return parsed.Error().text;
  // Reached on success alone; after a usage error the caller's options keep their earlier values.
  options = std::move(*parsed);
  return {};
}

// Whatever bytes go in, the expected output is valid UTF-8. Bad bytes are replaced one for one:
// the overlong C0 AF gives two U+FFFD and F4 90 80 80, which lies past the last code point, gives
// four. Nothing is merged into a single replacement, not even the cut sequence E3 81.
TEST(Json, StringsAreEscapedAndAlwaysUtf8) {
  struct Case {
    const char* name;
    // The row with the NUL gives its length explicitly; a std::string made from the literal alone
    // would end before the NUL.
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "a.zip", "\"a.zip\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"named controls", "\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {"other controls", std::string("\x01\x1F\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"DEL passes", "\x7F", "\"\x7F\""},
      {"japanese", "ぺるとん", "\"ぺるとん\""},
      {"four-byte", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"lone continuation", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"cp932 bytes", "\x82\xA0", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"truncated at end", "\xE3\x81", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    // Starts empty for each row, because AppendJsonString adds to the end of the string it is
    // given.
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.name;
  }
}

// Paths that are not UTF-8 keep their bytes in "path_bytes": two that differ only there, which
// both show U+FFFD in "path", never print alike; a UTF-8 path has no such key.
TEST(Json, PathsThatAreNotUtf8KeepTheirBytes) {
  // The hex covers the whole path and not just the bad bytes: "x", FE, ".txt" becomes 78 fe 2e 74
  // 78 74. Both this path and the one with FF show the same "path", and the hex is what separates
  // them.
  const struct {
    const char* name;
    std::string path;
    std::string keys;  // from "path" up to "name"
  } cases[] = {
      {"utf-8", "ぺるとん.txt", "\"path\":\"ぺるとん.txt\",\"name\""},
      {"0xfe", "x\xFE.txt",
       "\"path\":\"x\xEF\xBF\xBD.txt\",\"path_bytes\":\"78fe2e747874\",\"name\""},
      {"0xff", "x\xFF.txt",
       "\"path\":\"x\xEF\xBF\xBD.txt\",\"path_bytes\":\"78ff2e747874\",\"name\""},
      {"cp932", "\x82\xA0",
       "\"path\":\"\xEF\xBF\xBD\xEF\xBF\xBD\",\"path_bytes\":\"82a0\",\"name\""},
      {"cut sequence", "a\xE3\x81",
       "\"path\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\",\"path_bytes\":\"61e381\",\"name\""},
  };
  for (const auto& c : cases) {
    FileInspection record;
    // The other fields keep their defaults, as the comparison ends at the "name" key.
    record.path = c.path;
    std::string line;
    AppendJsonLine(line, record);
    // Position 1 skips the opening brace. Because the expected text runs on to "name", a
    // "path_bytes" key added to a UTF-8 path would be caught.
    EXPECT_EQ(line.substr(1, c.keys.size()), c.keys) << c.name;
  }
}

// Besides controls, the characters that change text direction are escaped byte by byte in octal:
// U+202E is E2 80 AE and shows as \342\200\256. Left alone, it could make "x", U+202E, "gpj.exe"
// look like a name ending in ".jpg". The "neighbours stay" row holds U+200D, U+202F and U+2065,
// which lie right beside escaped ranges and must pass unchanged, so a range widened by one fails
// here.
TEST(TerminalText, ControlCharactersAreEscapedAsLsShowsThem) {
  struct Case {
    const char* name;
    // In the C1 row the literal is split so that the "2" after \x9B is not taken as a further hex
    // digit of the escape.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "a.zip", "a.zip"},
      {"japanese", "ぺるとん.zip", "ぺるとん.zip"},
      {"line feed", "a\nb", "a\\nb"},
      {"faked block", "x\n  種類: ZIP", "x\\n  種類: ZIP"},
      {"lettered controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"escape sequence", "\033[31mred", "\\033[31mred"},
      {"NUL and US", std::string("\0\x1F", 2), "\\000\\037"},
      {"DEL", "\x7F", "\\177"},
      {"C1 CSI as UTF-8",
       "\xC2\x9B"
       "2J",
       "\\302\\2332J"},
      {"NBSP is printable", "\xC2\xA0", "\xC2\xA0"},
      {"lone byte", "a\x9B", "a\\233"},
      {"cp932 bytes", "\x82\xA0", "\\202\\240"},
      {"right-to-left override", "x\xE2\x80\xAEgpj.exe", "x\\342\\200\\256gpj.exe"},
      {"isolates and marks", "\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C",
       "\\342\\201\\246\\342\\201\\251\\342\\200\\217\\330\\234"},
      {"neighbours stay", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5"},
      {"a database's name with ESC", "PNG \033[2J画像", "PNG \\033[2J画像"},
#ifdef _WIN32
      {"backslash is a separator", "C:\\a\\b", "C:\\a\\b"},
#else
      {"backslash doubled", "a\\nb", "a\\\\nb"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.name;
}

// Cells a spreadsheet would run as formulas, or whose first character it would drop, get an
// apostrophe before them; so does one that begins with an apostrophe, so "'=x" and "=x" stay
// apart. Raw cells stay byte for byte.
TEST(Csv, CellsASpreadsheetWouldRunAreMarked) {
  const struct {
    const char* name;
    std::string cell;
    // The expected field without its line end. The apostrophe goes inside the quotes: "=1,2" needs
    // both and becomes a quoted '=1,2. Just the first character decides, so "a=b+c-d@e" and a
    // formula sign behind a space stay unmarked.
    std::string neutralised;
  } cases[] = {
      {"formula", "=cmd|' /C calc'!A0.csv", "'=cmd|' /C calc'!A0.csv"},
      {"plus", "+1.zip", "'+1.zip"},
      {"minus", "-2.zip", "'-2.zip"},
      {"at", "@SUM(A1).txt", "'@SUM(A1).txt"},
      {"tab", "\tx", "'\tx"},
      {"CR, quoted", "\rx", "\"'\rx\""},
      {"formula with a comma, quoted", "=1,2", "\"'=1,2\""},
      {"apostrophe", "'=x", "''=x"},
      {"inside only", "a=b+c-d@e", "a=b+c-d@e"},
      {"space first", " =x", " =x"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    // The same cell is written both ways, so a row also shows that marking depends on the mode
    // passed in.
    std::string neutralised, raw;
    AppendCsvRecord(neutralised, {c.cell}, CsvCells::kNeutralised);
    AppendCsvRecord(raw, {c.cell}, CsvCells::kRaw);
    EXPECT_EQ(neutralised, c.neutralised + "\r\n") << c.name;
    // The raw expectation is worked out here and not listed in the table. It adds quotes but
    // doubles none, which holds because no row contains a double quote; a new row with one would
    // need that step as well.
    const bool quoted = c.cell.find_first_of("\",\r\n") != std::string::npos;
    EXPECT_EQ(raw, (quoted ? "\"" + c.cell + "\"" : c.cell) + "\r\n") << c.name;
  }
}

// Raw mode is used so that quoting is tested by itself. The line break stays in the field as a
// bare LF, while the record ends in CR LF.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  std::string out;
  AppendCsvRecord(out, {"a.zip", "1,234", "say \"hi\"", "line\nbreak", "", " "}, CsvCells::kRaw);
  EXPECT_EQ(out, "a.zip,\"1,234\",\"say \"\"hi\"\"\",\"line\nbreak\",, \r\n");
}

// Covers which arguments count as files and which formats exclude one another. "--json" after "--"
// is a file name, and an option may follow the file it applies to. The summary takes one file, so
// a second is a usage error and not a second summary.
TEST(Options, ParseTable) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    OutputFormat format;
    // Compared for accepted rows; the 0 in a refused row is a filler.
    std::size_t files;
  } cases[] = {
      {{"a"}, true, OutputFormat::kText, 1},
      {{"--json", "a", "b"}, true, OutputFormat::kJson, 2},
      {{"a", "--raw-dump"}, true, OutputFormat::kRawDump, 1},
      {{"--summary", "a"}, true, OutputFormat::kSummary, 1},
      {{"--dump", "a"}, true, OutputFormat::kText, 1},
      {{"--", "--json"}, true, OutputFormat::kText, 1},
      {{"-"}, true, OutputFormat::kText, 1},
      {{}, false, OutputFormat::kText, 0},
      {{"--bogus", "a"}, false, OutputFormat::kText, 0},
      {{"--json", "--summary", "a"}, false, OutputFormat::kText, 0},
      {{"--summary", "a", "b"}, false, OutputFormat::kText, 0},
      {{"--json", "--dump", "a"}, false, OutputFormat::kText, 0},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error = Parse(c.args, options);
    // The row without arguments has no first element to read, so it gets a fixed label.
    std::string label = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
    if (c.ok) {
      EXPECT_EQ(options.format, c.format) << label;
      EXPECT_EQ(options.files.size(), c.files) << label;
    }
  }
}

// Short options bundle and take their values as getopt's do; long ones take theirs after "=" or
// as the next argument.
TEST(Options, ShortAndLongFormsAsGetoptTakesThem) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    // 0 stands for no job count given. Values from 1 to 1024 are accepted.
    unsigned jobs;
    // A flag takes no value, so "--recursive=yes" fails. Long names must be complete: "--jo" is
    // refused, although getopt_long would accept an unambiguous abbreviation.
    bool recursive;
    // The files in their given order, with options between them taken out. "-" is a file here, and
    // so is "-j1" once it stands after "--".
    StringList files;
  } cases[] = {
      {{"-j1", "a"}, true, 1, false, {"a"}},
      {{"-j", "1", "a"}, true, 1, false, {"a"}},
      {{"-rj2", "a"}, true, 2, true, {"a"}},
      {{"-rj", "2", "a"}, true, 2, true, {"a"}},
      {{"-j2", "-r", "a"}, true, 2, true, {"a"}},
      {{"--jobs=2", "a"}, true, 2, false, {"a"}},
      {{"--jobs", "2", "a"}, true, 2, false, {"a"}},
      {{"-j1024", "a"}, true, 1024, false, {"a"}},
      {{"-r", "-", "a"}, true, 0, true, {"-", "a"}},
      {{"--", "-j1", "-"}, true, 0, false, {"-j1", "-"}},
      {{"", "a", "", "-r"}, true, 0, true, {"", "a", ""}},  // empty paths keep their places
      {{"-j1025", "a"}, false, 0, false, {}},
      {{"-jr", "a"}, false, 0, false, {}},  // "r" is -j's value
      {{"-j"}, false, 0, false, {}},
      {{"--jobs=", "a"}, false, 0, false, {}},
      {{"--recursive=yes", "a"}, false, 0, false, {}},
      {{"-rq", "a"}, false, 0, false, {}},
      {{"--jo", "2", "a"}, false, 0, false, {}},
  };
  for (const Case& c : cases) {
    std::string label;
    // Joins all the arguments, since rows such as "-j1" and "-j1025" can be told apart more easily
    // from the full line than from one word.
    for (const char* arg : c.args) label += std::string(arg) + " ";
    CliOptions options;
    std::string error = Parse(c.args, options);
    EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(options.jobs, c.jobs) << label;
    EXPECT_EQ(options.recursive, c.recursive) << label;
    EXPECT_EQ(options.files, c.files) << label;
  }
  // A request for help is valid without a FILE, and the "r" bundled in front of it is still
  // recorded.
  CliOptions options;
  EXPECT_EQ(Parse({"-rh"}, options), "");
  EXPECT_TRUE(options.help && options.recursive);
}

// A column can be named, numbered or given by its Japanese heading, with ":asc" or ":desc" after
// it. Without a direction the sign is 1, ascending. "size:down" shows that an unknown direction is
// refused and not ignored.
TEST(Options, SortColumns) {
  struct Case {
    const char* value;
    int column;  // -1: usage error
    // 1 sorts upwards and -1 downwards; the 0 of a refused row is not compared.
    int sign;
  } cases[] = {
      {"name", 0, 1},         {"size:desc", 1, -1}, {"ext:asc", 2, 1},
      {"description", 3, 1},  {"hash:desc", 4, -1}, {"result", 5, 1},
      {"サイズ:desc", 1, -1}, {"3", 3, 1},          {"6", -1, 0},
      {"size:down", -1, 0},   {"", -1, 0},          {"Name", -1, 0},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error = Parse({"--sort", c.value, "f"}, options);
    if (c.column < 0) {
      EXPECT_FALSE(error.empty()) << c.value;
    } else {
      EXPECT_EQ(error, "") << c.value;
      EXPECT_EQ(options.sort_column, c.column) << c.value;
      EXPECT_EQ(options.sort_sign, c.sign) << c.value;
    }
  }
}

TEST(Options, DigestsDoNotGoWithTheSummaryOrTheRawDump) {
  for (const char* format : {"--summary", "--raw-dump"}) {
    CliOptions options;
    // Any message will do here; the test fixes that the combination is refused, not how the
    // refusal is worded.
    EXPECT_NE(Parse({format, "--md5", "a"}, options), "") << format;
  }
  CliOptions options;
  // --hash stands for three digests at once. The SHA digests are not part of it and have to be
  // asked for by name.
  ASSERT_EQ(Parse({"--hash", "a"}, options), "");
  EXPECT_TRUE(options.digests.md5 && options.digests.crc16 && options.digests.crc32);
}

// The SHA digests, the checksum-file forms of --sums and the options of checking: what each
// sets, and the combinations that are refused with the message that says why.
TEST(Options, DigestsSumsCheckAndExpect) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    // Compared as a whole, so a change to the wording of a message has to be made here too.
    std::string error;  // empty: accepted
    // Filled by position in the order MD5, CRC-16, CRC-32, SHA-1, SHA-256, SHA-512, and what is
    // left out is false. So {true, false, false, true} means MD5 and SHA-1. A new member in the
    // middle of the struct would shift the meaning of these rows.
    DigestSwitches digests = {};
    // The default matches a plain --sums. The gnu form holds a single digest per list, which is
    // why two digests are refused there and accepted with "bsd", and sfv switches CRC-32 on by
    // itself.
    ChecksumStyle sums = ChecksumStyle::kGnu;
  } cases[] = {
      {"ShaSwitches", {"--sha1", "--sha512", "a"}, "", {false, false, false, true, false, true}},
      {"HashKeepsItsThree", {"--hash", "--sha256", "a"}, "", {true, true, true, false, true}},
      {"SumsGnu", {"--sums", "--sha256", "a"}, "", {false, false, false, false, true}},
      {"SumsBsdSeveral",
       {"--sums=bsd", "--md5", "--sha1", "a"},
       "",
       {true, false, false, true},
       ChecksumStyle::kBsd},
      {"SumsSfvImpliesCrc32", {"--sums=sfv", "a"}, "", {false, false, true}, ChecksumStyle::kSfv},
      {"SumsGnuTwoDigests",
       {"--sums", "--md5", "--sha1", "a"},
       "--sums=gnu holds one digest: --md5, --sha1, --sha256 or --sha512"},
      {"SumsGnuNone",
       {"--sums", "a"},
       "--sums=gnu holds one digest: --md5, --sha1, --sha256 or --sha512"},
      {"SumsGnuCrc",
       {"--sums", "--crc32", "a"},
       "--sums=gnu holds MD5 or SHA digests; CRC-32 goes to --sums=sfv"},
      {"SumsSfvSha", {"--sums=sfv", "--sha256", "a"}, "--sums=sfv holds CRC-32 alone"},
      {"SumsBadStyle", {"--sums=md5", "a"}, "--sums takes gnu, bsd or sfv"},
      // "bsd" is a FILE here: the style comes only after "=".
      {"SumsValueNotTaken", {"--sums", "bsd", "--sha256"}, "", {false, false, false, false, true}},
      {"SumsAndJson",
       {"--json", "--sums", "--sha256", "a"},
       "--sums cannot be combined with another output format"},
      {"Check", {"-c", "--quiet", "--strict", "--ignore-missing", "SUMS"}, ""},
      {"CheckAndDigests",
       {"--check", "--sha256", "SUMS"},
       "--check takes only --quiet, --status, --warn, --strict, --ignore-missing and --jobs"},
      {"CheckAndJson",
       {"--check", "--json", "SUMS"},
       "--check takes only --quiet, --status, --warn, --strict, --ignore-missing and --jobs"},
      {"StrictAlone", {"--strict", "a"}, "--strict belongs to --check and --expect"},
      {"QuietAlone", {"--quiet", "a"}, "--quiet belongs to --check and --expect"},
      {"Expect",
       {"--expect",
        "sha256:"
        "e3b0c44298fc1c149afbf4c8996fb924"
        "27ae41e4649b934ca495991b7852b855",
        "--status", "a"},
       ""},
      {"ExpectTwoFiles", {"--expect", "cbf43926", "a", "b"}, "--expect takes exactly one FILE"},
      {"ExpectAndWarn", {"--expect", "cbf43926", "--warn", "a"}, "--warn belongs to --check"},
      {"ExpectAndCheck",
       {"--expect", "cbf43926", "--check", "a"},
       "--check cannot be combined with --expect"},
      {"ExpectBadLength",
       {"--expect", "abcdef", "a"},
       "--expect takes HEX of 8, 32, 40, 64 or 128 hex digits, or ALGORITHM:HEX with ALGORITHM "
       "one of md5, sha1, sha256, sha512, crc32"},
      {"ExpectNotHex",
       {"--expect", "cbf4392g", "a"},
       "--expect takes HEX of 8, 32, 40, 64 or 128 hex digits, or ALGORITHM:HEX with ALGORITHM "
       "one of md5, sha1, sha256, sha512, crc32"},
      {"ExpectNameAndLengthDisagree",
       {"--expect", "md5:cbf43926", "a"},
       "--expect takes HEX of 8, 32, 40, 64 or 128 hex digits, or ALGORITHM:HEX with ALGORITHM "
       "one of md5, sha1, sha256, sha512, crc32"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    // An accepted row has an empty text, so this one comparison serves both kinds of row.
    EXPECT_EQ(Parse(c.args, options), c.error) << c.name;
    if (!c.error.empty()) continue;
    const DigestSwitches& d = options.digests;
    // Six switches are compared as one value, which also catches a digest that was switched on
    // without being asked for.
    EXPECT_EQ(std::vector<bool>({d.md5, d.crc16, d.crc32, d.sha1, d.sha256, d.sha512}),
              std::vector<bool>({c.digests.md5, c.digests.crc16, c.digests.crc32, c.digests.sha1,
                                 c.digests.sha256, c.digests.sha512}))
        << c.name;
    // Rows with another format leave the style untested, because their table value is just the
    // default.
    if (options.format == OutputFormat::kSums) {
      EXPECT_EQ(options.sums, c.sums) << c.name;
    }
  }
  CliOptions options;
  // Without an algorithm name the length decides: 8 hex digits are 32 bits, so CRC-32. The digits
  // keep the case in which they were typed, so a later comparison has to allow for upper case.
  ASSERT_EQ(Parse({"--expect", "CBF43926", "a"}, options), "");
  EXPECT_EQ(options.expect_algorithm, ChecksumAlgorithm::kCrc32);
  EXPECT_EQ(options.expect, "CBF43926");
  // The last of --quiet, --status and --warn given is the one that holds.
  CliOptions check;
  ASSERT_EQ(Parse({"-c", "--status", "--warn", "SUMS"}, check), "");
  EXPECT_TRUE(check.check_options.warn);
  EXPECT_FALSE(check.check_options.status);
}

// Both catalogue options take their value after "=" or as the next argument. A missing value and
// an empty one are usage errors, so an empty string in the options can stand for a catalogue that
// was not given.
TEST(Options, CatalogueFiles) {
  struct Case {
    std::vector<const char*> args;
    const char* fourcc;
    const char* drivers;
    bool ok;
  } cases[] = {
      {{"--fourcc", "f.txt", "a"}, "f.txt", "", true},
      {{"--drivers=d.txt", "a"}, "", "d.txt", true},
      {{"a", "--fourcc"}, "", "", false},
      {{"--drivers=", "a"}, "", "", false},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error = Parse(c.args, options);
    EXPECT_EQ(error.empty(), c.ok) << c.args.front() << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(options.fourcc_file, c.fourcc);
    EXPECT_EQ(options.drivers_file, c.drivers);
  }
}

// These rules involve more than one option. Standard input can serve as the list or as a FILE but
// not both, and the summary is refused with a list even when no second FILE is named. One unknown
// kind spoils the whole --only value, although "disguised" before it is good.
TEST(Options, ListsAndStandardInputAreCheckedTogether) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--files-from", "-", "-"}, "standard input (-) can be read only once"},
      {{"--files-from", "a", "--files0-from", "b"},
       "--files-from and --files0-from cannot be combined"},
      {{"--summary", "--files-from", "a"}, "--summary takes exactly one FILE"},
      {{"--only", "disguised,bogus", "x"},
       "--only takes KIND[,KIND...], KIND one of mismatch, match, unrecognised, error, missing, "
       "disguised, trailing"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    EXPECT_EQ(Parse(c.args, options), c.error);
  }
  CliOptions options;
  // No FILE is needed when a list supplies the paths, and "-" is kept as it stands to mean
  // standard input.
  EXPECT_EQ(Parse({"--files0-from=-"}, options), "");
  EXPECT_EQ(options.files0_from, "-");
}

// The contract has three parts: each item is worked once, results are emitted in input order, and
// no more than a window of items is under way. Rows with more than one job test the order under
// concurrency, the one with 1 job the simple path. {130, 2, 64, 64} makes the run as large as the
// window, so that a single full run already fills it.
TEST(Batch, EveryItemIsWorkedOnceAndEmittedInOrder) {
  struct Case {
    std::size_t count;
    unsigned jobs;
    // The largest range handed to one work or emit call. Shorter ranges are allowed, as 5 items
    // with a run of 64 require, but empty ones are not.
    std::size_t run;
    std::size_t window;
  } cases[] = {{0, 4, 1, 256},  {1, 4, 64, 256}, {100, 1, 1, 256},   {1000, 2, 1, 256},
               {1000, 8, 1, 3}, {37, 3, 1, 1},   {1000, 2, 64, 256}, {1001, 3, 16, 20},
               {5, 2, 64, 256}, {130, 2, 64, 64}};
  for (const Case& c : cases) {
    // Not atomic: this relies on RunInOrder giving an index to one worker and finishing the work
    // before emit reads the count.
    std::vector<int> worked(c.count, 0);
    std::vector<std::size_t> emitted;
    std::atomic<bool> bad_worker{false};
    std::size_t fetched = 0;  // fetch comes in order and keeps within the window
    std::size_t most_ahead = 0;
    // Written by emit and read by fetch. Being atomic, it stays valid if the two run on different
    // threads.
    std::atomic<std::size_t> emitted_count{0};
    RunInOrder(
        c.jobs,
        [&](std::size_t i) {
          EXPECT_EQ(i, fetched);
          // Returning false ends the input. With a count of 0 this happens on the first call, and
          // nothing may be worked or emitted.
          if (i >= c.count) return false;
          ++fetched;
          // The new item is counted before the subtraction, so the largest value seen is the true
          // number of items held, and it may equal the window but not exceed it.
          most_ahead = std::max(most_ahead, fetched - emitted_count.load());
          return true;
        },
        [&](unsigned worker, std::size_t first, std::size_t count) {
          // Worker numbers run from 0 to jobs - 1, which lets a caller keep state per worker in an
          // array of that size.
          if (worker >= c.jobs) bad_worker = true;
          if (count == 0 || count > c.run) bad_worker = true;
          for (std::size_t i = first; i < first + count; ++i) ++worked[i];
        },
        [&](std::size_t first, std::size_t count) {
          if (count == 0 || count > c.run) bad_worker = true;
          for (std::size_t i = first; i < first + count; ++i) {
            EXPECT_EQ(worked[i], 1);
            // The order of these calls is what the loop after the run compares with 0, 1, 2 and so
            // on.
            emitted.push_back(i);
            ++emitted_count;
          }
        },
        c.run, c.window);
    EXPECT_FALSE(bad_worker);
    EXPECT_LE(most_ahead, std::max<std::size_t>(c.window, 1));
    // A failed length check ends the test before the loop reads past the end of the vector.
    ASSERT_EQ(emitted.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(emitted[i], i);
      EXPECT_EQ(worked[i], 1);
    }
  }
}

// The tree puts a subfolder between two files, a deeper folder inside it, and entries that the
// walk has to pass over. Files are written out of order (c before a), so a sorted result is less
// likely to come from the order of creation.
TEST(Walk, DirectoriesExpandToTheirRegularFilesSortedByName) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path("top/b/inner"));
  std::filesystem::create_directories(dir.Path("elsewhere"));
  dir.Write("top/c.txt", "c");
  dir.Write("top/a.txt", "a");
  dir.Write("top/b/inner/z.bin", "z");
  dir.Write("top/b/y.bin", "y");
  // Lies outside the walked folder and is linked from it, so listing it would mean that the walk
  // followed a directory link.
  dir.Write("elsewhere/hidden.bin", "h");
#ifndef _WIN32
  // Symbolic links need a privilege on Windows, and its FIFOs live outside the file system.
  std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("top/d-link"));
  std::filesystem::create_symlink(dir.Path("top/a.txt"), dir.Path("top/e-file-link"));
  ASSERT_EQ(::mkfifo(dir.Path("top/f-fifo").c_str(), 0600), 0);
#endif

  // A folder, a path that does not exist and a file the folder already yields. Named arguments
  // keep their places after the folder's files, and the duplicate is expected to stay.
  const StringList arguments = {dir.Path("top"), dir.Path("missing.bin"), dir.Path("top/c.txt")};
  FileWalk walk(arguments, true);
  std::vector<std::string> files;
  // Next fills the item and returns false when nothing is left. Even the missing path must not be
  // marked as unlisted; that it is missing is left for later steps to find out.
  for (WalkItem item; walk.Next(item);) {
    EXPECT_FALSE(item.unlisted) << item.path;
    files.push_back(item.path);
  }
  std::vector<std::string> expected = {
      dir.Path("top/a.txt"),       dir.Path("top/b/inner/z.bin"),
      dir.Path("top/b/y.bin"),     dir.Path("top/c.txt"),
#ifndef _WIN32
      dir.Path("top/e-file-link"),
#endif
      dir.Path("missing.bin"),     dir.Path("top/c.txt"),
  };
#ifdef _WIN32
  // Windows joins the folders' entries with its own separator.
  for (std::string& file : files) std::replace(file.begin(), file.end(), '\\', '/');
#endif
  EXPECT_EQ(files, expected);
}

// A list's bytes handed out `chunk` at a time, as a pipe gives them; reads fail with EIO once
// `fail_at` bytes were given.
class ListBytes final : public InputFile {
 public:
  // A chunk of 0 would make reads return nothing without an error, which looks like the end of the
  // data. A fail_at at or beyond the length never takes effect.
  ListBytes(std::string bytes, std::size_t chunk, std::size_t fail_at)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_(fail_at) {}
  // Reports what was read so far and not the full length, as a pipe has no size to tell in
  // advance; a reader that trusted it would stop too early.
  std::uint64_t Size() const override { return position_; }
  std::uint64_t Position() const override { return position_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    // Fails only while bytes remain, so that reading to the end is an ordinary end even when
    // fail_at equals the length.
    if (position_ >= fail_at_ && position_ < bytes_.size()) {
      error_ = EIO;
      return 0;
    }
    // The smallest of four limits: the request, the piece size, the bytes left and the bytes
    // before the failure point. With pieces of 3 and fail_at 4, large requests give 3, then 1,
    // then 0 with EIO. The inner min keeps the unsigned subtraction from wrapping round if the
    // position were past the failure point.
    n = std::min({n, chunk_, bytes_.size() - position_, fail_at_ - std::min(fail_at_, position_)});
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }
  int ReadError() const override { return error_; }

 private:
  std::string bytes_;
  std::size_t chunk_, fail_at_;
  std::size_t position_ = 0;
  int error_ = 0;
};

// A list's entries: its paths as they are, an entry past the path limit as "#N" (N its number),
// a failed read as "!EIO" at the end. Alike whatever pieces the bytes come in.
TEST(PathList, EntriesLineEndsLimitsAndFailures) {
  using namespace std::string_literals;
  // Small enough to test the boundary with short strings: 10 bytes pass and 11 do not. A CR before
  // the LF does not count towards the limit, as the second entry of "at the limit" shows.
  constexpr std::size_t kLimit = 10;
  const std::string over(kLimit + 1, 'x'), at(kLimit, 'y');
  // The name of the injected error as the host names it (EIO's number is another code on Windows).
  const std::string failed = "!" + ErrorName(EIO);
  const struct {
    const char* name;
    // The NUL-ended row uses the s suffix, which keeps the NULs inside the literal as part of the
    // string.
    std::string bytes;
    // With NUL as the separator, LF and CR are ordinary bytes of a name. With LF, a CR is dropped
    // when it ends a line and kept elsewhere.
    char separator;
    // Empty lines yield no entry but still count: in "past the limit at the end" the long name
    // follows "a" and an empty line, so it is number 3. A name "-" comes back as "./-", which
    // keeps it from being taken for standard input.
    std::vector<std::string> entries;
    // By default the read does not fail. In the row with 3, "b" has been read but not its line
    // end, so it is dropped: a name cut short by a failure must not be passed on as a path.
    std::size_t fail_at = std::string::npos;
  } cases[] = {
      {"lines", "a\nb\n", '\n', {"a", "b"}},
      {"last line without its end", "a\nb", '\n', {"a", "b"}},
      {"empty lines passed over", "\n\na\n\n\nb\n\n", '\n', {"a", "b"}},
      {"CR LF", "a\r\nb\r\nc", '\n', {"a", "b", "c"}},
      {"a CR inside a name stays", "a\rb\n\r\n", '\n', {"a\rb"}},
      {"NUL-ended", "a\nb\0c\r\0"s, '\0', {"a\nb", "c\r"}},
      {"dash is a file", "-\n", '\n', {"./-"}},
      {"at the limit", at + "\n" + at + "\r\n", '\n', {at, at}},
      {"past the limit", "a\n" + over + "\nb\n", '\n', {"a", "#2", "b"}},
      {"past the limit at the end", "a\n\n" + over, '\n', {"a", "#3"}},
      {"very long", "a\n" + std::string(200000, 'z') + "\nb", '\n', {"a", "#2", "b"}},
      {"cut by a failed read", "a\nbcd\n", '\n', {"a", failed}, 4},
      {"failed read at an entry's end", "a\nb\n", '\n', {"a", failed}, 3},
      {"failed read at once", "a\n", '\n', {failed}, 0},
  };
  for (const auto& c : cases) {
    // Pieces of 1 split a CR from its LF and a name at each byte, 3 cuts at changing places, and 1
    // << 20 exceeds the longest list, so the piece size no longer limits a read.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
      // The list takes ownership of the reader, so each round builds a new one that starts at the
      // first byte.
      PathList list(std::make_unique<ListBytes>(c.bytes, chunk, c.fail_at), c.separator, kLimit);
      std::vector<std::string> got;
      std::string path;
      // An entry that is neither a path nor the end is one past the limit, and the loop goes on
      // after it.
      for (PathList::Entry entry; (entry = list.Next(path)) != PathList::Entry::kEnd;) {
        got.push_back(entry == PathList::Entry::kPath ? path
                                                      : "#" + std::to_string(list.EntryNumber()));
      }
      // A failed read ends the list just as its real end does, so this check after the loop is
      // what tells a complete list from a broken one.
      if (list.ReadError() != 0) got.push_back("!" + ErrorName(list.ReadError()));
      EXPECT_EQ(got, c.entries);
    }
  }
}

// The name holds an ESC sequence, a BEL and a line feed. Escaped as in the terminal output, they
// can neither command the terminal nor break the progress text into two lines.
TEST(ProgressText, ANameShowsItsControlCharactersEscaped) {
  EXPECT_EQ(ProgressText("a\033]0;x\a\nb", 50, 1000, 2000, 1.0),
            "a\\033]0;x\\a\\nb  50%  1,000 / 2,000 bytes  0 MB/s");
}

TEST(Usage, ABadUsageIsOneLineAndWhereToFindTheHelp) {
  // Collects the error text in memory, so the message and the returned exit status 2 are tested
  // without starting a process.
  StringSink err;
  EXPECT_EQ(ReportUsageError("no FILE given", err), 2);
  EXPECT_EQ(err.Text(),
            "peruton-cli: no FILE given\nTry 'peruton-cli --help' for more information.\n");
}

// A sorted row gives back the whole record, every field the outputs may read, the digest's
// failure and the lookup's findings among them; only the dump is left out when not asked for.
TEST(SortedRows, ARowGivesBackItsWholeRecord) {
  // Builds an equal record on each call, so that one can be handed over to the rows while another
  // stays here for comparison.
  auto make = [] {
    FileInspection r;
    // The byte FF is not valid UTF-8; a row that stored its text converted would not give it back.
    r.path = "dir/\xff name.PNG";
    r.name = "\xff name.PNG";
    r.ext = ".PNG";
    r.exists = true;
    // By position: regular file, size, error number, folder, special and the error of an absent
    // file. The record at the end of this test sets the last four.
    r.lookup = {true, 300000, 0, false, false, 0};
    r.size = 300000;
    r.size_text = "300,000";
    r.recognised = true;
    r.type_code = "EXE";
    r.description = std::string(300, 'd');  // a length above one byte's
    // An empty optional is a third state beside true and false, and it must not come back as
    // false.
    r.ext_matches.reset();
    r.dump = "00000000 4D 5A";
    r.content_asked = true;
    r.content = {
        {"application/x-msdownload",
         "Windows executable",
         true,
         true,
         true,
         true,
         {"META-INF/MANIFEST.MF", "classes.dex"},
         "central directory cut short"},
        NameJudgement::kDisguised,
        TrailingContent{
            "PE", 4096, 123456, {"application/zip", "Zip", false, true, false, false, {}, ""}}};
    DigestResult digest;
    digest.asked = {true, false, true, false, true, false};
    digest.md5 = "0123456789abcdef0123456789abcdef";
    digest.crc32 = "deadbeef";
    digest.sha256 = std::string(64, 'a');
    digest.line = "MD5 = 0123";
    // A negative number checks that the sign survives storage. The same failure is also set on the
    // record itself, since the two are separate fields.
    digest.failure = FileError(kFileChangedText, -5);
    r.digest = digest;
    r.error = FileError(kFileChangedText, -5);
    return r;
  };
  const FileInspection r = make();
  const DigestResult& digest = *r.digest;

  for (const bool keep_dump : {true, false}) {
    // Whether dumps are kept is fixed for the whole set of rows, so both settings need a set of
    // their own.
    SortedRows rows(keep_dump);
    rows.Add(make());
    // An empty record added second but expected first shows that the rows are really sorted, and
    // that fields without a value come back without one.
    rows.Add(FileInspection{});
    // Counts the callbacks. If none came, the expectations inside would be skipped without a
    // failure, so the count is checked afterwards.
    int written = 0;
    rows.WriteSorted(0, 1, [&](const FileInspection& b) {
      // The empty name sorts first.
      if (written++ == 0) {
        EXPECT_FALSE(b.exists);
        EXPECT_FALSE(b.digest.has_value());
        return;
      }
      EXPECT_EQ(b.path, r.path);
      EXPECT_EQ(b.name, r.name);
      EXPECT_EQ(b.ext, r.ext);
      EXPECT_EQ(b.exists, r.exists);
      EXPECT_EQ(b.lookup.regular_file, r.lookup.regular_file);
      EXPECT_EQ(b.lookup.size, r.lookup.size);
      EXPECT_EQ(b.size, r.size);
      EXPECT_EQ(b.size_text, r.size_text);
      EXPECT_EQ(b.recognised, r.recognised);
      EXPECT_EQ(b.type_code, r.type_code);
      EXPECT_EQ(b.description, r.description);
      EXPECT_EQ(b.ext_matches, r.ext_matches);
      // Dropping the dump gives an empty string and leaves the fields around it untouched.
      EXPECT_EQ(b.dump, keep_dump ? r.dump : "");
      EXPECT_EQ(b.content_asked, r.content_asked);
      EXPECT_EQ(b.content.content.mime, r.content.content.mime);
      EXPECT_EQ(b.content.content.description, r.content.content.description);
      EXPECT_EQ(b.content.content.weak, r.content.content.weak);
      EXPECT_EQ(b.content.content.from_signature, r.content.content.from_signature);
      EXPECT_EQ(b.content.judgement, r.content.judgement);
      // Asserted, because the lines below dereference the optional. The assertion leaves just this
      // callback, not the whole test.
      ASSERT_TRUE(b.digest.has_value());
      EXPECT_EQ(b.digest->asked.md5, true);
      EXPECT_EQ(b.digest->asked.crc16, false);
      EXPECT_EQ(b.digest->asked.sha256, true);
      EXPECT_EQ(b.digest->md5, digest.md5);
      EXPECT_EQ(b.digest->crc32, digest.crc32);
      EXPECT_EQ(b.digest->sha256, digest.sha256);
      EXPECT_EQ(b.digest->line, digest.line);
      ASSERT_TRUE(b.digest->failure.has_value());
      // Compares the characters and not the pointers, so the row is free to keep its own copy of
      // the text.
      EXPECT_STREQ(b.digest->failure->what(), kFileChangedText);
      EXPECT_EQ(b.digest->failure->ErrorNumber(), -5);
      ASSERT_TRUE(b.error.has_value());
      EXPECT_STREQ(b.error->what(), kFileChangedText);
      EXPECT_EQ(b.error->ErrorNumber(), -5);
    });
    EXPECT_EQ(written, 2);
  }
  // What the lookup found where no file was, and why it could not look.
  SortedRows rows(false);
  FileInspection folder;
  // Each of the four last values differs from its default here, whereas the first record left them
  // at 0 or false and could not show that they are stored.
  folder.lookup = {false, 0, EACCES, true, true, ENOENT};
  rows.Add(std::move(folder));
  // With a single row the column and the direction do not affect the result.
  rows.WriteSorted(1, -1, [](const FileInspection& b) {
    EXPECT_EQ(b.lookup.error_number, EACCES);
    EXPECT_TRUE(b.lookup.folder);
    EXPECT_TRUE(b.lookup.special);
    EXPECT_EQ(b.lookup.absent_error, ENOENT);
  });
}

}  // namespace
}  // namespace peruton
