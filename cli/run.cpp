// peruton-cli's run: workers inspect and digest, results come back in order and are written.
#include "cli/run.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/check.h"
#include "cli/file_kinds.h"
#include "cli/group_digest.h"
#include "cli/output.h"
#include "cli/sorted_rows.h"
#include "cli/stdin_input.h"
#include "cli/sums.h"
#include "cli/terminal_text.h"
#include "content/families.h"
#include "hash/digest_result.h"
#include "inspect/dump.h"
#include "platform/error_text.h"
#include "platform/numfmt.h"
#include "platform/open_files.h"
#include "riff/driver_sources.h"
#include "view/csv.h"
#include "view/heads_ahead.h"
#include "view/single_file_view.h"
#include "view/walk.h"

#ifndef PERUTON_VERSION
#error "PERUTON_VERSION is given by the build"
#endif

namespace peruton {
namespace {

// The output gathers whole records and goes out once it holds this much, in few writes.
constexpr std::size_t kFlushBytes = 1 << 16;

bool Interrupted(const RunHooks& hooks) {
  return hooks.interrupted && hooks.interrupted->load(std::memory_order_relaxed);
}

// A catalogue file named on the command line must exist: a mistyped name would otherwise pass
// silently as an empty list.
bool CatalogueFileIsThere(const FileSystem& files, const std::string& path, OutputSink& err) {
  if (path.empty() || files.IsRegularFile(path)) return true;
  err.Write(ErrorLine(OpenErrorText(path), 0));
  return false;
}

// A path named where a file is wanted that is a folder (without -r, or from a list) or a FIFO,
// a socket or a device is an error of its own, not a missing file: something is there. It was
// never opened, as an open or a read of one can wait for ever or never end.
void NameWhatIsThere(FileInspection& record) {
  if (record.exists) return;
  if (record.lookup.folder) {
    record.error = FileError(OpenErrorText(record.path), FolderErrorNumber());
  } else if (record.lookup.special) {
    record.error = FileError(kNotRegularFileText, 0);
  } else {
    return;
  }
  record.exists = true;
}

// The standard-error line of a path where nothing is, as md5sum and cat write it:
// "peruton-cli: PATH: No such file or directory".
std::string MissingLine(const FileInspection& record) {
  if (record.lookup.absent_error == 0) return ErrorLine(record.path + ": " + kMissingText, 0);
  return ErrorLine(record.path, record.lookup.absent_error);
}

// Says once, after the rows that went without it, what the codec catalogue could not load.
void ReportCatalogueNotes(const CodecCatalogue& catalogue, OutputSink& err) {
  for (const std::string& note : catalogue.LoadNotes()) err.Write(ErrorLine(note, 0));
}

// Says once what the file-type database and the table of families could not load.
void ReportContentNotes(OutputSink& err) {
  std::vector<std::string> notes = HostContentDatabase().LoadNotes();
  for (std::string& note : FamiliesLoadNotes()) notes.push_back(std::move(note));
  for (const std::string& note : notes) err.Write("peruton-cli: " + TerminalText(note) + "\n");
}

// Appends the record in the output form asked for. False when the form cannot hold it (a name
// that an SFV file cannot hold): nothing of it was written.
bool AppendRecord(std::string& out, const CliOptions& options, const FileInspection& record) {
  switch (options.format) {
    case OutputFormat::kSums:
      return AppendSumsLines(out, options.sums, options.digests, record);
    case OutputFormat::kJson:
      AppendJsonLine(out, record, options.explain);
      break;
    case OutputFormat::kCsv:
      AppendCsvRow(out, record, options.csv_raw ? CsvCells::kRaw : CsvCells::kNeutralised);
      break;
    case OutputFormat::kRawDump:
      out += record.dump;
      break;
    default:
      AppendTextBlock(out, record, options.dump, options.explain);
  }
  return true;
}

// The error line of a record that --sums could not write.
std::string UnwritableLine(const FileInspection& record) {
  return ErrorLine(record.path + ": an SFV file cannot hold this name", 0);
}

// How many jobs run, and how many files a job's group holds open at once.
struct JobShape {
  unsigned jobs;
  std::size_t group;
};

// Each job holds the files of its group open from their header read to their digest, and one
// more for an AVI walk; the rest of the descriptors are kept for the process itself (standard
// streams, catalogue files, the codec libraries as they load). Jobs and groups are cut to what
// the open-file limit (raised first as far as it goes) leaves, so that no file fails for want
// of a descriptor; a group holds at most `widest_group` files.
JobShape FitToOpenFileLimit(unsigned asked_jobs, std::size_t widest_group) {
  const std::size_t descriptors = RaiseOpenFileLimit();
  constexpr std::size_t kReservedDescriptors = 16;
  const std::size_t usable = descriptors > 2 * kReservedDescriptors
                                 ? descriptors - kReservedDescriptors
                                 : std::max<std::size_t>(descriptors / 2, 2);
  JobShape shape;
  shape.jobs = static_cast<unsigned>(
      std::min<std::size_t>(asked_jobs, std::max<std::size_t>(usable / 2, 1)));
  shape.group = std::clamp<std::size_t>(usable / shape.jobs - 1, 1, widest_group);
  return shape;
}

// One run over the files of the options. Workers inspect; the calling thread writes.
class Run {
 public:
  Run(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks)
      : options_(options),
        out_(out),
        err_(err),
        hooks_(hooks),
        files_(hooks.files ? *hooks.files : HostFileSystem()),
        progress_(options.digests.Any() && hooks.progress, err, hooks.progress_after, hooks.clock) {
    if (!options.drivers_file.empty()) drivers_file_.emplace(options.drivers_file);
  }

  int Execute();

 private:
  // What one worker thread keeps for all the files it inspects. The workers share one
  // AviInspector and its catalogue, so the catalogue is loaded once per run.
  struct Worker {
    Worker(AviInspector& riff, const FileSystem& files)
        : inspector(riff, files), digester(files), batch(files) {}
    HeaderInspector inspector;
    FileDigester digester;
    BatchDigester batch;
    // Where the host has one and nothing is digested: the files of a run are looked up, opened
    // and read a batch at a time.
    std::unique_ptr<HeadBatch> heads;
  };
  // One item of the walk on its way through the workers.
  struct Slot {
    WalkItem item;
    FileInspection record;
    bool skipped = false;  // not done because of an interrupt
  };

  // The run's codec catalogue and the AVI walker over it, shared by the workers and standard
  // input.
  void MakeRiff();
  // The list of --files-from or --files0-from at `path` ("-": standard input), read as a stream
  // whatever it is, or null when it cannot be opened, which is said on standard error as an
  // error of the run; the arguments are inspected all the same.
  std::unique_ptr<PathList> OpenPathList(const std::string& path);
  int Summary(AviInspector& riff);
  void Inspect(Worker& worker, Slot* const* slots, std::size_t count);
  void Digest(Worker& worker, FileInspection& record);
  FileInspection InspectStandardInput();
  void Emit(Slot& slot);
  void Flush();
  void ReportError(const std::string& line);
  int Status();
  // The path of the list of --files-from or --files0-from; empty without one.
  const std::string& ListPath() const {
    return options_.files0_from.empty() ? options_.files_from : options_.files0_from;
  }

  const CliOptions& options_;
  OutputSink& out_;
  OutputSink& err_;
  const RunHooks& hooks_;
  const FileSystem& files_;
  std::optional<FileDriverSource> drivers_file_;
  ProgressLine progress_;
  std::optional<CodecCatalogue> catalogue_;
  std::optional<AviInspector> riff_;
  std::optional<SortedRows> sorted_;
  std::string text_;                     // output not yet written
  std::atomic<bool> out_failed_{false};  // read by the walk on the workers: stop at once
  int status_ = 0;
  bool fail_kind_seen_ = false;
  bool cut_ = false;  // a file was not done for an interrupt: nothing after it is written
};

void Run::MakeRiff() {
  catalogue_.emplace(
      drivers_file_ ? static_cast<const DriverListSource&>(*drivers_file_) : HostDriverListSource(),
      files_);
  if (!options_.fourcc_file.empty()) catalogue_->SetFourCCPath(options_.fourcc_file);
  riff_.emplace(*catalogue_, files_);
}

int Run::Summary(AviInspector& riff) {
  const std::string path(options_.files.front());
  std::optional<StandardInputCopy> copy;
  std::optional<StandardInputFiles> files;
  if (path == "-") {
    copy = ReadStandardInput(*hooks_.standard_input(), options_.digests, hooks_.interrupted);
    if (Interrupted(hooks_)) return Status();
    if (copy->error) {
      err_.Write(FileErrorLine(path, copy->error->what(), copy->error->ErrorNumber()));
      return kExitFailure;
    }
    files.emplace(*copy, files_);
  }
  // The walker reads the file the header was read from, standard input's head included.
  HeaderInspector inspector(riff, files ? static_cast<const FileSystem&>(*files) : files_);
  SingleFileView view(inspector);
  if (const std::optional<FileError> error = view.InspectFile(path)) {
    err_.Write(FileErrorLine(path, error->what(), error->ErrorNumber()));
    return kExitFailure;
  }
  FileInspection& record = view.Inspection();
  NameWhatIsThere(record);
  if (record.error) {
    err_.Write(FileErrorLine(path, record.error->what(), record.error->ErrorNumber()));
    return kExitFailure;
  }
  if (!record.exists) {
    err_.Write(MissingLine(record));
    status_ = kExitFailure;
  }
  if (options_.only || options_.fail_on) {
    // The kind of the file the summary shows; standard input has no name to agree or not.
    if (path == "-") record.ext_matches.reset();
    fail_kind_seen_ = OfKinds(options_.fail_on, record);
    if (options_.only && !OfKinds(options_.only, record)) return Status();
  }
  out_.Write(SummaryText(path, view.Fields(), record.exists));
  return Status();
}

// The digest step of one file: digests the file of `record`, from the open its header was read
// from, unless that read failed, showing progress, and fills its digest cell; a digest that
// failed makes the record an error.
void Run::Digest(Worker& worker, FileInspection& record) {
  const DigestRequest& request = options_.digests;
  if (record.error) {
    TakeDigest(record, NotDigested(request));
  } else {
    const auto start = progress_.Time();
    worker.digester.SetPauseHook([&](std::uint64_t position, std::uint64_t size) {
      if (Interrupted(hooks_)) worker.digester.Cancel();
      progress_.Report(record.name, start, position, size, worker.digester.Progress());
    });
    worker.digester.SetSwitches(request);
    TakeDigest(record, worker.digester.HashOpenedFile(std::move(record.opened)));
    worker.digester.SetPauseHook(nullptr);
  }
}

// Standard input, read once: the header from its head, size and digests over all of it.
FileInspection Run::InspectStandardInput() {
  const StandardInputCopy copy =
      ReadStandardInput(*hooks_.standard_input(), options_.digests, hooks_.interrupted);
  FileInspection record;
  if (copy.error) {
    record.path = record.name = "-";
    record.exists = true;
    record.content_asked = WantsContent(options_);
    record.error = *copy.error;
    record.size = static_cast<std::int64_t>(copy.size);
    record.size_text = FormatSizeText(record.size);
  } else {
    const StandardInputFiles files(copy, files_);
    HeaderInspector inspector(*riff_, files);
    inspector.SetBuildDump(options_.dump || options_.format == OutputFormat::kRawDump);
    record = InspectPath(inspector, "-", InspectOptions{false, WantsContent(options_)});
  }
  // It has no name, so its extension neither agrees nor disagrees.
  record.ext_matches.reset();
  if (options_.digests.Any()) {
    TakeDigest(record, record.error ? NotDigested(options_.digests) : copy.digest);
  }
  return record;
}

// Inspects a run of slots. Their digests are the digest step: a group of files is read side by
// side on the batch digester, a single file on the single-file digester.
void Run::Inspect(Worker& worker, Slot* const* slots, std::size_t count) {
  std::vector<Slot*> to_digest;
  HeadsAhead heads(worker.heads.get(), WantsContent(options_) ? kKeptHeadBytes : kHeaderSize);
  for (std::size_t k = 0; k < count; ++k) {
    Slot& slot = *slots[k];
    FileHead* const prefetched =
        heads.Next([&](std::size_t j) { return k + j < count ? &slots[k + j]->item : nullptr; });
    if (slot.item.unlisted) continue;
    if (Interrupted(hooks_)) {
      slot.skipped = true;
      continue;
    }
    if (slot.item.path == "-") {
      slot.record = InspectStandardInput();
      // Read in part, its size, kind and digests would not be those of the stream.
      if (Interrupted(hooks_)) slot.skipped = true;
      continue;
    }
    slot.record =
        InspectPath(worker.inspector, slot.item.path,
                    InspectOptions{options_.digests.Any(), WantsContent(options_), prefetched});
    NameWhatIsThere(slot.record);
    if (!options_.digests.Any()) continue;
    if (slot.record.error) {
      Digest(worker, slot.record);  // not digested: its cell tells so
    } else {
      to_digest.push_back(&slot);
    }
  }
  if (to_digest.size() == 1) Digest(worker, to_digest.front()->record);
  if (to_digest.size() < 2) return;
  std::vector<FileInspection*> records;
  for (Slot* slot : to_digest) records.push_back(&slot->record);
  const std::vector<char> started = DigestGroup(
      worker.batch, options_.digests, records, [this] { return Interrupted(hooks_); }, progress_);
  for (std::size_t k = 0; k < to_digest.size(); ++k) {
    if (!started[k]) to_digest[k]->skipped = true;
  }
}

void Run::Flush() {
  progress_.Clear();
  if (text_.empty()) return;
  if (!out_.Write(text_)) out_failed_ = true;
  text_.clear();
}

// Writes what is waiting first, so stdout and stderr keep their order on a shared terminal.
void Run::ReportError(const std::string& line) {
  Flush();
  err_.Write(line);
  status_ = kExitFailure;
}

void Run::Emit(Slot& slot) {
  // After an interrupt the output is the files before the first one not done, in their order,
  // whatever other workers had finished beyond it.
  if (slot.skipped) cut_ = true;
  if (cut_) return;
  if (slot.item.unlisted) {
    ReportError(ErrorLine(FolderErrorText(slot.item.path), slot.item.error_number));
    return;
  }
  if (slot.item.too_long_entry != 0) {
    // Named by its place in the list: its bytes were passed over, not kept.
    ReportError(ErrorLine(ListPath() + (options_.files0_from.empty() ? ": line " : ": entry ") +
                              std::to_string(slot.item.too_long_entry),
                          PathTooLongErrorNumber()));
    return;
  }
  FileInspection& record = slot.record;
  if (record.error)
    ReportError(FileErrorLine(record.path, record.error->what(), record.error->ErrorNumber()));
  // A missing path is an error on standard error in every form, a checksum file's included (it
  // gets no line there, as in sha256sum).
  if (!record.exists) ReportError(MissingLine(record));
  if (OfKinds(options_.fail_on, record)) fail_kind_seen_ = true;
  if (!options_.only || OfKinds(options_.only, record)) {
    if (sorted_) {
      sorted_->Add(std::move(record));  // written once all are in
    } else {
      if (!AppendRecord(text_, options_, record)) ReportError(UnwritableLine(record));
      if (text_.size() >= kFlushBytes) Flush();
    }
  }
  record = FileInspection();
}

int Run::Status() {
  if (Interrupted(hooks_)) return kExitInterrupted;
  if (out_.Error() != 0) return ReportOutputFailure(out_, err_);
  if (status_ != kExitOk || err_.Error() != 0) return kExitFailure;
  return fail_kind_seen_ ? kExitKindSeen : kExitOk;
}

std::unique_ptr<PathList> Run::OpenPathList(const std::string& path) {
  Result<std::unique_ptr<InputFile>> file =
      path == "-" ? hooks_.standard_input() : files_.OpenStream(path);
  if (!file) {
    ReportError(ErrorLine(file.Error().what(), file.Error().ErrorNumber()));
    return nullptr;
  }
  return std::make_unique<PathList>(*std::move(file), options_.files0_from.empty() ? '\n' : '\0',
                                    PathLimit());
}

int Run::Execute() {
  if (!CatalogueFileIsThere(files_, options_.fourcc_file, err_) ||
      !CatalogueFileIsThere(files_, options_.drivers_file, err_)) {
    return kExitFailure;
  }
  MakeRiff();
  if (options_.format == OutputFormat::kSummary) {
    const int status = Summary(*riff_);
    ReportCatalogueNotes(*catalogue_, err_);
    return status;
  }

  if (WantsContent(options_)) {
    // Loaded here, before the workers: a damaged cache changes the environment QtCore reads.
    (void)HostContentDatabase();
    ReportContentNotes(err_);
  }
  const unsigned asked_jobs =
      options_.jobs ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  const JobShape shape =
      FitToOpenFileLimit(asked_jobs, 2 * md5::LaneWidth(md5::ActiveLaneKernel()));
  unsigned jobs = shape.jobs;
  std::vector<std::unique_ptr<Worker>> workers;
  const bool keep_dump = options_.dump || options_.format == OutputFormat::kRawDump;
  // Memory short for a worker is no failure: the run goes on with those made, at least one.
  int fewer_error = 0;
  try {
    for (unsigned i = 0; i < jobs; ++i) {
      workers.push_back(std::make_unique<Worker>(*riff_, files_));
      workers.back()->inspector.SetBuildDump(keep_dump);
      // A digest keeps its file open past the run's batch. The batch holds a group's worth of
      // files open at once, as a digest's group does, less one for its ring.
      if (!options_.digests.Any() && &files_ == &HostFileSystem() && shape.group > 1) {
        workers.back()->heads = HostHeadBatch(shape.group - 1);
      }
    }
  } catch (const std::bad_alloc&) {
    if (workers.empty()) throw;
    fewer_error = ENOMEM;
    jobs = static_cast<unsigned>(workers.size());
  }
  if (options_.sort_column >= 0) sorted_.emplace(keep_dump);
  // Room for what waits to be written, taken once: a buffer that doubled its way up would touch
  // fresh memory at each step, and a first touch of memory costs more than a file's inspection
  // on some virtual machines.
  text_.reserve(2 * kFlushBytes);
  if (options_.format == OutputFormat::kCsv) AppendCsvHeader(text_, WantsContent(options_));

  // The paths of --files-from or --files0-from follow those of the arguments.
  const std::string& list_path = ListPath();
  std::unique_ptr<PathList> list;
  if (!list_path.empty()) list = OpenPathList(list_path);

  // With digests the files go to the workers in groups that the batch digester reads side by
  // side; a header read alone takes microseconds, so those go in long runs.
  const std::size_t run = options_.digests.Any() ? shape.group : 64;
  std::size_t window = run * std::max<std::size_t>(4, 2 * std::size_t{jobs});
  std::vector<Slot> slots;
  // The ring of slots shrinks with the memory there is, down to the smallest that keeps every
  // job busy; fewer jobs then.
  for (;;) {
    try {
      slots.resize(window);
      break;
    } catch (const std::bad_alloc&) {
      if (jobs == 1) throw;
      fewer_error = ENOMEM;
      jobs = std::max(jobs / 2, 1u);
      window = run * std::max<std::size_t>(4, 2 * std::size_t{jobs});
    }
  }
  FileWalk walk(options_.files, options_.recursive, list.get());
  RunInOrder(
      jobs,
      [&](std::size_t i) {
        if (out_failed_ || Interrupted(hooks_)) return false;
        Slot& slot = slots[i % window];
        slot.skipped = false;
        return walk.Next(slot.item);
      },
      [&](unsigned worker, std::size_t first, std::size_t count) {
        std::vector<Slot*> run_slots;
        for (std::size_t i = first; i < first + count; ++i) run_slots.push_back(&slots[i % window]);
        Inspect(*workers[worker], run_slots.data(), count);
      },
      [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) Emit(slots[i % window]);
        // Digests take long: the results of each group are shown as soon as they are there.
        if (options_.digests.Any()) Flush();
      },
      run, window,
      [&](unsigned running, int error_number) {
        // Said once, before any row: the run goes on with the jobs it has.
        if (running < shape.jobs) {
          err_.Write(ErrorLine(std::to_string(running) + (running == 1 ? " job" : " jobs") +
                                   " instead of " + std::to_string(shape.jobs),
                               error_number != 0 ? error_number : fewer_error));
        }
      });
  if (sorted_) {
    sorted_->WriteSorted(options_.sort_column, options_.sort_sign,
                         [&](const FileInspection& record) {
                           if (!AppendRecord(text_, options_, record)) {
                             ReportError(UnwritableLine(record));
                           }
                           if (text_.size() >= kFlushBytes) Flush();
                         });
  }
  // A list cut by an interrupt is no failure of its own: the run ends with the interrupt's status.
  if (list && list->ReadError() != 0 && !Interrupted(hooks_)) {
    ReportError(ErrorLine(std::string(kReadErrorText) + " (" + list_path + ")", list->ReadError()));
  }
  Flush();
  ReportCatalogueNotes(*catalogue_, err_);
  return Status();
}

}  // namespace

int ReportOutputFailure(const OutputSink& out, OutputSink& err) {
  if (out.Error() != EPIPE) {
    err.Write("peruton-cli: cannot write to standard output: " + ErrorReason(out.Error()) + "\n");
  }
  return kExitFailure;
}

int ReportUsageError(const std::string& message, OutputSink& err) {
  // The message may quote an argument, which may hold anything.
  err.Write("peruton-cli: " + TerminalText(message) +
            "\nTry 'peruton-cli --help' for more information.\n");
  return kExitUsage;
}

int RunCli(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks) {
  if (options.help || options.version) {
    const bool written =
        out.Write(options.help ? std::string(kCliUsage) : "peruton-cli " PERUTON_VERSION "\n");
    return written ? 0 : ReportOutputFailure(out, err);
  }
  if (options.check) return RunCheck(options, out, err, hooks);
  if (!options.expect.empty()) return RunExpect(options, out, err, hooks);
  return Run(options, out, err, hooks).Execute();
}

}  // namespace peruton
