// TMainForm: the Qt window. It builds the controls and binds them to MainFormLogic, which holds
// every rule; the handlers here only pass events on and copy state back to the widgets.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <memory>

#include "app/main_form_logic.h"

class QFileDialog;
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

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // The window asks its questions through `questions` and runs its event queue through `host`;
  // null gives the real dialog, message boxes and event loop. Files are read through `files`,
  // the installed codecs come from `drivers`.
  explicit TMainForm(UserQuestions* questions = nullptr, WindowHost* host = nullptr,
                     const FileSystem& files = HostFileSystem(),
                     const DriverListSource& drivers = HostDriverListSource());
  ~TMainForm() override;

  MainFormLogic& Logic() { return *logic_; }
  // The open dialog: every file, several may be chosen.
  QFileDialog* OpenDialog();

  // The controls, named as in the window layout.
  QToolBar* TopToolBar;
  QToolButton* btnExit;
  QToolButton* btnCheck;
  QToolButton* btnCancel;
  QToolButton* btnHash;
  QToolButton* btnMD5;
  QToolButton* btnCRC16;
  QToolButton* btnCRC32;
  QLabel* pnlInfo;
  // Status bar panels: size, extension, kind, and an empty one filling the rest.
  QLabel* sbInfo[4];
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QPlainTextEdit* HexMemo;
  QWidget* ResPanel;
  QLineEdit* edCheckRes;
  QLineEdit* edHash;
  QTreeWidget* FileReport;
  // Made by OpenDialog() when first needed: building a file dialog loads the MIME database,
  // which the one-argument mode and batches from the command line never use.
  QFileDialog* OpenDialog1 = nullptr;
  // The 1000 ms progress timer, made by the window's own host; null when a test's host ticks.
  QTimer* Timer1 = nullptr;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class DialogQuestions;
  class EventLoopHost;

  void BuildToolBar();
  void BuildStatusBar();
  void BuildPages();
  void Bind();
  void ResPanelResize();
  void ShowState();
  void ShowPage(Page page);
  void ShowFields();
  QTreeWidgetItem* NewItem(const ReportRow& row);
  void RowAdded(std::size_t index);
  void ShowPendingRows();
  void ShowSortedRows();

  std::unique_ptr<UserQuestions> own_questions_;
  std::unique_ptr<WindowHost> own_host_;
  std::unique_ptr<MainFormLogic> logic_;
  std::string shown_dump_;
  // Rows of the list already in FileReport; later ones wait for ShowPendingRows.
  std::size_t shown_rows_ = 0;
  std::chrono::steady_clock::time_point rows_shown_at_;
};

// The window icon, drawn in code: a page of hex rows under a magnifying glass.
QIcon AppIcon();

}  // namespace peruton
