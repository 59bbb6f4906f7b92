// --check and --expect: checksum files read, the files they name digested on the batch digester
// in groups, the verdicts written in the order of the lines.
#include "cli/check.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/output.h"
#include "cli/stdin_input.h"
#include "cli/terminal_text.h"
#include "hash/batch_digester.h"
#include "hash/checksum_lines.h"
#include "hash/file_digester.h"
#include "hash/md5_lane_kernels.h"
#include "platform/open_files.h"
#include "view/texts.h"

namespace peruton {
namespace {

bool Interrupted(const RunHooks& hooks) {
  return hooks.interrupted && hooks.interrupted->load(std::memory_order_relaxed);
}

// The name as a verdict line shows it: where it holds a newline, escaped behind a backslash (\n,
// \r, \\), as sha256sum shows it; a name without one as it is.
std::string VerdictLine(const std::string& name, const char* verdict) {
  if (name.find('\n') == std::string::npos) return name + ": " + verdict + "\n";
  return "\\" + EscapeName(name) + ": " + verdict + "\n";
}

// What became of one listed file.
struct Verdict {
  enum class Kind { kNotDone, kOk, kFailed, kUnreadable, kIgnored };
  Kind kind = Kind::kNotDone;
  std::string error_line{};  // for kUnreadable: why, on standard error
};

// Why a file the batch could not digest failed, and whether --ignore-missing passes it over.
Verdict Unreadable(const FileSystem& files, const std::string& name,
                   const std::optional<FileError>& failure, bool ignore_missing) {
  Verdict v{Verdict::Kind::kUnreadable};
  if (failure) {
    v.error_line = FileErrorLine(name, failure->what(), failure->ErrorNumber());
    return v;
  }
  // The batch tells a path that is surely no regular file by no failure at all.
  const PathLookup found = files.Lookup(name);
  if (!found.folder && !found.special && found.error_number == 0 && !found.regular_file) {
    if (ignore_missing) return Verdict{Verdict::Kind::kIgnored};
    v.error_line = ErrorLine(name + ": " + kMissingText, 0);
  } else {
    v.error_line = ErrorLine(OpenErrorText(name), found.error_number);
  }
  return v;
}

Verdict Compare(const std::string& expected_hex, const std::string& digest_hex) {
  std::string lower = digest_hex;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Verdict{lower == expected_hex ? Verdict::Kind::kOk : Verdict::Kind::kFailed};
}

// Standard input read once as a listed file ("-" in a checksum file read from elsewhere).
Verdict CheckStandardInput(const RunHooks& hooks, ChecksumAlgorithm algorithm,
                           const std::string& expected_hex, DigestTexts* texts = nullptr) {
  DigestSwitches on;
  SwitchOn(on, algorithm);
  const StandardInputCopy copy = ReadStandardInput(*hooks.standard_input(), on, hooks.interrupted);
  if (copy.interrupted) return Verdict{};
  if (copy.error) {
    return Verdict{Verdict::Kind::kUnreadable,
                   FileErrorLine("-", copy.error->what(), copy.error->ErrorNumber())};
  }
  const DigestResult& d = copy.digest;
  const DigestTexts got{d.md5, d.crc16, d.crc32, d.sha1, d.sha256, d.sha512};
  if (texts) *texts = got;
  // The result's texts are in lower case already.
  return Verdict{TextOf(got, algorithm) == expected_hex ? Verdict::Kind::kOk
                                                        : Verdict::Kind::kFailed};
}

// One run of --check over every checksum file of the options.
class Check {
 public:
  Check(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks)
      : options_(options),
        answer_(options.check_options),
        out_(out),
        err_(err),
        hooks_(hooks),
        files_(hooks.files ? *hooks.files : HostFileSystem()) {
    const std::size_t width = md5::LaneWidth(md5::ActiveLaneKernel());
    // Each job holds at most a lane's width of files open; the rest of the descriptors stay
    // with the process.
    const std::size_t descriptors = RaiseOpenFileLimit();
    const std::size_t usable = descriptors > 32 ? descriptors - 16 : 2;
    const unsigned asked =
        options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs_ = static_cast<unsigned>(
        std::clamp<std::size_t>(usable / width, 1, std::max<unsigned>(asked, 1)));
    group_ = 2 * width;
    batches_.reserve(jobs_);
    for (unsigned i = 0; i < jobs_; ++i) batches_.emplace_back(files_);
  }

  int Execute() {
    bool all_good = true;
    for (const std::string_view name : options_.files) {
      if (Interrupted(hooks_)) break;
      if (!CheckFile(std::string(name))) all_good = false;
    }
    if (Interrupted(hooks_)) return kExitInterrupted;
    if (out_.Error() != 0) return ReportOutputFailure(out_, err_);
    return all_good && err_.Error() == 0 ? kExitOk : kExitFailure;
  }

 private:
  struct Entry {
    std::size_t line_number;
    ChecksumLine line;
    Verdict verdict;
  };

  // The lines of the checksum file `name`, or nullopt when it could not be read (said on err).
  std::optional<std::string> ReadChecksumFile(const std::string& name) {
    const Result<std::unique_ptr<InputFile>> file =
        name == "-" ? hooks_.standard_input() : files_.Open(name);
    if (!file) {
      Write(err_, FileErrorLine(name, file.Error().what(), file.Error().ErrorNumber()));
      return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (const std::size_t got = (*file)->Read(buffer, sizeof buffer)) {
      text.append(buffer, got);
      if (Interrupted(hooks_)) return std::nullopt;
    }
    if ((*file)->ReadError() != 0) {
      Write(err_, FileErrorLine(name, kReadErrorText, (*file)->ReadError()));
      return std::nullopt;
    }
    return text;
  }

  // Checks the files of one checksum file; true when all of them were read and matched.
  bool CheckFile(const std::string& name) {
    const std::optional<std::string> text = ReadChecksumFile(name);
    if (!text) return false;
    const bool from_stdin = name == "-";
    const std::string shown = from_stdin ? "standard input" : TerminalText(name);

    // Every line parsed first: the entries go to the workers, the malformed ones are counted
    // (and warned about in their place among the verdicts).
    std::vector<Entry> entries;
    std::vector<std::size_t> malformed;  // line numbers
    std::size_t line_number = 0;
    for (std::size_t at = 0; at < text->size();) {
      std::size_t end = text->find('\n', at);
      if (end == std::string::npos) end = text->size();
      std::string_view line(text->data() + at, end - at);
      at = end + 1;
      ++line_number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ChecksumLine parsed = reader_.Parse(line, from_stdin);
      if (parsed.kind == ChecksumLine::Kind::kMalformed) malformed.push_back(line_number);
      if (parsed.kind == ChecksumLine::Kind::kEntry) {
        entries.push_back(Entry{line_number, std::move(parsed), Verdict{}});
      }
    }

    Counts counts;
    std::size_t next_malformed = 0;
    auto warn_malformed_before = [&](std::size_t line) {
      for (; next_malformed < malformed.size() && malformed[next_malformed] < line;
           ++next_malformed) {
        if (answer_.warn) {
          Write(err_, "peruton-cli: " + shown + ": " + std::to_string(malformed[next_malformed]) +
                          ": improperly formatted checksum line\n");
        }
      }
    };
    bool cut = false;  // an entry was not done for an interrupt: nothing after it is written
    RunInOrder(
        jobs_, [&](std::size_t i) { return i < entries.size() && !Interrupted(hooks_); },
        [&](unsigned worker, std::size_t first, std::size_t count) {
          DigestGroup(batches_[worker], entries, first, count);
        },
        [&](std::size_t first, std::size_t count) {
          std::string lines;
          for (std::size_t i = first; i < first + count && !cut; ++i) {
            Entry& e = entries[i];
            if (e.verdict.kind == Verdict::Kind::kNotDone) {
              cut = true;
              break;
            }
            Flush(lines);
            warn_malformed_before(e.line_number);
            Tell(e, counts, lines);
          }
          Flush(lines);
        },
        std::max<std::size_t>(1, std::min(group_, (entries.size() + jobs_ - 1) / jobs_)));
    if (cut || Interrupted(hooks_)) return false;
    warn_malformed_before(line_number + 1);
    return Summarise(shown, counts, malformed.size());
  }

  struct Counts {
    std::size_t unreadable = 0, mismatched = 0, matched = 0, properly_formatted = 0;
  };

  // Digests entries [first, first + count) with one batch, standard input apart.
  void DigestGroup(BatchDigester& batch, std::vector<Entry>& entries, std::size_t first,
                   std::size_t count) {
    std::vector<std::string> paths;
    std::vector<std::size_t> of_path;
    DigestSwitches on;
    for (std::size_t i = first; i < first + count; ++i) {
      Entry& e = entries[i];
      if (e.line.name == "-") {
        const std::lock_guard<std::mutex> lock(stdin_mutex_);
        e.verdict = CheckStandardInput(hooks_, e.line.algorithm, e.line.hex);
        continue;
      }
      SwitchOn(on, e.line.algorithm);
      paths.push_back(e.line.name);
      of_path.push_back(i);
    }
    if (paths.empty()) return;
    batch.SetUse(on);
    batch.SetStopRequest([this] { return Interrupted(hooks_); });
    batch.DigestAll(paths, [&](std::size_t k, BatchDigest d) {
      Entry& e = entries[of_path[k]];
      switch (d.outcome) {
        case BatchDigest::Outcome::kDigested: {
          const DigestTexts texts{d.md5, d.crc16, d.crc32, d.sha1, d.sha256, d.sha512};
          e.verdict = Compare(e.line.hex, TextOf(texts, e.line.algorithm));
          break;
        }
        case BatchDigest::Outcome::kFailed:
          e.verdict = Unreadable(files_, e.line.name, d.failure, answer_.ignore_missing);
          break;
        default:
          e.verdict = Verdict{};  // stopped by the interrupt
      }
    });
    batch.SetStopRequest(nullptr);
  }

  // Counts the verdict of `e` and writes its lines.
  void Tell(const Entry& e, Counts& counts, std::string& lines) {
    ++counts.properly_formatted;
    switch (e.verdict.kind) {
      case Verdict::Kind::kOk:
        ++counts.matched;
        if (!answer_.status && !answer_.quiet) lines += VerdictLine(e.line.name, "OK");
        break;
      case Verdict::Kind::kFailed:
        ++counts.mismatched;
        if (!answer_.status) lines += VerdictLine(e.line.name, "FAILED");
        break;
      case Verdict::Kind::kUnreadable:
        ++counts.unreadable;
        // The reason goes first, on standard error, as sha256sum writes it.
        Write(err_, e.verdict.error_line);
        if (!answer_.status) lines += VerdictLine(e.line.name, "FAILED open or read");
        break;
      default:
        break;  // passed over by --ignore-missing
    }
  }

  // The warnings after one checksum file, and whether it passed.
  bool Summarise(const std::string& shown, const Counts& c, std::size_t malformed) {
    auto plural = [](std::size_t n, const char* one, const char* many) {
      return "peruton-cli: WARNING: " + std::to_string(n) + (n == 1 ? one : many) + "\n";
    };
    if (c.properly_formatted == 0) {
      Write(err_, "peruton-cli: " + shown + ": no properly formatted checksum lines found\n");
    } else if (!answer_.status) {
      if (malformed) {
        Write(err_, plural(malformed, " line is improperly formatted",
                           " lines are improperly formatted"));
      }
      if (c.unreadable) {
        Write(err_, plural(c.unreadable, " listed file could not be read",
                           " listed files could not be read"));
      }
      if (c.mismatched) {
        Write(err_, plural(c.mismatched, " computed checksum did NOT match",
                           " computed checksums did NOT match"));
      }
      if (answer_.ignore_missing && c.matched == 0) {
        Write(err_, "peruton-cli: " + shown + ": no file was verified\n");
      }
    }
    return c.properly_formatted > 0 && c.matched > 0 && c.mismatched == 0 && c.unreadable == 0 &&
           (!answer_.strict || malformed == 0);
  }

  void Flush(std::string& lines) {
    if (lines.empty()) return;
    Write(out_, lines);
    lines.clear();
  }
  static void Write(OutputSink& sink, const std::string& text) { sink.Write(text); }

  const CliOptions& options_;
  const CheckOptions& answer_;
  OutputSink& out_;
  OutputSink& err_;
  const RunHooks& hooks_;
  const FileSystem& files_;
  unsigned jobs_ = 1;
  std::size_t group_ = 1;
  std::vector<BatchDigester> batches_;
  ChecksumLineReader reader_;
  std::mutex stdin_mutex_;
};

}  // namespace

int RunCheck(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks) {
  return Check(options, out, err, hooks).Execute();
}

int RunExpect(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks) {
  const std::string path(options.files.front());
  const CheckOptions& answer = options.check_options;
  const ChecksumAlgorithm algorithm = options.expect_algorithm;
  std::string expected = options.expect;
  for (char& c : expected) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  Verdict verdict;
  DigestTexts texts;
  if (path == "-") {
    verdict = CheckStandardInput(hooks, algorithm, expected, &texts);
  } else {
    const FileSystem& files = hooks.files ? *hooks.files : HostFileSystem();
    FileDigester digester(files);
    DigestSwitches on;
    SwitchOn(on, algorithm);
    digester.SetSwitches(on);
    digester.SetPauseHook([&](std::uint64_t, std::uint64_t) {
      if (Interrupted(hooks)) digester.Cancel();
    });
    const DigestResult digest = digester.HashFile(path);
    if (digest.ok) {
      texts = DigestTexts{digest.md5,  digest.crc16,  digest.crc32,
                          digest.sha1, digest.sha256, digest.sha512};
      verdict = Compare(expected, TextOf(texts, algorithm));
    } else if (!Interrupted(hooks)) {
      verdict = Unreadable(files, path, digest.failure, false);
    }
  }
  if (Interrupted(hooks) || verdict.kind == Verdict::Kind::kNotDone) return kExitInterrupted;
  std::string line;
  switch (verdict.kind) {
    case Verdict::Kind::kOk:
      if (!answer.status && !answer.quiet) line = VerdictLine(path, "OK");
      break;
    case Verdict::Kind::kFailed: {
      if (answer.status) break;
      line = VerdictLine(path, "FAILED");
      std::string digest = TextOf(texts, algorithm);
      for (char& c : digest) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
      }
      err.Write("peruton-cli: " + TerminalText(path) + ": " + ChecksumTag(algorithm) + " is " +
                digest + ", not " + expected + "\n");
      break;
    }
    default:
      err.Write(verdict.error_line);
      if (!answer.status) line = VerdictLine(path, "FAILED open or read");
  }
  if (!line.empty() && !out.Write(line)) return ReportOutputFailure(out, err);
  return verdict.kind == Verdict::Kind::kOk && err.Error() == 0 ? kExitOk : kExitFailure;
}

}  // namespace peruton
