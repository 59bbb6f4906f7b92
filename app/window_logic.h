// The window's behaviour without widgets: loads, busy and idle states, cancel, exit, progress,
// switches, start-up modes and the analysis list. The Qt window only binds widgets to it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hash/digest_result.h"
#include "hash/file_digester.h"
#include "inspect/header.h"
#include "riff/avi_inspector.h"
#include "view/analysis_list.h"
#include "view/signal.h"
#include "view/single_file_view.h"
#include "view/texts.h"

namespace peruton {

// The window's size where the screen has room for it.
inline constexpr int kWindowWidth = 783;
inline constexpr int kWindowHeight = 540;
inline constexpr int kResultPanelHeightHashOff = 22;
inline constexpr int kResultPanelHeightHashOn = 42;
// Interval of the progress timer.
inline constexpr std::chrono::milliseconds kProgressInterval{1000};

// Questions to the user: the open dialog and message boxes.
class UserQuestions {
 public:
  virtual ~UserQuestions() = default;
  // Shows the open dialog (every file, several may be chosen) and waits. The chosen paths in
  // the dialog's order, or nothing when the user dismissed it.
  virtual std::optional<std::vector<std::string>> ChooseFiles() = 0;
  // A modal message with a single OK button, titled `title`.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // A modal error report titled `title`.
  virtual void ShowError(const std::string& title, const std::string& text) = 0;
  // Asks where to save the list as CSV; nothing when the user dismissed the dialog.
  virtual std::optional<std::string> ChooseSaveFile() = 0;
};

// What the window gives the logic: its event queue, a thread for the work of a load, a sleep, a
// repeating timer and the way to close it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Called by the work of a load between files and at each pause of a digest: lets every pending
  // user-interface event run, user input included (Cancel must get through). A host that runs
  // that work on a thread of its own, beside a running event loop, has nothing to do here.
  virtual void ProcessEvents() = 0;
  // Runs `work` away from the user-interface thread, one load's work at a time (the logic
  // starts the next only after the last posted its end); a host without threads runs it at
  // once.
  virtual void RunInBackground(std::function<void()> work) = 0;
  // Runs `task` on the user-interface thread after everything posted before it; a host without
  // threads runs it at once.
  virtual void Post(std::function<void()> task) = 0;
  // Waits until the work given to RunInBackground has returned.
  virtual void WaitForBackground() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // Calls `tick` every `interval` from the event loop for the window's whole life.
  virtual void StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
  // Closes the main window; the application ends once control is back in the event loop.
  virtual void CloseWindow() = 0;
};

enum class Page { kDump, kList };

// The heading the list shows as sorted, and which way.
struct SortIndicator {
  int column = 0;
  SortDirection direction = SortDirection::kAscending;
  friend bool operator==(const SortIndicator&, const SortIndicator&) = default;
};

// What the verdict field says to those who cannot tell its two colours apart.
inline constexpr const char* kExtensionAgrees = "拡張子が一致します";
inline constexpr const char* kExtensionDisagrees = "拡張子が一致しません";

// The message shown for a file error: its text and, when it carries one, ": " and the system's
// reason in the user's language, as the command line's error line has it; the file's path put
// first unless the text names it already.
std::string FileErrorMessage(const std::string& path, const FileError& error);

// The hashing switch's tooltip, and what it says while it is on with no digest chosen.
inline constexpr const char* kHashHint = "ハッシュ値の算出とチェックを行う";
// The progress panel's caption before the first count, which also sizes the panel.
inline constexpr const char* kProgressPlaceholder = "処理中... 999(999%)";
inline constexpr const char* kChooseDigestHint =
    "ハッシュ値の算出とチェックを行う\nMD5・CRC16・CRC32・SHA256 のどれかを選んでください";

// What start-up does after the arguments were handled.
enum class StartResult { kRunWindow, kEnd, kFailed };

class WindowLogic {
 public:
  // Files are read through `files`; the AVI walker asks `drivers` which codecs this machine can
  // decode. Starts the host's progress timer, which calls ShowProgress.
  WindowLogic(UserQuestions& questions, WindowHost& host,
              const FileSystem& files = HostFileSystem(),
              const DriverListSource& drivers = HostDriverListSource());
  // Stops the work of a running load at its next file or pause and waits for it.
  ~WindowLogic();
  WindowLogic(const WindowLogic&) = delete;
  WindowLogic& operator=(const WindowLogic&) = delete;

  // Chooses the mode by the number of arguments. None: kRunWindow. One: inspects it, shows the
  // summary message, kEnd; an error of the file is shown with its name and gives kFailed.
  // Several: starts listing them, each file its row whatever befalls the others, on the list
  // tab, every sort sign +1 at the end; kRunWindow.
  StartResult Start(const std::vector<std::string>& arguments);

  // Load button: open dialog, then one file on the dump tab or a batch on the list. A folder
  // is walked as peruton-cli -r walks it, its files listed as they are found.
  void LoadFiles();
  // A drop of `paths`, folders walked as by the dialog. False (and nothing done) while a load
  // runs or for an empty drop.
  bool DropFiles(const std::vector<std::string>& paths);
  void CancelLoad();
  void Exit();
  // Switches, each given the button's new state.
  void SetHashing(bool on);
  void SetMd5(bool on);
  void SetCrc16(bool on);
  void SetCrc32(bool on);
  // SHA-256 beside the others, in the same read; off at start.
  void SetSha256(bool on);
  // One-second tick: the progress text, "処理中... " with the files done of those found and,
  // while a digest runs, its percentage: "処理中... 3/10 (45%)".
  void ShowProgress();
  // The whole load's progress in hundredths of a file: done (the current digest's share
  // included) of found.
  std::uint64_t ProgressDone() const;
  std::uint64_t ProgressTotal() const { return std::uint64_t(found_) * 100; }
  // Heading click: sorts the list as AnalysisList does and remembers the indicator to show.
  void SortByColumn(int column);
  // The heading the rows are sorted by, once a click sorted this load's rows with a sign other
  // than 0; nothing while they are in the order they were loaded in.
  std::optional<SortIndicator> ShownSort() const { return shown_sort_; }
  // Double-click or Enter on the row at `index`: loads that row's file on the dump tab as a
  // single file dropped on the window would, the list staying as it is. False (and nothing
  // done) while a load runs or for a row that was not added from a file.
  bool ShowListedFile(std::size_t index);
  // The verdict field's tooltip: kExtensionAgrees or kExtensionDisagrees by its colour, empty
  // while the field shows no description.
  std::string VerdictNote() const;
  // True when a digest is switched on: with none, hashing computes nothing.
  bool DigestChosen() const;
  // The hashing switch's tooltip: kChooseDigestHint while it is on with no digest chosen.
  std::string HashHint() const;
  // What the status bar says of the list once a load has ended: how many of its files could
  // not be inspected ("4 件中 1 件を検査できませんでした"); empty when all were.
  const std::string& ListNote() const { return list_note_; }

  // The list shows only the rows a user should look at (ReportRow::attention) while this is on.
  void SetAttentionOnly(bool on);
  bool AttentionOnly() const { return attention_only_; }
  bool RowShown(const ReportRow& row) const { return !attention_only_ || row.attention; }
  // The list as CSV text, in its order: what peruton-cli --csv --content gives for its files (a
  // folder that could not be walked has no row there, as on the command line).
  std::string ListCsv() const;
  // Asks where to save the list, and writes ListCsv there; a failure is shown with its reason.
  void SaveList();

  // Shows one file (dump tab fields) on the calling thread, while no load runs; the error of a
  // file that could not be read is returned.
  [[nodiscard]] std::optional<FileError> InspectFile(const std::string& path);
  // Appends a row for a folder whose entries could not be read, with the system's reason.
  void AddFolderRow(const std::string& path, int error_number);

  // A load started (true) or ended (false).
  Signal<bool> busy_changed;
  // The progress text changed (the new text).
  Signal<const std::string&> progress_changed;
  // The hashing switch changed (its new state), and with it the result panel's height.
  Signal<bool> hashing_changed;
  // A load made a page active; the user may switch pages freely in between.
  Signal<Page> page_changed;
  // The dump tab's fields as the window shows them (Fields) changed.
  Signal<> fields_changed;
  // The list's note (ListNote) or the hashing switch's hint (HashHint) changed.
  Signal<> list_note_changed;
  Signal<> hash_hint_changed;
  // The filter was switched (its new state).
  Signal<bool> filter_changed;

  bool Busy() const { return busy_; }
  Page ActivePage() const { return page_; }
  const std::string& ProgressCaption() const { return progress_caption_; }
  bool HashingOn() const { return hashing_on_; }
  int ResultPanelHeight() const {
    return hashing_on_ ? kResultPanelHeightHashOn : kResultPanelHeightHashOff;
  }

  // True from a Cancel or Exit click until the next load starts.
  bool Cancelled() const { return cancelled_; }
  // Files of the running load done, and found so far.
  std::size_t Done() const { return done_; }
  std::size_t Found() const { return found_; }
  // The dump tab's fields on the user-interface thread: the view's, as its last change posted
  // them.
  const SingleFileFields& Fields() const { return fields_; }
  // The single-file view and the analysis list. The view is the load's work's while a load runs;
  // the window shows Fields and follows the list's notifications.
  SingleFileView& View() { return view_; }
  const SingleFileView& View() const { return view_; }
  AnalysisList& List() { return list_; }
  const AnalysisList& List() const { return list_; }

 private:
  // One row of the list as the load's work made it, waiting to be appended.
  struct NewRow {
    std::string name;
    std::array<std::string, 4> cells;
    std::string check, failure;
    bool attention = false;
    std::string path;  // empty for a folder that could not be read
  };

  // Busy with a load from now on: not cancelled, one file to go, the plain busy caption.
  void BeginLoad();
  void SetBusy(bool busy);
  void SetProgressCaption(std::string caption);
  void SetPage(Page page);
  // Runs `work` on the host's background thread; what it gives back is shown once the load has
  // returned to the idle state. An error it raises ends the load and is shown so.
  void RunLoad(std::function<std::optional<std::string>()> work);
  // Starts listing `paths` on the list tab, folders walked, with the list's batch running.
  void StartBatch(std::vector<std::string> paths, bool events_between_files);
  // The load's work: each path a row, a folder's files walked; pending events run after each
  // file when asked, and always when folders are walked. A cancel stops a walk of folders.
  void WalkBatch(const std::vector<std::string>& paths, bool events_between_files);
  // The load's work for one file of a batch: inspects it, posts its row and, when it is to be
  // digested, its digest cell after.
  // `prefetched`: what the load's head batch found for the path, when it read it.
  void ListFile(const std::string& path, FileHead* prefetched = nullptr);
  // On the user-interface thread: appends a row the work made.
  void AppendRow(NewRow row);
  // Empties the list, with its sort indicator and note.
  void ClearList();
  // Busy state of a load of the dump tab's one file, then that file shown.
  void LoadOneFile(const std::string& path);
  // The load's work of the dump tab's one file; an error or a missing file is given back with
  // its path.
  std::optional<std::string> ShowOneFile(const std::string& path);
  void SetListNote(std::string note);
  // The list's note for the rows of the load that ended.
  void NoteFailedRows();
  // The digest switches the user chose, given to the digester (on the thread that digests).
  void ApplySwitches();
  DigestRequest ChosenSwitches() const {
    return {.md5 = want_md5_, .crc16 = want_crc16_, .crc32 = want_crc32_, .sha256 = want_sha256_};
  }

  // Read by the load's work, written by the user-interface thread.
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> hashing_on_{false};
  std::atomic<bool> want_md5_{false}, want_crc16_{false}, want_crc32_{false}, want_sha256_{false};
  // Set by Cancel, taken by the next pause of a digest.
  std::atomic<bool> cancel_digest_{false};
  // Written by the load's work, read by the progress timer.
  std::atomic<std::size_t> done_{0}, found_{0};
  // A digest runs, at this percentage; the progress shows it.
  std::atomic<bool> digest_running_{false};
  std::atomic<int> digest_progress_{0};
  // Rows the running batch's work has posted: the index of its next one.
  std::size_t rows_posted_ = 0;
  bool attention_only_ = false;
  // The window's own AVI walker and digester, held for its whole life; used by one load's work
  // at a time.
  AviInspector avi_inspector_;
  HeaderInspector inspector_;
  // The list's rows show no dump, so their inspector builds none.
  HeaderInspector list_inspector_;
  // The load thread's batch reader of the files' starts, made at the first load where the
  // inspector reads the host's files and the host has one.
  std::unique_ptr<HeadBatch> head_batch_;
  bool head_batch_made_ = false;
  FileDigester digester_;
  SingleFileView view_;
  SingleFileFields fields_;
  AnalysisList list_;
  std::optional<SortIndicator> shown_sort_;
  // Rows of the list that could not be inspected.
  std::size_t failed_rows_ = 0;
  std::string list_note_;
  UserQuestions& questions_;
  WindowHost& host_;
  bool busy_ = false;
  Page page_ = Page::kDump;
  std::string progress_caption_ = kProgressPlaceholder;
};

}  // namespace peruton
