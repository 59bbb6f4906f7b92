// MainWindow: the Qt window. It builds the controls and binds them to WindowLogic, which holds
// every rule; the handlers here only pass events on and copy state back to the widgets.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <memory>

#include "app/colours.h"
#include "app/window_logic.h"

class QAction;
class QCheckBox;
class QProgressBar;
class QPushButton;
class QDialog;
class QFileDialog;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace peruton {

class DumpView;
class ExpectedDigestRow;
class FocusRing;
class ReportModel;
class StatusPanel;
class ValuePanel;

// Loads Qt's own Japanese texts (dialogs, message-box buttons) whatever the locale; false when
// the translation is not installed.
bool InstallQtJapanese();

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The window asks its questions through `questions` and runs its event queue through `host`;
  // null gives the real dialog, message boxes and event loop. Files are read through `files`,
  // the installed codecs come from `drivers`.
  explicit MainWindow(UserQuestions* questions = nullptr, WindowHost* host = nullptr,
                      const FileSystem& files = HostFileSystem(),
                      const DriverListSource& drivers = HostDriverListSource());
  ~MainWindow() override;

  WindowLogic& Logic() { return *logic_; }
  // The open dialog: every file, several may be chosen; or, in its folder mode, one folder.
  QFileDialog* OpenDialog();
  // The dialog that asks where to save the list as CSV.
  QFileDialog* SaveDialog();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void BuildToolBar();
  void BuildStatusBar();
  void BuildPages();
  // The dump tab: the dump and the result panel with the verdict and hash fields.
  void BuildDumpPage();
  // The list tab: the analysis list and its columns.
  void BuildListPage();
  void Bind();
  void BindKeys();
  // Colours from the palette in use: verdict backgrounds, dump pane, selection, progress panel.
  void ApplyColours();
  // Centred on the screen's available area and at most its size, the window manager's frame
  // included: placed once with a usual frame, and again when the real frame becomes known,
  // unless the window was moved in between.
  void FitToScreen();
  // The dialog within the screen's available area, frame included.
  void FitDialogToScreen(QDialog* dialog);
  void ShowSortIndicator();
  void ResizeResultPanel();
  // The buttons and the progress panel of a load that started or ended.
  void ShowBusy(bool busy);
  void ShowProgressCaption(const std::string& caption);
  // The hash field and the result panel's height for the hashing switch.
  void ShowHashing(bool on);
  void ShowPage(Page page);
  void ShowFields();
  // The expected-digest row's verdict for its text and the hash field of the file shown.
  void ShowExpected();
  // The status bar's cursor panel for the dump's byte cursor.
  void ShowByteCursor();
  void ShowListNote();
  void ShowProgressBar();
  void RowAdded(std::size_t index);
  void ShowPendingRows();
  void ShowRowsAnew();

  // The controls, each with its name as its object name, by which tests find them.
  QToolBar* toolBar;
  QToolButton* exitButton;
  QToolButton* loadButton;
  QToolButton* cancelButton;
  QToolButton* hashButton;
  QToolButton* md5Button;
  QToolButton* crc16Button;
  QToolButton* crc32Button;
  QToolButton* sha256Button;
  QLabel* progressPanel;
  // The whole load's progress at the status bar's right end, shown while busy.
  QProgressBar* progressBar;
  // Status bar panels: size, extension, kind, and the dump's byte cursor filling the rest.
  StatusPanel* sizePanel;
  StatusPanel* extensionPanel;
  StatusPanel* kindPanel;
  StatusPanel* cursorPanel;
  // At the status bar's right end after a load: how many of the list's files could not be
  // inspected; hidden when all were.
  StatusPanel* listNote;
  QTabWidget* pageTabs;
  QWidget* dumpPage;
  QWidget* listPage;
  DumpView* dumpView;
  // The value inspector at the dump's right, following its cursor.
  ValuePanel* valuePanel;
  QWidget* resultPanel;
  QLineEdit* verdictField;
  // The verdict's sign inside its field: a check mark when the extension agrees, a warning sign
  // when it does not; hidden while the field shows no description.
  QAction* verdictIcon;
  QAction* trailingMark;  // data after the format's end, beside the verdict
  QLineEdit* hashField;
  // Below the result panel while hashing is on: a digest pasted and compared with the file's.
  ExpectedDigestRow* expectedRow;
  QTreeView* analysisList;
  ReportModel* reportModel;
  QCheckBox* attentionFilter;
  QPushButton* saveListButton;
  // Made by OpenDialog() when first needed: building a file dialog loads the MIME database,
  // which the one-argument mode and batches from the command line never use.
  QFileDialog* openDialog = nullptr;
  QFileDialog* saveDialog = nullptr;
  // Follows the dump view or the list while one of them has the keyboard focus.
  FocusRing* focusRing;

  std::unique_ptr<UserQuestions> own_questions_;
  std::unique_ptr<WindowHost> own_host_;
  std::unique_ptr<WindowLogic> logic_;
  // The frame and corner the window was last placed with.
  QMargins placed_frame_;
  QPoint placed_at_;
  VerdictColours colours_;
  bool applying_colours_ = false;
  // Every widget is there and bound: palette changes reach them from now on.
  bool built_ = false;
  QMetaObject::Connection focus_followed_;
  // The id of the list's current row, followed through sorts and the filter.
  std::optional<std::uint64_t> current_row_id_;
  // Rows of the list join the view in bunches (ShowPendingRows), the last at this time.
  std::chrono::steady_clock::time_point rows_shown_at_;
};

}  // namespace peruton
