// The window's behaviour without widgets: loads, states, switches, progress and start-up modes.
#include "app/window_logic.h"

#include <cerrno>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/error_text.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "view/csv.h"
#include "view/file_inspection.h"
#include "view/heads_ahead.h"
#include "view/walk.h"

namespace peruton {

namespace {

// The digester's pause: every 65 blocks it lets the window run its events, then sleeps.
constexpr std::chrono::milliseconds kPauseSleep{10};
constexpr const char* kBusyCaption = "処理中...";
// How far the walk of folders runs ahead of the rows, so that the progress counts files found
// beyond those done without holding a whole tree's paths.
constexpr std::size_t kWalkAhead = 256;
// How many files' starts are read together: a few system calls for as many files, few enough
// that the files held open meanwhile are no burden.
constexpr std::size_t kHeadBatchSize = 32;

// A path names a folder to walk.
bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(
      std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
}

}  // namespace

std::string FileErrorMessage(const std::string& path, const FileError& error) {
  const std::string message = WithReason(error.what(), error.ErrorNumber());
  if (message.find(path) != std::string::npos) return message;
  return path + ": " + message;
}

WindowLogic::WindowLogic(UserQuestions& questions, WindowHost& host, const FileSystem& files,
                         const DriverListSource& drivers)
    : avi_inspector_(drivers, files),
      inspector_(avi_inspector_, files),
      list_inspector_(avi_inspector_, files),
      view_(inspector_, &digester_),
      questions_(questions),
      host_(host) {
  list_inspector_.SetBuildDump(false);
  view_.process_events = [this] { host_.ProcessEvents(); };
  view_.hashing_on = [this] {
    ApplySwitches();
    return digest_running_ = hashing_on_ && DigestChosen();
  };
  // The view's fields go to the user-interface thread as they change.
  view_.fields_changed.Connect([this] {
    host_.Post([this, fields = view_.Fields()] {
      fields_ = fields;
      fields_changed.Emit();
    });
  });
  // At each pause the user's requests reach the digest on the thread that runs it: a cancel and
  // the switches; the progress goes the other way. The sleep keeps the pauses' schedule.
  digester_.SetPauseHook([this](std::uint64_t, std::uint64_t) {
    digest_progress_ = digester_.Progress();
    host_.ProcessEvents();
    if (cancel_digest_.exchange(false)) digester_.Cancel();
    ApplySwitches();
    host_.Sleep(kPauseSleep);
  });
  host_.StartTimer(kProgressInterval, [this] { ShowProgress(); });
}

WindowLogic::~WindowLogic() {
  stop_ = true;
  cancelled_ = true;
  cancel_digest_ = true;
  host_.WaitForBackground();
}

StartResult WindowLogic::Start(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartResult::kRunWindow;
  if (arguments.size() == 1) {
    if (const std::optional<FileError> error = InspectFile(arguments[0])) {
      questions_.ShowError(kAppTitle, FileErrorMessage(arguments[0], *error));
      return StartResult::kFailed;
    }
    questions_.ShowMessage(kAppTitle,
                           SummaryText(arguments[0], view_.Fields(), view_.Inspection().exists));
    return StartResult::kEnd;
  }
  BeginLoad();
  StartBatch(arguments, false);
  return StartResult::kRunWindow;
}

void WindowLogic::LoadFiles() {
  BeginLoad();
  std::optional<std::vector<std::string>> chosen = questions_.ChooseFiles();
  if (!chosen) {
    SetBusy(false);
    return;
  }
  ClearList();
  if (chosen->size() == 1 && !IsFolder(chosen->front())) {
    SetPage(Page::kDump);
    RunLoad([this, path = chosen->front()] { return ShowOneFile(path); });
  } else {
    StartBatch(std::move(*chosen), true);
  }
}

bool WindowLogic::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty() || busy_) return false;
  ClearList();
  if (paths.size() == 1 && !IsFolder(paths.front())) {
    LoadOneFile(paths.front());
    return true;
  }
  BeginLoad();
  StartBatch(paths, false);
  return true;
}

bool WindowLogic::ShowListedFile(std::size_t index) {
  if (busy_ || index >= list_.Rows().size()) return false;
  const std::string& path = list_.Rows()[index].path;
  if (path.empty()) return false;
  LoadOneFile(std::string(path));
  return true;
}

void WindowLogic::LoadOneFile(const std::string& path) {
  BeginLoad();
  SetPage(Page::kDump);
  RunLoad([this, path] { return ShowOneFile(path); });
}

void WindowLogic::RunLoad(std::function<std::optional<std::string>()> work) {
  host_.RunInBackground([this, work = std::move(work)] {
    std::optional<std::string> message;
    try {
      message = work();
    } catch (const std::exception& e) {  // no memory left for the load
      message = e.what();
    }
    digest_running_ = false;
    // The load ends here, also after an error, so that the next one can start.
    host_.Post([this, message] {
      if (list_.BatchRunning()) {
        list_.SetBatchRunning(false);
        list_.SetAllSignsPositive();
        NoteFailedRows();
      }
      SetBusy(false);
      if (message) questions_.ShowError(kAppTitle, *message);
    });
  });
}

std::optional<std::string> WindowLogic::ShowOneFile(const std::string& path) {
  if (const std::optional<FileError> error = InspectFile(path)) {
    return FileErrorMessage(path, *error);
  }
  done_ = 1;
  if (!view_.Inspection().exists) return path + ": " + kMissingText;
  return std::nullopt;
}

void WindowLogic::ClearList() {
  shown_sort_.reset();
  failed_rows_ = 0;
  SetListNote({});
  list_.Clear();
}

void WindowLogic::NoteFailedRows() {
  if (failed_rows_ == 0) {
    SetListNote({});
    return;
  }
  SetListNote(std::to_string(list_.Rows().size()) + " 件中 " + std::to_string(failed_rows_) +
              " 件を検査できませんでした");
}

void WindowLogic::SetListNote(std::string note) {
  if (note == list_note_) return;
  list_note_ = std::move(note);
  list_note_changed.Emit();
}

void WindowLogic::SortByColumn(int column) {
  if (list_.BatchRunning() || column < 0 || column >= kListColumns) return;
  list_.SortByColumn(column);
  const int sign = list_.SortSign(column);
  if (sign == 0) {
    shown_sort_.reset();
  } else {
    shown_sort_ = SortIndicator{column, static_cast<SortDirection>(sign)};
  }
}

bool WindowLogic::DigestChosen() const {
  return want_md5_ || want_crc16_ || want_crc32_ || want_sha256_;
}

void WindowLogic::ApplySwitches() {
  digester_.SetUseMd5(want_md5_);
  digester_.SetUseCrc16(want_crc16_);
  digester_.SetUseCrc32(want_crc32_);
  digester_.SetUseSha256(want_sha256_);
}

std::string WindowLogic::HashHint() const {
  return hashing_on_ && !DigestChosen() ? kChooseDigestHint : kHashHint;
}

std::string WindowLogic::VerdictNote() const {
  const SingleFileFields& fields = fields_;
  if (fields.verdict.empty()) return "";
  return fields.agreement == Verdict::kAgrees ? kExtensionAgrees : kExtensionDisagrees;
}

void WindowLogic::StartBatch(std::vector<std::string> paths, bool events_between_files) {
  list_.SetBatchRunning(true);
  SetPage(Page::kList);
  found_ = 0;
  rows_posted_ = 0;
  RunLoad([this, paths = std::move(paths), events_between_files] {
    WalkBatch(paths, events_between_files);
    return std::optional<std::string>();
  });
}

void WindowLogic::WalkBatch(const std::vector<std::string>& paths, bool events_between_files) {
  // Folders are being walked once the walk hands out anything but the arguments in turn; the
  // walk itself tells a folder from a file, so no argument is examined twice.
  bool folders = false;
  std::size_t next_argument = 0;
  StringList arguments;
  for (const std::string& path : paths) arguments.Add(path);
  FileWalk walk(arguments, /*recursive=*/true);
  // The starts of the files coming up are read a batch at a time where the host can.
  if (!head_batch_made_ && &list_inspector_.Files() == &HostFileSystem()) {
    head_batch_ = HostHeadBatch(kHeadBatchSize);
  }
  head_batch_made_ = true;
  HeadsAhead heads(head_batch_.get(), kKeptHeadBytes);
  std::deque<WalkItem> ahead;
  bool walked = false;
  for (;;) {
    while (!walked && ahead.size() < kWalkAhead) {
      WalkItem item;
      if (!walk.Next(item)) {
        walked = true;
        break;
      }
      folders = folders || item.unlisted || next_argument == paths.size() ||
                item.path != paths[next_argument];
      if (!folders) ++next_argument;
      ahead.push_back(std::move(item));
      ++found_;
    }
    if (ahead.empty() || stop_ || (folders && cancelled_)) break;
    FileHead* const prefetched =
        heads.Next([&](std::size_t j) { return j < ahead.size() ? &ahead[j] : nullptr; });
    const WalkItem item = std::move(ahead.front());
    ahead.pop_front();
    if (item.unlisted) {
      ++rows_posted_;
      host_.Post(
          [this, path = item.path, error = item.error_number] { AddFolderRow(path, error); });
    } else {
      // A digest takes the file before the next batch is read.
      ListFile(item.path, prefetched);
    }
    ++done_;
    if (events_between_files || folders) host_.ProcessEvents();
  }
}

void WindowLogic::AddFolderRow(const std::string& path, int error_number) {
  ++failed_rows_;
  list_.Append(std::string(FileNameOf(path)), {"", "", "", " "}, "",
               "エラー: " + WithReason(FolderErrorText(path), error_number), true);
}

void WindowLogic::CancelLoad() {
  cancel_digest_ = true;
  cancelled_ = true;
}

void WindowLogic::Exit() {
  cancelled_ = true;
  cancel_digest_ = true;
  host_.CloseWindow();
}

void WindowLogic::SetHashing(bool on) {
  hashing_on_ = on;
  hashing_changed.Emit(on);
  hash_hint_changed.Emit();
}

// The digester takes the switches from the thread that digests, at its next digest or pause.
void WindowLogic::SetMd5(bool on) {
  want_md5_ = on;
  hash_hint_changed.Emit();
}
void WindowLogic::SetCrc16(bool on) {
  want_crc16_ = on;
  hash_hint_changed.Emit();
}
void WindowLogic::SetCrc32(bool on) {
  want_crc32_ = on;
  hash_hint_changed.Emit();
}
void WindowLogic::SetSha256(bool on) {
  want_sha256_ = on;
  hash_hint_changed.Emit();
}

void WindowLogic::ShowProgress() {
  std::string caption = "処理中... " + std::to_string(done_) + "/" + std::to_string(found_);
  if (digest_running_) caption += " (" + std::to_string(digest_progress_) + "%)";
  SetProgressCaption(std::move(caption));
}

std::uint64_t WindowLogic::ProgressDone() const {
  return std::uint64_t(done_) * 100 + (digest_running_ ? std::uint64_t(digest_progress_) : 0);
}

void WindowLogic::SetAttentionOnly(bool on) {
  attention_only_ = on;
  filter_changed.Emit(on);
}

std::string WindowLogic::ListCsv() const {
  std::string csv;
  AppendCsvHeader(csv, /*content=*/true);
  for (const ReportRow& row : list_.Rows()) {
    if (row.path.empty()) continue;
    AppendCsvRow(
        csv,
        RowTexts{row.name, {row.cells[0], row.cells[1], row.cells[2], row.cells[3]}, row.check},
        row.path, /*content=*/true, CsvCells::kNeutralised);
  }
  return csv;
}

void WindowLogic::SaveList() {
  const std::optional<std::string> path = questions_.ChooseSaveFile();
  if (!path) return;
  const std::string csv = ListCsv();
  errno = 0;
  std::ofstream out(std::filesystem::path(std::u8string(path->begin(), path->end())),
                    std::ios::binary | std::ios::trunc);
  if (out) out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
  if (out) out.close();
  if (!out) {
    questions_.ShowError(kAppTitle, WithReason(*path + ": 保存できませんでした", errno));
  }
}

std::optional<FileError> WindowLogic::InspectFile(const std::string& path) {
  return view_.InspectFile(path);
}

void WindowLogic::ListFile(const std::string& path, FileHead* prefetched) {
  const bool digest = hashing_on_ && !cancelled_ && DigestChosen();
  FileInspection file =
      InspectPath(list_inspector_, path, InspectOptions{digest, true, prefetched});
  // A file whose header could not be read is not digested; its cell says so.
  if (digest && (file.error || !file.exists)) TakeDigest(file, NotDigested(ChosenSwitches()));
  const bool digesting = digest && !file.digest;
  NewRow row{file.name, ListCells(file), CheckText(file), FailureText(file), NeedsLook(file), path};
  if (digesting) row.cells[kDigestCell] = kHashingText;
  const std::size_t index = rows_posted_++;
  host_.Post([this, row = std::move(row)]() mutable { AppendRow(std::move(row)); });
  if (!digesting) return;
  ApplySwitches();
  digest_progress_ = 0;
  digest_running_ = true;
  TakeDigest(file, digester_.HashOpenedFile(std::move(file.opened)));
  digest_running_ = false;
  // A read that failed or a file that changed while it was digested makes an error row.
  host_.Post([this, index, line = DigestCell(file),
              failure = file.error ? FailureText(file) : std::string()]() mutable {
    list_.SetCell(index, kDigestCell, std::move(line));
    if (failure.empty()) return;
    ++failed_rows_;
    list_.SetFailure(index, std::move(failure));
  });
}

void WindowLogic::AppendRow(NewRow row) {
  if (!row.failure.empty()) ++failed_rows_;
  list_.Append(std::move(row.name), std::move(row.cells), std::move(row.check),
               std::move(row.failure), row.attention, std::move(row.path));
}

void WindowLogic::BeginLoad() {
  cancelled_ = false;
  cancel_digest_ = false;
  digest_running_ = false;
  done_ = 0;
  found_ = 1;
  SetProgressCaption(kBusyCaption);
  SetBusy(true);
}

void WindowLogic::SetBusy(bool busy) {
  busy_ = busy;
  busy_changed.Emit(busy);
}

void WindowLogic::SetProgressCaption(std::string caption) {
  progress_caption_ = std::move(caption);
  progress_changed.Emit(progress_caption_);
}

void WindowLogic::SetPage(Page page) {
  page_ = page;
  page_changed.Emit(page);
}

}  // namespace peruton
