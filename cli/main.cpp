// peruton-cli: the header inspection for scripts and machines without a display.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/digest.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/record.h"
#include "riff/driver_sources.h"
#include "view/analysis_list.h"
#include "view/single_file_view.h"

namespace {

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int RunSummary(peruton::HeaderInspector& inspector, const std::string& path) {
  peruton::SingleFileView view(inspector);
  try {
    view.InspectFile(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peruton-cli: %s\n", e.what());
    return 1;
  }
  Write(peruton::SummaryText(path, view.Fields()));
  return 0;
}

// What one worker thread keeps for all the files it inspects. The workers share one
// TRiffChecker, so the codec catalogue is loaded once per run.
struct Worker {
  explicit Worker(peruton::TRiffChecker& riff) : inspector(riff) {}
  peruton::HeaderInspector inspector;
  peruton::TQuorHashDig digester;
};

// Set by Ctrl-C while digests run: the running digests cancel at their next pause, no further
// file is started, and the program exits with status 130.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) {
  interrupted.store(true, std::memory_order_relaxed);
}

// Catches the first Ctrl-C; a second one ends the program at once, as it would without digests.
void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

// Digests the file of `record` unless its header could not be read, showing progress.
void Digest(Worker& worker, const peruton::DigestRequest& request, peruton::ProgressLine& progress,
            peruton::FileRecord& record) {
  if (record.error) {
    record.digest = peruton::NotDigested(request);
  } else {
    const auto start = peruton::ProgressLine::Clock::now();
    worker.digester.SetPauseHook([&](std::uint64_t position, std::uint64_t size) {
      if (interrupted.load(std::memory_order_relaxed)) worker.digester.Cancel();
      progress.Report(record.name, start, position, size, worker.digester.Progress());
    });
    record.digest = peruton::DigestFile(worker.digester, request, record.path);
    worker.digester.SetPauseHook(nullptr);
  }
  record.digest_cell = record.digest->line;
}

// A catalogue file named on the command line must exist: a mistyped name would otherwise pass
// silently as an empty list.
bool CatalogueFileIsThere(const std::string& path) {
  if (path.empty() || peruton::HostFileSystem().IsRegularFile(path)) return true;
  std::fprintf(stderr, "peruton-cli: %s\n", peruton::OpenErrorText(path).c_str());
  return false;
}

void AppendRecord(std::string& out, const peruton::CliOptions& options,
                  const peruton::FileRecord& record) {
  switch (options.format) {
    case peruton::OutputFormat::kJson:
      peruton::AppendJsonLine(out, record);
      break;
    case peruton::OutputFormat::kCsv:
      peruton::AppendCsvRow(out, record);
      break;
    case peruton::OutputFormat::kRawDump:
      out += record.dump;
      break;
    default:
      peruton::AppendTextBlock(out, record, options.dump);
  }
}

// Indexes of the inspected records in the order the analysis list puts its rows when the heading
// of `column` sorts them with sign `sign`.
std::vector<std::size_t> SortedOrder(const std::vector<peruton::FileRecord>& records,
                                     const std::vector<char>& skipped, int column, int sign) {
  peruton::AnalysisList list;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (skipped[i]) continue;
    const peruton::FileRecord& r = records[i];
    list.Append(r.name, {r.size_text, r.ext, r.description, r.digest_cell});
  }
  list.SortBy(column,
              sign > 0 ? peruton::SortDirection::kAscending : peruton::SortDirection::kDescending);
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!skipped[i]) kept.push_back(i);
  }
  std::vector<std::size_t> order;
  for (const peruton::ReportRow& row : list.Rows()) order.push_back(kept[row.id]);
  return order;
}

}  // namespace

int main(int argc, char** argv) {
  peruton::CliOptions options;
  std::string usage_error = peruton::ParseCliOptions(argc, argv, options);
  if (!usage_error.empty()) {
    std::fprintf(stderr, "peruton-cli: %s\n%s", usage_error.c_str(), peruton::kCliUsage);
    return 2;
  }
  if (options.help) {
    Write(peruton::kCliUsage);
    return 0;
  }
  if (options.version) {
    Write("peruton-cli " PERUTON_VERSION "\n");
    return 0;
  }

  if (!CatalogueFileIsThere(options.fourcc_file) || !CatalogueFileIsThere(options.drivers_file)) {
    return 1;
  }
  std::optional<peruton::FileDriverSource> drivers_file;
  if (!options.drivers_file.empty()) drivers_file.emplace(options.drivers_file);
  peruton::TRiffChecker riff(drivers_file
                                 ? static_cast<const peruton::DriverListSource&>(*drivers_file)
                                 : peruton::HostDriverListSource());
  if (!options.fourcc_file.empty()) riff.SetFourCCPath(options.fourcc_file);

  if (options.format == peruton::OutputFormat::kSummary) {
    peruton::HeaderInspector inspector(riff);
    return RunSummary(inspector, options.files.front());
  }

  std::vector<std::string> files =
      options.recursive ? peruton::ExpandDirectories(options.files) : options.files;
  unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::unique_ptr<Worker>> workers;
  bool keep_dump = options.dump || options.format == peruton::OutputFormat::kRawDump;
  for (unsigned i = 0; i < jobs; ++i) {
    workers.push_back(std::make_unique<Worker>(riff));
    workers.back()->inspector.SetBuildDump(keep_dump);
  }
  std::vector<peruton::FileRecord> records(files.size());
  std::vector<char> skipped(files.size(), 0);  // not started because of Ctrl-C
  const peruton::DigestRequest& digests = options.digests;
  if (digests.Any()) CatchInterrupt();
  peruton::ProgressLine progress(digests.Any() && ::isatty(STDERR_FILENO));
  const bool sorting = options.sort_column >= 0;

  int status = 0;
  std::string out;
  if (options.format == peruton::OutputFormat::kCsv) peruton::AppendCsvHeader(out);
  peruton::RunInOrder(
      files.size(), jobs,
      [&](unsigned worker, std::size_t i) {
        if (interrupted.load(std::memory_order_relaxed)) {
          skipped[i] = 1;
          return;
        }
        records[i] = peruton::InspectRecord(workers[worker]->inspector, files[i]);
        if (digests.Any()) Digest(*workers[worker], digests, progress, records[i]);
      },
      [&](std::size_t i) {
        if (skipped[i]) return;
        const peruton::FileRecord& record = records[i];
        if (record.error) {
          progress.Clear();
          Write(out);  // keep stdout and stderr in argument order on a shared terminal
          out.clear();
          std::fflush(stdout);
          std::fprintf(stderr, "peruton-cli: %s\n", record.error->c_str());
          status = 1;
        }
        if (sorting) return;  // printed once all are in
        AppendRecord(out, options, record);
        records[i] = peruton::FileRecord();
        // Digests take long: each file's result is shown as soon as it is there.
        if (out.size() >= 1 << 16 || digests.Any()) {
          progress.Clear();
          Write(out);
          std::fflush(stdout);
          out.clear();
        }
      },
      // A digest is long work; a header read takes microseconds.
      digests.Any() ? 1 : 64);
  if (sorting) {
    for (std::size_t i : SortedOrder(records, skipped, options.sort_column, options.sort_sign)) {
      AppendRecord(out, options, records[i]);
    }
  }
  progress.Clear();
  Write(out);
  return interrupted.load(std::memory_order_relaxed) ? 130 : status;
}
