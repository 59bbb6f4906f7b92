// The window's behaviour without widgets: loads, busy and idle states, cancel, exit, progress,
// switches, start-up modes and the analysis list. The Qt window only binds widgets to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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

// What the window gives the logic: its event queue, a sleep, a repeating timer and the way to
// close it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Lets every pending user-interface event run, user input included (Cancel must get through).
  virtual void ProcessEvents() = 0;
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

// The message shown for an error: its text and, for a file error that carries one, ": " and
// the system's reason in the user's language, as the command line's error line has it.
std::string ErrorMessage(const std::exception& error);
// The same for the file at `path`, the path put first unless the text names it already.
std::string FileErrorMessage(const std::string& path, const std::exception& error);

// The hashing switch's tooltip, and what it says while it is down with no digest chosen.
inline constexpr const char* kHashHint = "ハッシュ値の算出とチェックを行う";
inline constexpr const char* kChooseDigestHint =
    "ハッシュ値の算出とチェックを行う\nMD5・CRC16・CRC32 のどれかを選んでください";

// What start-up does after the arguments were handled.
enum class StartResult { kRunWindow, kEnd, kFailed };

class WindowLogic {
 public:
  // Files are read through `files`; the AVI walker asks `drivers` which codecs this machine can
  // decode. Starts the host's progress timer, which calls ShowProgress.
  WindowLogic(UserQuestions& questions, WindowHost& host,
              const FileSystem& files = HostFileSystem(),
              const DriverListSource& drivers = HostDriverListSource());
  WindowLogic(const WindowLogic&) = delete;
  WindowLogic& operator=(const WindowLogic&) = delete;

  // Chooses the mode by the number of arguments. None: kRunWindow. One: inspects it, shows the
  // summary message, kEnd; an error of the file is shown with its name and gives kFailed.
  // Several: lists them, each file its row whatever befalls the others, opens on the list tab,
  // sets every sort sign to +1, kRunWindow.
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
  void SetHashing(bool down);
  void SetMd5(bool down);
  void SetCrc16(bool down);
  void SetCrc32(bool down);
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
  // The hashing switch's tooltip: kChooseDigestHint while it is down with no digest chosen.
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

  // Shows one file (dump tab fields); FileError passes through.
  void InspectFile(const std::string& path);
  // Appends one row for the file; a file that could not be inspected gets a row that says why.
  void AddListRow(const std::string& path);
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
  // The list's note (ListNote) or the hashing switch's hint (HashHint) changed.
  Signal<> list_note_changed;
  Signal<> hash_hint_changed;
  // The filter was switched (its new state).
  Signal<bool> filter_changed;

  bool Busy() const { return busy_; }
  Page ActivePage() const { return page_; }
  const std::string& ProgressCaption() const { return progress_caption_; }
  bool HashDown() const { return hash_down_; }
  int ResultPanelHeight() const {
    return hash_down_ ? kResultPanelHeightHashOn : kResultPanelHeightHashOff;
  }

  // True from a Cancel or Exit click until the next load starts.
  bool Cancelled() const { return cancelled_; }
  // Files of the running load done, and found so far.
  std::size_t Done() const { return done_; }
  std::size_t Found() const { return found_; }
  // The dump tab's fields and the analysis list; the window subscribes to their notifications.
  SingleFileView& View() { return view_; }
  const SingleFileView& View() const { return view_; }
  AnalysisList& List() { return list_; }
  const AnalysisList& List() const { return list_; }

 private:
  // Busy with a load from now on: not cancelled, one file to go, the plain busy caption.
  void BeginLoad();
  void SetBusy(bool busy);
  void SetProgressCaption(std::string caption);
  void SetPage(Page page);
  // Adds each path as a row, a folder's files walked, with batch_running_ set, on the list tab;
  // pending events run after each file when asked, and always when folders are walked. A cancel
  // stops a walk of folders. Sets every sort sign to +1 at the end.
  void RunBatch(const std::vector<std::string>& paths, bool events_between_files);
  // Runs `load`; on an error it returns to the idle state, ends the batch and reports it.
  void Guarded(const std::function<void()>& load);
  // Empties the list, with the paths of its rows and its sort indicator.
  void ClearList();
  // Busy state of a load of the dump tab's one file, then that file shown.
  void LoadOneFile(const std::string& path);
  // Shows one file of a load on the dump tab; an error or a missing file is reported with its
  // path.
  void ShowOneFile(const std::string& path);
  void SetListNote(std::string note);
  // The list's note for the rows of the load that ended.
  void NoteFailedRows();

  bool cancelled_ = false;
  std::size_t done_ = 0, found_ = 0;
  // A digest runs; the progress shows its percentage.
  bool digest_running_ = false;
  bool attention_only_ = false;
  // The window's own AVI walker and digester, held for its whole life.
  AviInspector avi_inspector_;
  HeaderInspector inspector_;
  // The list's rows show no dump, so their inspector builds none.
  HeaderInspector list_inspector_;
  FileDigester digester_;
  SingleFileView view_;
  AnalysisList list_;
  // The path each row of the list was added from, by row id.
  std::unordered_map<std::uint64_t, std::string> listed_paths_;
  std::optional<SortIndicator> shown_sort_;
  // Rows of the list that could not be inspected.
  std::size_t failed_rows_ = 0;
  std::string list_note_;
  UserQuestions& questions_;
  WindowHost& host_;
  bool busy_ = false;
  Page page_ = Page::kDump;
  std::string progress_caption_ = "処理中... 999(999%)";
  bool hash_down_ = false;
};

}  // namespace peruton
