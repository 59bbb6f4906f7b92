// The Qt main window: builds the widgets and binds them to the window logic.
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app/drawn_icons.h"
#include "app/dump_view.h"
#include "app/expected_digest_row.h"
#include "app/qt_convert.h"
#include "app/qt_host.h"
#include "app/report_model.h"
#include "app/value_panel.h"
#include "app/widgets.h"
#include "app/window_placement.h"

namespace peruton {

namespace {

// Fonts asked for in order: the Windows faces first, then the Debian IPA fonts, then Noto CJK.
QFont UiFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(12);
  return font;
}

// The progress panel's grey and lime; the grey is darkened until the lime reads on it.
constexpr Rgb kInfoGrey{0x80, 0x80, 0x80};
constexpr Rgb kInfoLime{0x00, 0xFF, 0x00};

// The tooltip of each digest's switch.
constexpr const char* kDigestSwitchHint = "オプション設定";

QToolButton* FlatButton(QWidget* parent, const char* name, int width, const char* caption,
                        const char* hint, bool toggle) {
  auto* button = new ToolBarButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setFixedSize(width, 25);
  button->setText(QString::fromUtf8(caption));
  button->setToolTip(QString::fromUtf8(hint));
  button->setCheckable(toggle);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// Widens a button whose caption and picture need more than its width, so that a caption keeps
// a few pixels of room on each side and never runs into the next one.
void GiveRoom(QToolButton* button) {
  constexpr int kRoom = 6;
  int needed = button->fontMetrics().horizontalAdvance(button->text()) + 2 * kRoom;
  if (button->toolButtonStyle() != Qt::ToolButtonTextOnly && !button->icon().isNull()) {
    needed += button->iconSize().width() + kRoom;
  }
  if (needed > button->width()) button->setFixedWidth(needed);
}

// The page tabs with a bar that rings its focused tab.
class PageTabs final : public QTabWidget {
 public:
  explicit PageTabs(QWidget* parent) : QTabWidget(parent) { setTabBar(new FocusTabBar(this)); }
};

QWidget* Gap(QWidget* parent, int width) {
  auto* gap = new QWidget(parent);
  gap->setFixedWidth(width);
  return gap;
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // Paths are UTF-8 inside the program on every host.
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

MainWindow::MainWindow(UserQuestions* questions, WindowHost* host, const FileSystem& files,
                       const DriverListSource& drivers) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setWindowIcon(AppIcon());
  setFont(UiFont());
  resize(kWindowWidth, kWindowHeight);
  setAcceptDrops(true);

  // The logic first: the list's model reads its rows.
  if (!questions) {
    own_questions_ = std::make_unique<DialogQuestions>(
        *this, [this] { return OpenDialog(); }, [this] { return SaveDialog(); });
    questions = own_questions_.get();
  }
  if (!host) {
    own_host_ = std::make_unique<EventLoopHost>(*this);
    host = own_host_.get();
  }
  logic_ = std::make_unique<WindowLogic>(*questions, *host, files, drivers);

  BuildToolBar();
  BuildStatusBar();
  BuildPages();
  focusRing = new FocusRing(this);
  focusRing->setObjectName(QStringLiteral("focusRing"));
  ApplyColours();
  FitToScreen();
  Bind();
  BindKeys();
  ShowProgressCaption(logic_->ProgressCaption());
  ShowBusy(logic_->Busy());
  ShowHashing(logic_->HashingOn());
  ShowFields();
  built_ = true;
}

// The focus moves while the widgets are taken down, after this part of the window is gone; the
// list's model reads the logic, which goes before the widgets do.
MainWindow::~MainWindow() {
  disconnect(focus_followed_);
  analysisList->setModel(nullptr);
  delete reportModel;
}

QFileDialog* MainWindow::OpenDialog() {
  if (!openDialog) {
    openDialog = new QFileDialog(this);
    openDialog->setObjectName(QStringLiteral("openDialog"));
    openDialog->setFileMode(QFileDialog::ExistingFiles);
    openDialog->setNameFilter(QStringLiteral("全てのファイル (*)"));
    // Qt's own dialog, so that it speaks Japanese like the window whatever the desktop's dialog.
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
    // A folder mode below the dialog's own controls: a folder chosen is walked into the list.
    auto* folder = new QCheckBox(QStringLiteral("フォルダを選ぶ"), openDialog);
    folder->setObjectName(QStringLiteral("folderMode"));
    if (auto* grid = qobject_cast<QGridLayout*>(openDialog->layout())) {
      grid->addWidget(folder, grid->rowCount(), 0, 1, grid->columnCount());
    }
    connect(folder, &QCheckBox::toggled, openDialog, [this](bool on) {
      openDialog->setFileMode(on ? QFileDialog::Directory : QFileDialog::ExistingFiles);
      openDialog->setOption(QFileDialog::ShowDirsOnly, on);
    });
  }
  FitDialogToScreen(openDialog);
  return openDialog;
}

QFileDialog* MainWindow::SaveDialog() {
  if (!saveDialog) {
    saveDialog = new QFileDialog(this);
    saveDialog->setObjectName(QStringLiteral("saveDialog"));
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setNameFilter(QStringLiteral("CSV ファイル (*.csv)"));
    saveDialog->setDefaultSuffix(QStringLiteral("csv"));
    saveDialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  FitDialogToScreen(saveDialog);
  return saveDialog;
}

// Qt's own dialog asks for a size of its own, which on a small screen at a large scale is taller
// than the screen: it is held to the available area, a usual frame included, and centred there.
void MainWindow::FitDialogToScreen(QDialog* dialog) {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const FrameMargins frame{8, 40, 8, 8};
  dialog->setMaximumSize(area.width() - frame.left - frame.right,
                         area.height() - frame.top - frame.bottom);
  const QSize wanted = dialog->size().expandedTo(dialog->sizeHint());
  const WindowPlacement placed = PlaceWindow({area.x(), area.y(), area.width(), area.height()},
                                             wanted.width(), wanted.height(), frame);
  dialog->resize(placed.width, placed.height);
  dialog->move(placed.x, placed.y);
}

void MainWindow::BuildToolBar() {
  toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("toolBar"));
  toolBar->setMovable(false);
  toolBar->setFixedHeight(31);
  addToolBar(Qt::TopToolBarArea, toolBar);

  auto* strip = new QWidget(toolBar);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QStyle* style = this->style();
  exitButton = FlatButton(strip, "exitButton", 33, "", "アプリケーションの終了", false);
  exitButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  loadButton = FlatButton(strip, "loadButton", 112, "ファイル読込み",
                          "ファイルの先頭部分の読み込みと解析", false);
  loadButton->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
  cancelButton = FlatButton(strip, "cancelButton", 64, "中止", "処理を中止します", false);
  cancelButton->setIcon(style->standardIcon(QStyle::SP_BrowserStop));
  hashButton = FlatButton(strip, "hashButton", 80, "Hash計算", kHashHint, true);
  hashButton->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
  md5Button = FlatButton(strip, "md5Button", 40, "MD5", kDigestSwitchHint, true);
  crc16Button = FlatButton(strip, "crc16Button", 40, "CRC16", kDigestSwitchHint, true);
  crc32Button = FlatButton(strip, "crc32Button", 40, "CRC32", kDigestSwitchHint, true);
  sha256Button = FlatButton(strip, "sha256Button", 40, "SHA256", kDigestSwitchHint, true);
  for (QToolButton* button : {md5Button, crc16Button, crc32Button, sha256Button}) {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  for (QToolButton* button :
       {loadButton, cancelButton, hashButton, md5Button, crc16Button, crc32Button, sha256Button}) {
    GiveRoom(button);
  }

  progressPanel = new QLabel(QString::fromUtf8(kProgressPlaceholder), strip);
  progressPanel->setObjectName(QStringLiteral("progressPanel"));
  // Wide enough for the longest count the panel shows.
  progressPanel->setFixedSize(std::max(112, progressPanel->fontMetrics().horizontalAdvance(
                                                QStringLiteral("処理中... 999999/999999 (100%)")) +
                                                8),
                              25);
  progressPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  progressPanel->setAlignment(Qt::AlignCenter);
  progressPanel->setLineWidth(1);
  progressPanel->setAutoFillBackground(true);
  // The tool bar gives its children the button roles; the panel draws with its own colours.
  progressPanel->setBackgroundRole(QPalette::Window);
  progressPanel->setForegroundRole(QPalette::WindowText);
  progressPanel->hide();

  row->addWidget(Gap(strip, 8));
  row->addWidget(exitButton);
  row->addWidget(Gap(strip, 32));
  row->addWidget(loadButton);
  row->addWidget(Gap(strip, 8));
  row->addWidget(cancelButton);
  row->addWidget(Gap(strip, 16));
  row->addWidget(hashButton);
  row->addWidget(md5Button);
  row->addWidget(crc16Button);
  row->addWidget(crc32Button);
  row->addWidget(sha256Button);
  row->addWidget(progressPanel);
  row->addStretch(1);
  toolBar->addWidget(strip);
}

// The size and extension panels keep their widths, widened where the font needs more for a
// size of 13 characters or a longer extension; the kind panel asks for its 300 pixels but gives
// way on a narrow window, so that the cursor panel always holds its longest text whole.
void MainWindow::BuildStatusBar() {
  for (auto [panel, name] : {std::pair{&sizePanel, "sizePanel"},
                             {&extensionPanel, "extensionPanel"},
                             {&kindPanel, "kindPanel"},
                             {&cursorPanel, "cursorPanel"}}) {
    *panel = new StatusPanel(this);
    (*panel)->setObjectName(QString::fromLatin1(name));
  }
  sizePanel->setFixedWidth(
      std::max(120, sizePanel->widthFor(QStringLiteral("Size：2,147,483,648"))));
  extensionPanel->setFixedWidth(
      std::max(90, extensionPanel->widthFor(QStringLiteral("拡張子：.jpeg"))));
  kindPanel->setPreferredWidth(300);
  cursorPanel->setMinimumWidth(
      cursorPanel->widthFor(QStringLiteral("オフセット: 0x03FF (1023)  選択: 1024 バイト")));
  statusBar()->addWidget(sizePanel);
  statusBar()->addWidget(extensionPanel);
  statusBar()->addWidget(kindPanel);
  statusBar()->addWidget(cursorPanel, 1);
  // The whole load's progress goes to the status bar, where it has room: beside the busy panel it
  // would widen the tool bar past the window's width.
  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("progressBar"));
  progressBar->setTextVisible(false);
  progressBar->setFixedSize(80, 12);
  progressBar->hide();
  statusBar()->addPermanentWidget(progressBar);
  listNote = new StatusPanel(this);
  listNote->setObjectName(QStringLiteral("listNote"));
  statusBar()->addPermanentWidget(listNote);
  listNote->hide();
}

void MainWindow::BuildPages() {
  pageTabs = new PageTabs(this);
  pageTabs->setObjectName(QStringLiteral("pageTabs"));
  setCentralWidget(pageTabs);
  BuildDumpPage();
  BuildListPage();
  pageTabs->addTab(dumpPage, QStringLiteral("ファイルダンプ"));
  pageTabs->addTab(listPage, QStringLiteral("解析リスト"));
  pageTabs->setCurrentWidget(dumpPage);
}

void MainWindow::BuildDumpPage() {
  dumpPage = new QWidget(pageTabs);
  dumpPage->setObjectName(QStringLiteral("dumpPage"));
  auto* dump_tab = new QVBoxLayout(dumpPage);
  dump_tab->setContentsMargins(0, 0, 0, 0);
  dump_tab->setSpacing(0);

  // The dump and, at its right, the value inspector, which the user can narrow or widen.
  auto* split = new QSplitter(Qt::Horizontal, dumpPage);
  split->setObjectName(QStringLiteral("dumpSplit"));
  split->setChildrenCollapsible(false);
  dumpView = new DumpView(split);
  dumpView->setObjectName(QStringLiteral("dumpView"));
  valuePanel = new ValuePanel(split);
  valuePanel->setObjectName(QStringLiteral("valuePanel"));
  split->addWidget(dumpView);
  split->addWidget(valuePanel);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  // The dump keeps its lines whole; the inspector has the rest of the window's width.
  split->setSizes({dumpView->WholeLineWidth(), kWindowWidth - dumpView->WholeLineWidth()});
  dump_tab->addWidget(split, 1);

  resultPanel = new QWidget(dumpPage);
  resultPanel->setObjectName(QStringLiteral("resultPanel"));
  resultPanel->setAutoFillBackground(true);
  resultPanel->setFixedHeight(kResultPanelHeightHashOff);
  dump_tab->addWidget(resultPanel);

  verdictField = new QLineEdit(resultPanel);
  verdictField->setObjectName(QStringLiteral("verdictField"));
  hashField = new QLineEdit(resultPanel);
  hashField->setObjectName(QStringLiteral("hashField"));
  for (QLineEdit* field : {verdictField, hashField}) {
    field->setReadOnly(true);
    field->setFixedHeight(21);
  }
  verdictIcon = verdictField->addAction(QIcon(), QLineEdit::LeadingPosition);
  verdictIcon->setObjectName(QStringLiteral("verdictIcon"));
  verdictIcon->setVisible(false);
  trailingMark = verdictField->addAction(QIcon(), QLineEdit::TrailingPosition);
  trailingMark->setObjectName(QStringLiteral("trailingMark"));
  trailingMark->setVisible(false);
  verdictField->move(0, 0);
  hashField->move(0, 21);
  hashField->hide();
  resultPanel->installEventFilter(this);

  expectedRow = new ExpectedDigestRow(dumpPage);
  expectedRow->setObjectName(QStringLiteral("expectedRow"));
  dump_tab->addWidget(expectedRow);
  expectedRow->hide();
}

void MainWindow::BuildListPage() {
  listPage = new QWidget(pageTabs);
  listPage->setObjectName(QStringLiteral("listPage"));
  auto* list_tab = new QVBoxLayout(listPage);
  list_tab->setContentsMargins(0, 0, 0, 0);
  list_tab->setSpacing(2);
  // Above the list: the filter of the rows that need a look, and the list saved as CSV.
  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(4, 2, 4, 0);
  attentionFilter = new QCheckBox(QStringLiteral("要確認のみ表示"), listPage);
  attentionFilter->setObjectName(QStringLiteral("attentionFilter"));
  attentionFilter->setToolTip(
      QStringLiteral("偽装の疑い、拡張子の不一致、検査できなかったファイルの行だけを表示します"));
  saveListButton = new QPushButton(QStringLiteral("CSV保存..."), listPage);
  saveListButton->setObjectName(QStringLiteral("saveListButton"));
  saveListButton->setToolTip(QStringLiteral("一覧の全行を表示順に CSV ファイルへ保存します"));
  tools->addWidget(attentionFilter);
  tools->addStretch(1);
  tools->addWidget(saveListButton);
  list_tab->addLayout(tools);
  analysisList = new QTreeView(listPage);
  analysisList->setObjectName(QStringLiteral("analysisList"));
  reportModel = new ReportModel(*logic_, analysisList);
  analysisList->setModel(reportModel);
  analysisList->setRootIsDecorated(false);
  analysisList->setItemsExpandable(false);
  analysisList->setUniformRowHeights(true);
  analysisList->setSortingEnabled(false);
  analysisList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  analysisList->setSelectionBehavior(QAbstractItemView::SelectRows);
  analysisList->setSelectionMode(QAbstractItemView::SingleSelection);
  analysisList->setAllColumnsShowFocus(true);
  analysisList->setItemDelegate(new ReportDelegate(analysisList));
  // 検査結果 is wider than the 100 pixels it once had without texts, to hold a judgement
  // ("偽装の疑い：PDF ドキュメント") or the start of a failure whole.
  static constexpr int kColumnWidths[6] = {200, 80, 50, 200, 200, 200};
  for (int column = 0; column < 6; ++column) {
    analysisList->setColumnWidth(column, kColumnWidths[column]);
  }
  // The size column holds a size of 13 characters (2,147,483,648) whole.
  const QFontMetrics metrics = analysisList->fontMetrics();
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c)
    digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
  const int size_text = 10 * digit + 3 * metrics.horizontalAdvance(QLatin1Char(','));
  analysisList->setColumnWidth(
      1, std::max(kColumnWidths[1], size_text + 2 * ReportDelegate::TextMargin(analysisList) + 2));
  // The digest column holds an MD5 line ("  MD5 = " and 32 hex digits) whole.
  int hex_digit = digit;
  for (char c = 'a'; c <= 'f'; ++c)
    hex_digit = std::max(hex_digit, metrics.horizontalAdvance(QLatin1Char(c)));
  const int md5_line = metrics.horizontalAdvance(QStringLiteral("  MD5 = ")) + 32 * hex_digit;
  analysisList->setColumnWidth(
      4, std::max(kColumnWidths[4], md5_line + 2 * ReportDelegate::TextMargin(analysisList) + 2));
  analysisList->header()->setSectionsClickable(true);
  analysisList->header()->setStretchLastSection(false);
  analysisList->header()->setSortIndicatorShown(false);
  // 検査結果 is shown after ヘッダー情報, where the default width shows it; the rows keep the
  // columns' order for sorting and saving.
  analysisList->header()->moveSection(5, 4);
  list_tab->addWidget(analysisList);
}

void MainWindow::Bind() {
  WindowLogic& logic = *logic_;
  connect(exitButton, &QToolButton::clicked, this, [&logic] { logic.Exit(); });
  connect(loadButton, &QToolButton::clicked, this, [&logic] { logic.LoadFiles(); });
  connect(cancelButton, &QToolButton::clicked, this, [&logic] { logic.CancelLoad(); });
  connect(hashButton, &QToolButton::clicked, this, [&logic](bool on) { logic.SetHashing(on); });
  connect(md5Button, &QToolButton::clicked, this, [&logic](bool on) { logic.SetMd5(on); });
  connect(crc16Button, &QToolButton::clicked, this, [&logic](bool on) { logic.SetCrc16(on); });
  connect(crc32Button, &QToolButton::clicked, this, [&logic](bool on) { logic.SetCrc32(on); });
  connect(sha256Button, &QToolButton::clicked, this, [&logic](bool on) { logic.SetSha256(on); });
  connect(expectedRow->Field(), &QLineEdit::textChanged, this, [this] { ShowExpected(); });
  connect(analysisList->header(), &QHeaderView::sectionClicked, this, [this, &logic](int column) {
    logic.SortByColumn(column);
    ShowSortIndicator();
  });
  connect(analysisList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) {
            current_row_id_ =
                now.isValid()
                    ? std::optional(logic_->List().Rows()[reportModel->ListIndex(now.row())].id)
                    : std::nullopt;
          });
  connect(analysisList, &QTreeView::activated, this, [this, &logic](const QModelIndex& index) {
    if (index.isValid()) logic.ShowListedFile(reportModel->ListIndex(index.row()));
  });

  connect(dumpView, &DumpView::cursorMoved, this, [this] {
    ShowByteCursor();
    valuePanel->ShowValues(dumpView->BytesFromCursor());
  });

  logic.busy_changed.Connect([this](bool busy) { ShowBusy(busy); });
  logic.progress_changed.Connect(
      [this](const std::string& caption) { ShowProgressCaption(caption); });
  logic.hashing_changed.Connect([this](bool on) { ShowHashing(on); });
  logic.page_changed.Connect([this](Page page) { ShowPage(page); });
  logic.fields_changed.Connect([this] { ShowFields(); });
  logic.fields_changed.Connect([this] { ShowExpected(); });
  logic.List().cleared.Connect([this] {
    reportModel->Rebuild();
    ShowSortIndicator();
  });
  logic.List().row_added.Connect([this](std::size_t index) { RowAdded(index); });
  logic.List().cell_changed.Connect(
      [this](std::size_t index, std::size_t cell) { reportModel->CellChanged(index, cell); });
  logic.list_note_changed.Connect([this] { ShowListNote(); });
  connect(attentionFilter, &QCheckBox::toggled, this,
          [&logic](bool on) { logic.SetAttentionOnly(on); });
  connect(saveListButton, &QPushButton::clicked, this, [&logic] { logic.SaveList(); });
  logic.filter_changed.Connect([this](bool) { ShowRowsAnew(); });
  logic.hash_hint_changed.Connect(
      [this, &logic] { hashButton->setToolTip(ToQString(logic.HashHint())); });
  logic.List().sorted.Connect([this] { ShowRowsAnew(); });
}

// Ctrl+O loads, Esc cancels while 中止 is enabled, Ctrl+Q leaves; each acts as its button's click.
void MainWindow::BindKeys() {
  const std::pair<QKeySequence, QToolButton*> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), loadButton},
      {QKeySequence(Qt::Key_Escape), cancelButton},
      {QKeySequence(Qt::CTRL | Qt::Key_Q), exitButton},
  };
  for (const auto& [key, button] : keys) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
  }
  // The dump view and the list show a frame while they have the keyboard focus.
  focus_followed_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        focusRing->setWidget(now == dumpView || now == analysisList ? now : nullptr);
      });
}

void MainWindow::ShowSortIndicator() {
  const std::optional<SortIndicator> sort = logic_->ShownSort();
  QHeaderView* header = analysisList->header();
  header->setSortIndicatorShown(sort.has_value());
  if (sort) {
    header->setSortIndicator(sort->column, sort->direction == SortDirection::kAscending
                                               ? Qt::AscendingOrder
                                               : Qt::DescendingOrder);
  }
}

void MainWindow::ApplyColours() {
  applying_colours_ = true;
  const QPalette& own = palette();
  colours_ =
      ChooseVerdictColours(ToRgb(own.color(QPalette::Base)), ToRgb(own.color(QPalette::Text)));
  const QColor face = ToQColor(colours_.button_face), text = ToQColor(colours_.text);
  for (QWidget* widget : {static_cast<QWidget*>(dumpView), static_cast<QWidget*>(hashField),
                          static_cast<QWidget*>(verdictField)}) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Base, face);
    colours.setColor(QPalette::Text, text);
    widget->setPalette(colours);
  }
  QPalette panel = resultPanel->palette();
  panel.setColor(QPalette::Window, ToQColor(colours_.window));
  resultPanel->setPalette(panel);

  const SelectionColours selection =
      ChooseSelectionColours(ToRgb(own.color(QPalette::Active, QPalette::Highlight)),
                             ToRgb(own.color(QPalette::Active, QPalette::HighlightedText)));
  QPalette list = analysisList->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    list.setColor(group, QPalette::Highlight, ToQColor(selection.background));
    list.setColor(group, QPalette::HighlightedText, ToQColor(selection.text));
  }
  analysisList->setPalette(list);
  dumpView->SetSelectionColours(selection);

  // The window's own palette: the buttons take theirs from it only after this change.
  exitButton->setIcon(ExitIcon(own.color(QPalette::ButtonText), devicePixelRatioF()));

  QPalette info = progressPanel->palette();
  info.setColor(QPalette::Window,
                ToQColor(ChooseBackgroundFor(kInfoLime, kInfoGrey, kSelectionContrast)));
  info.setColor(QPalette::WindowText, ToQColor(kInfoLime));
  progressPanel->setPalette(info);
  applying_colours_ = false;
}

void MainWindow::changeEvent(QEvent* event) {
  if ((event->type() == QEvent::PaletteChange ||
       event->type() == QEvent::ApplicationPaletteChange) &&
      !applying_colours_ && built_) {
    ApplyColours();
    ShowFields();
    ShowByteCursor();
  }
  QMainWindow::changeEvent(event);
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize: {
      const QRect frame = frameGeometry(), inside = geometry();
      const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                             frame.right() - inside.right(), frame.bottom() - inside.bottom());
      if (isVisible() && !margins.isNull() && margins != placed_frame_ && pos() == placed_at_) {
        FitToScreen();
      }
      break;
    }
    default:
      break;
  }
  return handled;
}

void MainWindow::FitToScreen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry(), inside = geometry();
  placed_frame_ = QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                           frame.right() - inside.right(), frame.bottom() - inside.bottom());
  // Before the window is shown its frame is unknown: room for a usual title bar and border.
  const FrameMargins margins = placed_frame_.isNull()
                                   ? FrameMargins{8, 40, 8, 8}
                                   : FrameMargins{placed_frame_.left(), placed_frame_.top(),
                                                  placed_frame_.right(), placed_frame_.bottom()};
  const WindowPlacement placed =
      PlaceWindow({area.x(), area.y(), area.width(), area.height()}, kWindowWidth, kWindowHeight,
                  margins, minimumWidth(), minimumHeight());
  resize(placed.width, placed.height);
  move(placed.x, placed.y);
  placed_at_ = pos();
}

void MainWindow::ShowBusy(bool busy) {
  ShowPendingRows();
  cancelButton->setEnabled(busy);
  loadButton->setEnabled(!busy);
  saveListButton->setEnabled(!busy);
  progressPanel->setVisible(busy);
  progressBar->setVisible(busy);
  ShowProgressBar();
}

// Once a second while a batch runs: the rows added since the last bunch are shown with it.
void MainWindow::ShowProgressCaption(const std::string& caption) {
  ShowPendingRows();
  progressPanel->setText(ToQString(caption));
  ShowProgressBar();
}

void MainWindow::ShowProgressBar() {
  // The bar counts in hundredths of a file; its range is an int.
  const std::uint64_t total = logic_->ProgressTotal(), done = logic_->ProgressDone();
  const std::uint64_t scale = total > INT_MAX ? total / INT_MAX + 1 : 1;
  progressBar->setRange(0, int(total / scale));
  progressBar->setValue(int(std::min(done, total) / scale));
}

void MainWindow::ShowHashing(bool on) {
  hashField->setVisible(on);
  expectedRow->setVisible(on);
  resultPanel->setFixedHeight(logic_->ResultPanelHeight());
}

void MainWindow::ShowPage(Page page) {
  pageTabs->setCurrentWidget(page == Page::kDump ? dumpPage : listPage);
}

void MainWindow::ShowFields() {
  const SingleFileFields& fields = logic_->Fields();
  setWindowTitle(ToQString(fields.title));
  dumpView->ShowDump(fields.dump);
  verdictField->setText(ToQString(fields.verdict));
  const bool agrees = fields.agreement == Verdict::kAgrees;
  const QColor background = ToQColor(agrees ? colours_.button_face : colours_.window);
  QPalette verdict = verdictField->palette();
  verdict.setColor(QPalette::Base, background);
  verdictField->setPalette(verdict);
  verdictIcon->setVisible(!fields.verdict.empty());
  if (!fields.verdict.empty()) {
    verdictIcon->setIcon(
        VerdictIcon(agrees, ToQColor(colours_.text), background, devicePixelRatioF()));
  }
  const QString note = ToQString(logic_->VerdictNote());
  // The field's tooltip also names the content type and the extensions expected for it.
  verdictField->setToolTip(fields.verdict.empty() || fields.content_note.empty()
                               ? note
                               : note + "\n" + ToQString(fields.content_note));
  verdictField->setAccessibleDescription(note);
  verdictIcon->setToolTip(note);
  // Data after the format's end, whatever the verdict: a mark at the field's end says so.
  trailingMark->setVisible(!fields.trailing.empty());
  if (!fields.trailing.empty()) {
    trailingMark->setIcon(TrailingDataIcon(ToQColor(colours_.text), devicePixelRatioF()));
    trailingMark->setToolTip(ToQString(fields.trailing));
    trailingMark->setText(ToQString(fields.trailing));
  }
  hashField->setText(ToQString(fields.hash));
  hashField->setCursorPosition(0);  // a line longer than the field shows from its start
  // The line outgrows the field with SHA256 beside the others: its tooltip holds it a digest a
  // line.
  QStringList digests;
  for (const auto& [kind, hex] : DigestsOfLine(fields.hash)) {
    digests << QString::fromUtf8(DigestLabel(kind)) + QStringLiteral(" = ") + ToQString(hex);
  }
  hashField->setToolTip(digests.join(QLatin1Char('\n')));
  sizePanel->setText(ToQString(fields.size_panel));
  extensionPanel->setText(ToQString(fields.ext_panel));
  // Why the file asked for is not shown stands where its kind would.
  kindPanel->setText(ToQString(fields.problem.empty() ? fields.kind_panel : fields.problem));
}

void MainWindow::ShowExpected() {
  expectedRow->Show(
      CompareExpected(expectedRow->Field()->text().toStdString(), logic_->Fields().hash));
}

void MainWindow::ShowByteCursor() {
  cursorPanel->setText(ToQString(dumpView->Cursor().StatusText()));
}

void MainWindow::ShowListNote() {
  const QString note = ToQString(logic_->ListNote());
  listNote->setText(note);
  listNote->setFixedWidth(listNote->widthFor(note));
  listNote->setVisible(!note.isEmpty());
}

// Every insertion makes the list lay out all its rows again when events next run, which a
// dialog batch does after each file. Rows therefore join the list in bunches, at most every
// 100 ms, and at once when a digest is about to run for them so that it shows its progress word.
void MainWindow::RowAdded(std::size_t index) {
  constexpr std::chrono::milliseconds kBunchInterval{100};
  const bool digesting = logic_->List().Rows()[index].cells[kDigestCell] != " ";
  if (digesting || std::chrono::steady_clock::now() - rows_shown_at_ >= kBunchInterval) {
    ShowPendingRows();
  }
}

void MainWindow::ShowPendingRows() {
  if (reportModel->Waiting() == 0) return;
  reportModel->TakeNewRows();
  rows_shown_at_ = std::chrono::steady_clock::now();
}

// The rows in their new order, or those the filter leaves: the current row stays current. Its id
// was taken when it became current, as the list may have been reordered already.
void MainWindow::ShowRowsAnew() {
  const std::optional<std::uint64_t> id = current_row_id_;
  const int column = std::max(0, analysisList->currentIndex().column());
  reportModel->Rebuild();
  if (!id) return;
  const std::deque<ReportRow>& rows = logic_->List().Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id != *id) continue;
    const int row = reportModel->ViewRow(i);
    if (row >= 0) analysisList->setCurrentIndex(reportModel->index(row, column));
    break;
  }
}

void MainWindow::ResizeResultPanel() {
  verdictField->setFixedWidth(resultPanel->width() - 2);
  hashField->setFixedWidth(resultPanel->width() - 2);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == resultPanel && event->type() == QEvent::Resize) ResizeResultPanel();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

// The drop is taken and released at once, and the files are loaded when the event loop next
// runs, so the program the files were dragged from does not wait for the whole load.
void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalFiles(event->mimeData());
  if (paths.empty() || logic_->Busy()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  QMetaObject::invokeMethod(
      this, [this, paths = std::move(paths)] { logic_->DropFiles(paths); }, Qt::QueuedConnection);
}

bool InstallQtJapanese() {
  static QTranslator translator;
  if (!translator.isEmpty()) return true;
  if (!translator.load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace peruton
