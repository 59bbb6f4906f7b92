// peruton-cli's run: workers inspect and digest, results come back in order and are written.
#include "cli/run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/batch.h"
#include "cli/digest.h"
#include "cli/group_digest.h"
#include "cli/output.h"
#include "cli/record.h"
#include "riff/driver_sources.h"
#include "view/analysis_list.h"
#include "view/single_file_view.h"

#ifndef PERUTON_VERSION
#error "PERUTON_VERSION is given by the build"
#endif

namespace peruton {
namespace {

// What one worker thread keeps for all the files it inspects. The workers share one
// TRiffChecker, so the codec catalogue is loaded once per run.
struct Worker {
  explicit Worker(TRiffChecker& riff) : inspector(riff) {}
  HeaderInspector inspector;
  TQuorHashDig digester;
  BatchDigester batch;
};

bool Interrupted(const RunHooks& hooks) {
  return hooks.interrupted && hooks.interrupted->load(std::memory_order_relaxed);
}

int RunSummary(HeaderInspector& inspector, const std::string& path, OutputSink& out,
               OutputSink& err) {
  SingleFileView view(inspector);
  try {
    view.InspectFile(path);
  } catch (const std::exception& e) {
    err.Write("peruton-cli: " + std::string(e.what()) + "\n");
    return 1;
  }
  out.Write(SummaryText(path, view.Fields()));
  return 0;
}

// The digest step of one file: digests the file of `record` unless its header could not be
// read, showing progress, and fills its digest cell.
void Digest(Worker& worker, const DigestRequest& request, ProgressLine& progress,
            const RunHooks& hooks, FileRecord& record) {
  if (record.error) {
    record.digest = NotDigested(request);
  } else {
    const auto start = progress.Time();
    worker.digester.SetPauseHook([&](std::uint64_t position, std::uint64_t size) {
      if (Interrupted(hooks)) worker.digester.Cancel();
      progress.Report(record.name, start, position, size, worker.digester.Progress());
    });
    record.digest = DigestFile(worker.digester, request, record.path);
    worker.digester.SetPauseHook(nullptr);
  }
  record.digest_cell = record.digest->line;
}

// A catalogue file named on the command line must exist: a mistyped name would otherwise pass
// silently as an empty list.
bool CatalogueFileIsThere(const std::string& path, OutputSink& err) {
  if (path.empty() || HostFileSystem().IsRegularFile(path)) return true;
  err.Write("peruton-cli: " + OpenErrorText(path) + "\n");
  return false;
}

void AppendRecord(std::string& out, const CliOptions& options, const FileRecord& record) {
  switch (options.format) {
    case OutputFormat::kJson:
      AppendJsonLine(out, record);
      break;
    case OutputFormat::kCsv:
      AppendCsvRow(out, record);
      break;
    case OutputFormat::kRawDump:
      out += record.dump;
      break;
    default:
      AppendTextBlock(out, record, options.dump);
  }
}

// Indexes of `records` in the order the analysis list puts their rows when sorted by `column`
// in the direction of `sign`. Rows are followed by the ids the list gives them.
std::vector<std::size_t> SortedOrder(const std::vector<FileRecord>& records,
                                     const std::vector<char>& skipped, int column, int sign) {
  AnalysisList list;
  std::unordered_map<std::uint64_t, std::size_t> record_of_id;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (skipped[i]) continue;
    const FileRecord& r = records[i];
    const std::size_t row = list.Append(r.name, {r.size_text, r.ext, r.description, r.digest_cell});
    record_of_id.emplace(list.Rows()[row].id, i);
  }
  list.SortBy(column, sign > 0 ? SortDirection::kAscending : SortDirection::kDescending);
  std::vector<std::size_t> order;
  for (const ReportRow& row : list.Rows()) order.push_back(record_of_id.at(row.id));
  return order;
}

}  // namespace

int ReportUsageError(const std::string& message, OutputSink& err) {
  err.Write("peruton-cli: " + message + "\n" + kCliUsage);
  return 2;
}

int RunCli(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks) {
  if (options.help) {
    out.Write(kCliUsage);
    return 0;
  }
  if (options.version) {
    out.Write("peruton-cli " PERUTON_VERSION "\n");
    return 0;
  }

  if (!CatalogueFileIsThere(options.fourcc_file, err) ||
      !CatalogueFileIsThere(options.drivers_file, err)) {
    return 1;
  }
  std::optional<FileDriverSource> drivers_file;
  if (!options.drivers_file.empty()) drivers_file.emplace(options.drivers_file);
  TRiffChecker riff(drivers_file ? static_cast<const DriverListSource&>(*drivers_file)
                                 : HostDriverListSource());
  if (!options.fourcc_file.empty()) riff.SetFourCCPath(options.fourcc_file);

  if (options.format == OutputFormat::kSummary) {
    HeaderInspector inspector(riff);
    return RunSummary(inspector, options.files.front(), out, err);
  }

  std::vector<std::string> files =
      options.recursive ? ExpandDirectories(options.files) : options.files;
  unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::unique_ptr<Worker>> workers;
  bool keep_dump = options.dump || options.format == OutputFormat::kRawDump;
  for (unsigned i = 0; i < jobs; ++i) {
    workers.push_back(std::make_unique<Worker>(riff));
    workers.back()->inspector.SetBuildDump(keep_dump);
  }
  std::vector<FileRecord> records(files.size());
  std::vector<char> skipped(files.size(), 0);  // not started because of an interrupt
  const DigestRequest& digests = options.digests;
  ProgressLine progress(digests.Any() && hooks.progress, err, hooks.progress_after, hooks.clock);
  const bool sorting = options.sort_column >= 0;

  int status = 0;
  std::string text;
  auto flush = [&] {
    progress.Clear();
    out.Write(text);
    text.clear();
  };
  if (options.format == OutputFormat::kCsv) AppendCsvHeader(text);
  // With digests the files go to the workers in groups that the batch digester reads side by
  // side; a group with one file to digest leaves it to the single-file digester.
  const std::size_t group = digests.Any() ? 2 * workers.front()->batch.Width() : 1;
  const std::size_t groups = (files.size() + group - 1) / group;
  auto group_end = [&](std::size_t g) { return std::min(files.size(), (g + 1) * group); };
  RunInOrder(
      groups, jobs,
      [&](unsigned worker, std::size_t g) {
        std::vector<std::size_t> to_digest;
        for (std::size_t i = g * group; i < group_end(g); ++i) {
          if (Interrupted(hooks)) {
            skipped[i] = 1;
            continue;
          }
          records[i] = InspectRecord(workers[worker]->inspector, files[i]);
          if (!digests.Any()) continue;
          if (records[i].error) {
            Digest(*workers[worker], digests, progress, hooks, records[i]);
          } else {
            to_digest.push_back(i);
          }
        }
        if (to_digest.size() == 1) {
          Digest(*workers[worker], digests, progress, hooks, records[to_digest[0]]);
        }
        if (to_digest.size() < 2) return;
        std::vector<FileRecord*> group_records;
        for (std::size_t i : to_digest) group_records.push_back(&records[i]);
        const std::vector<char> started = DigestGroup(
            workers[worker]->batch, digests, group_records, [&] { return Interrupted(hooks); },
            progress);
        for (std::size_t k = 0; k < to_digest.size(); ++k) {
          if (!started[k]) skipped[to_digest[k]] = 1;
        }
      },
      [&](std::size_t g) {
        for (std::size_t i = g * group; i < group_end(g); ++i) {
          if (skipped[i]) continue;
          const FileRecord& record = records[i];
          if (record.error) {
            flush();  // keep stdout and stderr in argument order on a shared terminal
            err.Write("peruton-cli: " + *record.error + "\n");
            status = 1;
          }
          if (sorting) continue;  // written once all are in
          AppendRecord(text, options, record);
          records[i] = FileRecord();
          // Digests take long: each group's results are shown as soon as they are there.
          if (text.size() >= 1 << 16 || digests.Any()) flush();
        }
      },
      // A digest is long work; a header read takes microseconds.
      digests.Any() ? 1 : 64);
  if (sorting) {
    for (std::size_t i : SortedOrder(records, skipped, options.sort_column, options.sort_sign)) {
      AppendRecord(text, options, records[i]);
    }
  }
  flush();
  return Interrupted(hooks) ? 130 : status;
}

}  // namespace peruton
