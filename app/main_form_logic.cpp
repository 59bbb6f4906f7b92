// The window's behaviour without widgets: loads, states, switches, progress and start-up modes.
#include "app/main_form_logic.h"

#include <exception>

#include "platform/error_text.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "view/name_content.h"

namespace peruton {

namespace {

// The digester's pause: every 65 blocks it lets the window run its events, then sleeps.
constexpr std::chrono::milliseconds kPauseSleep{10};
constexpr const char* kBusyCaption = "処理中...";

}  // namespace

// The cast finds a FileError behind the base reference, and its reason is appended after ": ".
// Other exceptions, and file errors whose reason text is empty, give what() alone.
std::string ErrorMessage(const std::exception& error) {
  std::string message = error.what();
  const auto* file_error = dynamic_cast<const FileError*>(&error);
  const std::string reason = file_error ? ErrorReason(file_error->ErrorNumber()) : "";
  if (!reason.empty()) message += ": " + reason;
  return message;
}

MainFormLogic::MainFormLogic(UserQuestions& questions, WindowHost& host, const FileSystem& files,
                             const DriverListSource& drivers)
    : FRiffChecker(drivers, files),
      FInspector(FRiffChecker, files),
      FListInspector(FRiffChecker, files),
      FView(FInspector, &FHashDig),
      questions_(questions),
      host_(host) {
  // AddReportItem never uses the dump text that ReadHeader hands back, so list rows do without it.
  FListInspector.SetBuildDump(false);
  FView.process_events = [this] { host_.ProcessEvents(); };
  FView.hashing_down = [this] { return hash_down_; };
  // The hook runs inside HashFile, so a click on the cancel button can reach btnCancelClick while
  // a digest is still being computed.
  FHashDig.SetPauseHook([this](std::uint64_t, std::uint64_t) {
    host_.ProcessEvents();
    host_.Sleep(kPauseSleep);
  });
  host_.StartTimer(kProgressInterval, [this] { Timer1Timer(); });
}

// No argument opens the plain window, one shows a summary message and ends, and two or more fill
// the list before the window runs. A std::exception is shown to the user and becomes kFailed.
StartResult MainFormLogic::Start(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartResult::kRunWindow;
  try {
    if (arguments.size() == 1) {
      InspectFile(arguments[0]);
      questions_.ShowMessage(kAppTitle, SummaryText(arguments[0], FView.Fields()));
      return StartResult::kEnd;
    }
    SetBusy(nullptr);
    for (const std::string& path : arguments) AddReportItem(path);
    SetPage(Page::kList);
    SetIdle();
    // Like the other batches, so that a click on a heading sorts these rows too.
    FList.SetAllSignsPositive();
    return StartResult::kRunWindow;
  } catch (const std::exception& e) {
    questions_.ShowError(kAppTitle, ErrorMessage(e));
    return StartResult::kFailed;
  }
}

// The window is busy before the file question appears. Leaving the question without a choice
// returns before ClearList, so the earlier list stays, and Guarded still sets the window idle.
void MainFormLogic::HexMemoClick() {
  FCancelled = false;
  const std::string caption = kBusyCaption;
  SetBusy(&caption);
  FRemaining = 1;
  Guarded([this] {
    std::optional<std::vector<std::string>> chosen = questions_.ChooseFiles();
    if (!chosen) return;
    ClearList();
    if (chosen->size() == 1) {
      SetPage(Page::kDump);
      InspectFile(chosen->front());
    } else {
      RunBatch(*chosen, true);
    }
  });
}

// Returns false, with the list untouched, for an empty drop or during a load. One path goes to the
// dump page and several go to the list page.
bool MainFormLogic::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty() || busy_) return false;
  ClearList();
  if (paths.size() == 1) {
    LoadOneFile(paths.front());
    return true;
  }
  // Clears an earlier cancel, which would otherwise keep AddReportItem from digesting this batch.
  FCancelled = false;
  const std::string caption = kBusyCaption;
  SetBusy(&caption);
  FRemaining = 1;
  Guarded([this, &paths] { RunBatch(paths, false); });
  return true;
}

bool MainFormLogic::ShowListedFile(std::size_t index) {
  if (busy_ || index >= FList.Rows().size()) return false;
  // Sorting changes a row's position but not its id, so the path is looked up by id.
  auto path = listed_paths_.find(FList.Rows()[index].id);
  if (path == listed_paths_.end()) return false;
  // Passes a copy, because a reference into listed_paths_ would dangle if the map were cleared
  // while the load runs events.
  LoadOneFile(std::string(path->second));
  return true;
}

void MainFormLogic::LoadOneFile(const std::string& path) {
  FCancelled = false;
  const std::string caption = kBusyCaption;
  SetBusy(&caption);
  FRemaining = 1;
  Guarded([this, &path] {
    SetPage(Page::kDump);
    InspectFile(path);
  });
}

void MainFormLogic::ClearList() {
  listed_paths_.clear();
  shown_sort_.reset();
  FList.Clear();
}

void MainFormLogic::FileReportColumnClick(int column) {
  // AddReportItem holds a row's index across its digest, so rows must not be reordered during a
  // batch.
  if (FList.BatchRunning() || column < 0 || column >= kSortSigns) return;
  FList.FileReportColumnClick(column);
  const int sign = FList.SortSign(column);
  if (sign == 0) {
    shown_sort_.reset();
  } else {
    shown_sort_ = SortIndicator{column, static_cast<SortDirection>(sign)};
  }
}

std::string MainFormLogic::VerdictNote() const {
  const SingleFileFields& fields = FView.Fields();
  if (fields.verdict.empty()) return "";
  return fields.verdict_colour == VerdictColour::kButtonFace ? kExtensionAgrees
                                                             : kExtensionDisagrees;
}

void MainFormLogic::RunBatch(const std::vector<std::string>& paths, bool events_between_files) {
  FList.SetBatchRunning(true);
  FRemaining = static_cast<int>(paths.size());
  SetPage(Page::kList);
  for (const std::string& path : paths) {
    AddReportItem(path);
    // Runs before the decrement, so after the first of three files the events still see 3
    // remaining.
    if (events_between_files) host_.ProcessEvents();
    --FRemaining;
  }
  FList.SetBatchRunning(false);
  FList.SetAllSignsPositive();
}

// Runs the load to its end before returning, which lets callers capture their arguments by
// reference. The window is idle again before the error is shown.
void MainFormLogic::Guarded(const std::function<void()>& load) {
  try {
    load();
  } catch (const std::exception& e) {
    // The load ends here; the window goes back to idle so that the next load can start.
    FList.SetBatchRunning(false);
    SetIdle();
    questions_.ShowError(kAppTitle, ErrorMessage(e));
    return;
  }
  SetIdle();
}

// Stops the running digest and holds back later ones. RunBatch doesn't test FCancelled, so the
// remaining files still get their rows, with a blank digest cell.
void MainFormLogic::btnCancelClick() {
  FHashDig.Cancel();
  FCancelled = true;
}

void MainFormLogic::btnExitClick() {
  FCancelled = true;
  FHashDig.Cancel();
  host_.CloseWindow();
}

// AddReportItem reads this for each file, so a change during a batch applies from the next file
// on.
void MainFormLogic::btnHashClick(bool down) {
  hash_down_ = down;
  Changed();
}

void MainFormLogic::btnMD5Click(bool down) {
  FHashDig.SetUseMd5(down);
}
void MainFormLogic::btnCRC16Click(bool down) {
  FHashDig.SetUseCrc16(down);
}
void MainFormLogic::btnCRC32Click(bool down) {
  FHashDig.SetUseCrc32(down);
}

// With 3 files remaining and a digest at 42, the caption reads "処理中... 3(42%)".
void MainFormLogic::Timer1Timer() {
  progress_caption_ =
      "処理中... " + std::to_string(FRemaining) + "(" + std::to_string(FHashDig.Progress()) + "%)";
  Changed();
}

void MainFormLogic::InspectFile(const std::string& path) {
  FView.InspectFile(path);
}

void MainFormLogic::AddReportItem(const std::string& path) {
  std::string dump, type_code, type_description;
  std::int64_t size = 0;
  OpenedFile opened;
  FListInspector.ReadHeader(path, dump, type_code, type_description, size, nullptr, &opened);
  const NameContent content = JudgeOpenedFile(path, opened);
  // Lets go of the opened file once it has been judged, before the digest goes back to the path.
  opened = OpenedFile();
  // Decided once, so the text the cell starts with and the digest step below agree even if the
  // switch changes in between.
  const bool digest = hash_down_ && !FCancelled;
  const std::size_t row = FList.Append(std::string(FileNameOf(path)),
                                       {FormatSizeText(size), std::string(ExtensionOf(path)),
                                        std::move(type_description), digest ? kHashingText : " "},
                                       JudgementText(content.judgement, content.content));
  listed_paths_.emplace(FList.Rows()[row].id, path);
  if (!digest) return;
  const bool done = FHashDig.HashFile(path);
  // Replaces kHashingText with the digest line, or with kCancelledText when HashFile reports that
  // it did not finish.
  FList.SetCell(row, kDigestCell, done ? DigestLine(FHashDig) : kCancelledText);
}

// A null caption keeps the present progress text, as Start does for its batch.
void MainFormLogic::SetBusy(const std::string* caption) {
  busy_ = true;
  if (caption) progress_caption_ = *caption;
  Changed();
}

void MainFormLogic::SetIdle() {
  busy_ = false;
  Changed();
}

void MainFormLogic::SetPage(Page page) {
  page_ = page;
  if (on_page_changed) on_page_changed(page);
}

// The handler may be unset, in which case state changes pass without notice.
void MainFormLogic::Changed() {
  if (on_state_changed) on_state_changed();
}

}  // namespace peruton
