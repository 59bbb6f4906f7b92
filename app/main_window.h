// MainWindow: the Qt window. It builds the controls and binds them to WindowLogic, which holds
// every rule; the handlers here only pass events on and copy state back to the widgets.
#pragma once

#include <QFrame>
#include <QMainWindow>
#include <chrono>
#include <memory>

#include "app/colours.h"
#include "app/window_logic.h"
#include "platform/cp932.h"
#include "view/byte_cursor.h"
#include "view/dump_map.h"

class QAction;
class QFileDialog;
class QKeyEvent;
class QMouseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace peruton {

// A status bar panel of fixed width: a text too long for it ends in "…" and is then shown whole
// as the panel's tooltip.
class StatusPanel final : public QFrame {
 public:
  explicit StatusPanel(QWidget* parent);
  QString text() const { return text_; }
  void setText(const QString& text);
  // The text as drawn: whole, or cut to the width with "…".
  QString shownText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString text_;
};

// A ring of the signal contrast along the inside edge of the view that has the keyboard focus,
// drawn over the view so that nothing around it can cover it.
class FocusRing final : public QWidget {
 public:
  explicit FocusRing(QWidget* parent);
  // Follows `widget` (null: none) until it is given another.
  void setWidget(QWidget* widget);
  QWidget* widget() const { return widget_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit();
  QWidget* widget_ = nullptr;
};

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
  // The open dialog: every file, several may be chosen.
  QFileDialog* OpenDialog();

  // The dump's byte cursor and selection, and the bytes the dump shows.
  const ByteCursor& DumpCursor() const { return byte_cursor_; }
  const DumpMap& DumpBytes() const { return dump_map_; }
  // The selected bytes to the clipboard: as hex ("50 4B 03 04"), or as the character pane
  // shows them.
  void CopyBytesAsHex();
  void CopyBytesAsText();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class DialogQuestions;
  class EventLoopHost;
  class ReportDelegate;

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
  void ShowSortIndicator();
  void ResizeResultPanel();
  // The buttons and the progress panel of a load that started or ended.
  void ShowBusy(bool busy);
  void ShowProgressCaption(const std::string& caption);
  // The hash field and the result panel's height for the hashing switch.
  void ShowHashing(bool down);
  void ShowPage(Page page);
  void ShowFields();
  void ShowDump(const std::string& dump);
  // Marks the cursor byte and the selection in both panes and puts the caret on the cursor.
  void ShowByteCursor();
  // The byte under a point of the dump's viewport.
  std::optional<DumpMap::Hit> ByteUnder(const QPoint& point) const;
  bool DumpMouse(QMouseEvent* event);
  bool DumpKey(QKeyEvent* event);
  void DumpMenu(const QPoint& at);
  std::string SelectedBytes() const;
  QTreeWidgetItem* NewItem(const ReportRow& row);
  void RowAdded(std::size_t index);
  void ShowPendingRows();
  void ShowSortedRows();

  // The controls, each with its name as its object name, by which tests find them.
  QToolBar* toolBar;
  QToolButton* exitButton;
  QToolButton* loadButton;
  QToolButton* cancelButton;
  QToolButton* hashButton;
  QToolButton* md5Button;
  QToolButton* crc16Button;
  QToolButton* crc32Button;
  QLabel* progressPanel;
  // Status bar panels: size, extension, kind, and the dump's byte cursor filling the rest.
  StatusPanel* statusPanels[4];
  QTabWidget* pageTabs;
  QWidget* dumpPage;
  QWidget* listPage;
  QPlainTextEdit* dumpView;
  QWidget* resultPanel;
  QLineEdit* verdictField;
  // The verdict's sign inside its field: a check mark when the extension agrees, a warning sign
  // when it does not; hidden while the field shows no description.
  QAction* verdictIcon;
  QLineEdit* hashField;
  QTreeWidget* analysisList;
  // Made by OpenDialog() when first needed: building a file dialog loads the MIME database,
  // which the one-argument mode and batches from the command line never use.
  QFileDialog* openDialog = nullptr;
  // The 1000 ms progress timer, made by the window's own host; null when a test's host ticks.
  QTimer* progressTimer = nullptr;
  // Follows the dump view or the list while one of them has the keyboard focus.
  FocusRing* focusRing;

  std::unique_ptr<UserQuestions> own_questions_;
  std::unique_ptr<WindowHost> own_host_;
  std::unique_ptr<WindowLogic> logic_;
  std::string shown_dump_;
  DumpMap dump_map_;
  ByteCursor byte_cursor_;
  // The frame and corner the window was last placed with.
  QMargins placed_frame_;
  QPoint placed_at_;
  VerdictColours colours_;
  SelectionColours selection_;
  DisplayGlyphs dump_glyphs_;
  bool applying_colours_ = false;
  QMetaObject::Connection focus_followed_;
  // Rows of the list already in analysisList; later ones wait for ShowPendingRows.
  std::size_t shown_rows_ = 0;
  std::chrono::steady_clock::time_point rows_shown_at_;
};

// The window icon, drawn in code: a page of hex rows under a magnifying glass.
QIcon AppIcon();

}  // namespace peruton
