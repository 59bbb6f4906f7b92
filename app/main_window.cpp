// The Qt main window: builds the widgets and binds them to the window logic.
#include "app/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <unordered_map>

#include "app/window_placement.h"

namespace peruton {

namespace {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Message boxes break lines at LF; the CR of a CR LF would show as a stray mark.
QString MessageText(const std::string& text) {
  QString shown = ToQString(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

// Fonts asked for in order: the Windows faces first, then the Debian IPA fonts, then Noto CJK.
QFont UiFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(12);
  return font;
}

QFont DumpFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans Mono CJK JP")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(15);
  // Unhinted advances keep a full-width character exactly two half-width columns wide (at 15
  // pixels a hinted half-width advance is rounded up to 8 while the full width stays 15).
  font.setHintingPreference(QFont::PreferNoHinting);
  // One font for every character: a fallback font would make its line taller and its glyph
  // wider. What the font lacks is drawn with a replacement glyph it has.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

// The dump font's way to draw the decoded dump: a character fits when the font has it and it
// takes its bytes' columns. A byte without a character is shown as a middle dot (U+00B7, one
// column, a character no byte of the code page gives); a two-byte code whose character the font
// lacks, such as a user-defined one, as the geta mark 〓 (U+3013, two columns), which Japanese
// text has long used for a character that cannot be shown.
DisplayGlyphs DumpGlyphs(const QFont& font) {
  auto metrics = std::make_shared<QFontMetricsF>(font);
  auto known = std::make_shared<QHash<char32_t, bool>>();
  const qreal column = metrics->horizontalAdvance(QLatin1Char('0'));
  DisplayGlyphs glyphs;
  glyphs.fits = [metrics, known, column](char32_t code, int columns) {
    const char32_t key = code | char32_t(columns) << 24;
    auto seen = known->constFind(key);
    if (seen != known->cend()) return *seen;
    const bool fits =
        metrics->inFontUcs4(code) &&
        std::abs(metrics->horizontalAdvance(QString::fromUcs4(&code, 1)) - column * columns) < 0.01;
    known->insert(key, fits);
    return fits;
  };
  glyphs.one_column = glyphs.fits(U'\u00B7', 1) ? U'\u00B7' : U'.';
  glyphs.two_columns = glyphs.fits(U'\u3013', 2) ? U'\u3013' : 0;
  return glyphs;
}

QColor ToQColor(Rgb colour) {
  return QColor(colour.r, colour.g, colour.b);
}

Rgb ToRgb(const QColor& colour) {
  return {colour.red(), colour.green(), colour.blue()};
}

// The progress panel's grey and lime; the grey is darkened until the lime reads on it.
constexpr Rgb kInfoGrey{0x80, 0x80, 0x80};
constexpr Rgb kInfoLime{0x00, 0xFF, 0x00};

// The focus ring's colour in `palette`: its highlight, made to stand out from the window colour
// around the ring and from the colour of `inside`, the role of what the ring is drawn on.
QColor RingColour(const QPalette& palette, QPalette::ColorRole inside) {
  return ToQColor(ChooseSignalColour(ToRgb(palette.color(QPalette::Active, QPalette::Highlight)),
                                     ToRgb(palette.color(QPalette::WindowText)),
                                     ToRgb(palette.color(QPalette::Window)),
                                     ToRgb(palette.color(inside))));
}

// Two pixels of `colour` along the inside of `rect`, not anti-aliased, so that every pixel of
// the ring has the colour's full contrast.
void DrawRing(QPainter& painter, const QRect& rect, const QColor& colour) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  const QRegion outer(rect), inner(rect.adjusted(2, 2, -2, -2));
  for (const QRect& part : outer.subtracted(inner)) painter.drawRect(part);
}

// A tool bar button that shows the keyboard focus with a ring of the signal contrast.
class ToolBarButton final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QToolButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    DrawRing(painter, rect(), RingColour(palette(), QPalette::Button));
  }
};

// A 16-pixel picture drawn in code, sharp at the device's pixel ratio.
template <typename Draw>
QIcon DrawnIcon(qreal pixel_ratio, Draw draw) {
  const int side = int(std::ceil(16 * pixel_ratio));
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(pixel_ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  painter.end();
  return QIcon(pixmap);
}

// The verdict's sign in `ink` on the field's `background`: a check mark when the extension
// agrees, a warning sign (a filled triangle with an exclamation mark cut out) when it does not.
QIcon VerdictIcon(bool agrees, const QColor& ink, const QColor& background, qreal pixel_ratio) {
  return DrawnIcon(pixel_ratio, [&](QPainter& painter) {
    if (agrees) {
      painter.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
      return;
    }
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(ink);
    painter.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
    painter.setPen(QPen(background, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 6), QPointF(8, 9.5));
    painter.drawPoint(QPointF(8, 12.2));
  });
}

// The exit button's picture: a cross in the button's text colour, readable in any palette.
QIcon ExitIcon(const QColor& ink, qreal pixel_ratio) {
  return DrawnIcon(pixel_ratio, [&](QPainter& painter) {
    painter.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  });
}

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

QWidget* Gap(QWidget* parent, int width) {
  auto* gap = new QWidget(parent);
  gap->setFixedWidth(width);
  return gap;
}

// Paths are UTF-8 inside the program on every host (on Windows, QFile::encodeName would give the
// ANSI code page, which cannot hold every name).
std::string PathOf(const QString& path) {
  return path.toStdString();
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(PathOf(url.toLocalFile()));
  }
  return paths;
}

}  // namespace

// The open dialog and message boxes of the real window.
class MainWindow::DialogQuestions final : public UserQuestions {
 public:
  explicit DialogQuestions(MainWindow& form) : form_(form) {}

  std::optional<std::vector<std::string>> ChooseFiles() override {
    QFileDialog* dialog = form_.OpenDialog();
    const int result = dialog->exec();
    // A completion list still open when the dialog closed would stay on top of the window and
    // take its next click.
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) completer->popup()->hide();
    if (result != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& path : dialog->selectedFiles()) paths.push_back(PathOf(path));
    return paths;
  }

  // Without a parent the box is centred on the screen, as the one-argument summary wants.
  void ShowMessage(const std::string& title, const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, ToQString(title), MessageText(text), QMessageBox::Ok);
    box.exec();
  }

  void ShowError(const std::string& title, const std::string& text) override {
    QMessageBox box(QMessageBox::Critical, ToQString(title), MessageText(text), QMessageBox::Ok,
                    form_.isVisible() ? &form_ : nullptr);
    box.exec();
  }

 private:
  MainWindow& form_;
};

class MainWindow::EventLoopHost final : public WindowHost {
 public:
  explicit EventLoopHost(MainWindow& form) : form_(form) {}
  void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
  void Sleep(std::chrono::milliseconds duration) override {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
  }
  void CloseWindow() override { form_.close(); }
  void StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override {
    form_.progressTimer = new QTimer(&form_);
    form_.progressTimer->setObjectName(QStringLiteral("progressTimer"));
    form_.progressTimer->setInterval(interval);
    QObject::connect(form_.progressTimer, &QTimer::timeout, &form_, std::move(tick));
    form_.progressTimer->start();
  }

 private:
  MainWindow& form_;
};

// The list's cells: grid lines on their right and bottom edges, and a cell whose text does not
// fit shows the whole text as its tooltip.
class MainWindow::ReportDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Room the style leaves on each side of a cell's text.
  static int TextMargin(const QWidget* view) {
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }

  // Rows high enough for the font's whole height, descenders included, above the grid line.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 4));
    return size;
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (option.fontMetrics.horizontalAdvance(text) > option.rect.width() - 2 * TextMargin(view)) {
      QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
};

MainWindow::MainWindow(UserQuestions* questions, WindowHost* host, const FileSystem& files,
                       const DriverListSource& drivers) {
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setWindowIcon(AppIcon());
  setFont(UiFont());
  resize(kWindowWidth, kWindowHeight);
  setAcceptDrops(true);

  BuildToolBar();
  BuildStatusBar();
  BuildPages();
  focusRing = new FocusRing(this);
  focusRing->setObjectName(QStringLiteral("focusRing"));
  dump_glyphs_ = DumpGlyphs(dumpView->font());
  ApplyColours();
  FitToScreen();

  if (!questions) {
    own_questions_ = std::make_unique<DialogQuestions>(*this);
    questions = own_questions_.get();
  }
  if (!host) {
    own_host_ = std::make_unique<EventLoopHost>(*this);
    host = own_host_.get();
  }
  logic_ = std::make_unique<WindowLogic>(*questions, *host, files, drivers);
  Bind();
  BindKeys();
  ShowProgressCaption(logic_->ProgressCaption());
  ShowBusy(logic_->Busy());
  ShowHashing(logic_->HashDown());
  ShowFields();
}

// The focus moves while the widgets are taken down, after this part of the window is gone.
MainWindow::~MainWindow() {
  disconnect(focus_followed_);
}

QFileDialog* MainWindow::OpenDialog() {
  if (!openDialog) {
    openDialog = new QFileDialog(this);
    openDialog->setObjectName(QStringLiteral("openDialog"));
    openDialog->setFileMode(QFileDialog::ExistingFiles);
    openDialog->setNameFilter(QStringLiteral("全てのファイル (*)"));
    // Qt's own dialog, so that it speaks Japanese like the window whatever the desktop's dialog.
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  return openDialog;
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
  hashButton =
      FlatButton(strip, "hashButton", 80, "Hash計算", "ハッシュ値の算出とチェックを行う", true);
  hashButton->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
  md5Button = FlatButton(strip, "md5Button", 40, "MD5", "オプション設定", true);
  crc16Button = FlatButton(strip, "crc16Button", 40, "CRC16", "オプション設定", true);
  crc32Button = FlatButton(strip, "crc32Button", 40, "CRC32", "オプション設定", true);
  for (QToolButton* button : {md5Button, crc16Button, crc32Button}) {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  for (QToolButton* button :
       {loadButton, cancelButton, hashButton, md5Button, crc16Button, crc32Button}) {
    GiveRoom(button);
  }

  progressPanel = new QLabel(QStringLiteral("処理中... 999(999%)"), strip);
  progressPanel->setObjectName(QStringLiteral("progressPanel"));
  progressPanel->setFixedSize(112, 25);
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
  row->addWidget(progressPanel);
  row->addStretch(1);
  toolBar->addWidget(strip);
}

void MainWindow::BuildStatusBar() {
  static constexpr int kWidths[3] = {120, 90, 300};
  for (int i = 0; i < 4; ++i) {
    statusPanels[i] = new StatusPanel(this);
    statusPanels[i]->setObjectName(QStringLiteral("statusPanels%1").arg(i));
    if (i < 3) {
      statusPanels[i]->setFixedWidth(kWidths[i]);
      statusBar()->addWidget(statusPanels[i]);
    } else {
      statusBar()->addWidget(statusPanels[i], 1);
    }
  }
}

void MainWindow::BuildPages() {
  pageTabs = new QTabWidget(this);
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

  dumpView = new QPlainTextEdit(dumpPage);
  dumpView->setObjectName(QStringLiteral("dumpView"));
  dumpView->setReadOnly(true);
  dumpView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  dumpView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dumpView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dumpView->setFont(DumpFont());
  // The byte cursor takes the mouse and the keys (DumpMouse, DumpKey); the text cursor only
  // shows where the byte cursor is.
  dumpView->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  dumpView->setFocusPolicy(Qt::StrongFocus);
  dumpView->setContextMenuPolicy(Qt::CustomContextMenu);
  dumpView->installEventFilter(this);
  dumpView->viewport()->installEventFilter(this);
  dump_tab->addWidget(dumpView, 1);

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
  verdictField->move(0, 0);
  hashField->move(0, 21);
  hashField->hide();
  resultPanel->installEventFilter(this);
}

void MainWindow::BuildListPage() {
  listPage = new QWidget(pageTabs);
  listPage->setObjectName(QStringLiteral("listPage"));
  auto* list_tab = new QVBoxLayout(listPage);
  list_tab->setContentsMargins(0, 0, 0, 0);
  analysisList = new QTreeWidget(listPage);
  analysisList->setObjectName(QStringLiteral("analysisList"));
  analysisList->setRootIsDecorated(false);
  analysisList->setItemsExpandable(false);
  analysisList->setUniformRowHeights(true);
  analysisList->setSortingEnabled(false);
  analysisList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  analysisList->setSelectionBehavior(QAbstractItemView::SelectRows);
  analysisList->setSelectionMode(QAbstractItemView::SingleSelection);
  analysisList->setAllColumnsShowFocus(true);
  analysisList->setItemDelegate(new ReportDelegate(analysisList));
  QStringList headings;
  for (const char* heading : kReportHeadings) headings << QString::fromUtf8(heading);
  analysisList->setHeaderLabels(headings);
  static constexpr int kColumnWidths[6] = {200, 80, 50, 200, 200, 100};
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
  analysisList->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  analysisList->header()->setSectionsClickable(true);
  analysisList->header()->setStretchLastSection(false);
  analysisList->header()->setSortIndicatorShown(false);
  list_tab->addWidget(analysisList);
}

void MainWindow::Bind() {
  WindowLogic& logic = *logic_;
  connect(exitButton, &QToolButton::clicked, this, [&logic] { logic.Exit(); });
  connect(loadButton, &QToolButton::clicked, this, [&logic] { logic.LoadFiles(); });
  connect(cancelButton, &QToolButton::clicked, this, [&logic] { logic.CancelLoad(); });
  connect(hashButton, &QToolButton::clicked, this, [&logic](bool down) { logic.SetHashing(down); });
  connect(md5Button, &QToolButton::clicked, this, [&logic](bool down) { logic.SetMd5(down); });
  connect(crc16Button, &QToolButton::clicked, this, [&logic](bool down) { logic.SetCrc16(down); });
  connect(crc32Button, &QToolButton::clicked, this, [&logic](bool down) { logic.SetCrc32(down); });
  connect(analysisList->header(), &QHeaderView::sectionClicked, this, [this, &logic](int column) {
    logic.SortByColumn(column);
    ShowSortIndicator();
  });
  connect(analysisList, &QTreeWidget::itemActivated, this, [this, &logic](QTreeWidgetItem* item) {
    const int index = analysisList->indexOfTopLevelItem(item);
    if (index >= 0) logic.ShowListedFile(std::size_t(index));
  });

  connect(dumpView, &QPlainTextEdit::customContextMenuRequested, this,
          [this](const QPoint& at) { DumpMenu(at); });

  logic.busy_changed.Connect([this](bool busy) { ShowBusy(busy); });
  logic.progress_changed.Connect(
      [this](const std::string& caption) { ShowProgressCaption(caption); });
  logic.hashing_changed.Connect([this](bool down) { ShowHashing(down); });
  logic.page_changed.Connect([this](Page page) { ShowPage(page); });
  logic.View().fields_changed.Connect([this] { ShowFields(); });
  logic.List().cleared.Connect([this] {
    analysisList->clear();
    shown_rows_ = 0;
    ShowSortIndicator();
  });
  logic.List().row_added.Connect([this](std::size_t index) { RowAdded(index); });
  logic.List().cell_changed.Connect([this](std::size_t index, std::size_t cell) {
    ShowPendingRows();
    analysisList->topLevelItem(int(index))
        ->setText(int(cell) + 1, ToQString(logic_->List().Rows()[index].cells[cell]));
  });
  logic.List().sorted.Connect([this] { ShowSortedRows(); });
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

  selection_ =
      ChooseSelectionColours(ToRgb(own.color(QPalette::Active, QPalette::Highlight)),
                             ToRgb(own.color(QPalette::Active, QPalette::HighlightedText)));
  QPalette list = analysisList->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    list.setColor(group, QPalette::Highlight, ToQColor(selection_.background));
    list.setColor(group, QPalette::HighlightedText, ToQColor(selection_.text));
  }
  analysisList->setPalette(list);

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
      !applying_colours_ && logic_) {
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
  progressPanel->setVisible(busy);
}

// Once a second while a batch runs: the rows added since the last bunch are shown with it.
void MainWindow::ShowProgressCaption(const std::string& caption) {
  ShowPendingRows();
  progressPanel->setText(ToQString(caption));
}

void MainWindow::ShowHashing(bool down) {
  hashField->setVisible(down);
  resultPanel->setFixedHeight(logic_->ResultPanelHeight());
}

void MainWindow::ShowPage(Page page) {
  pageTabs->setCurrentWidget(page == Page::kDump ? dumpPage : listPage);
}

void MainWindow::ShowFields() {
  const SingleFileFields& fields = logic_->View().Fields();
  setWindowTitle(ToQString(fields.title));
  if (fields.dump != shown_dump_) ShowDump(fields.dump);
  verdictField->setText(ToQString(fields.verdict));
  const bool agrees = fields.verdict_colour == VerdictColour::kButtonFace;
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
  hashField->setText(ToQString(fields.hash));
  statusPanels[0]->setText(ToQString(fields.size_panel));
  statusPanels[1]->setText(ToQString(fields.ext_panel));
  statusPanels[2]->setText(ToQString(fields.kind_panel));
}

void MainWindow::ShowDump(const std::string& dump) {
  shown_dump_ = dump;
  dump_map_ = DumpMap(dump, dump_glyphs_);
  dumpView->setPlainText(ToQString(dump_map_.ShownText()));
  byte_cursor_.Reset(dump_map_.ByteCount());
  ShowByteCursor();
}

void MainWindow::ShowByteCursor() {
  QList<QTextEdit::ExtraSelection> marks;
  const auto mark = [&](TextRange range, const QTextCharFormat& format) {
    if (range.Empty()) return;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(dumpView->document());
    selection.cursor.setPosition(int(range.begin));
    selection.cursor.setPosition(int(range.end), QTextCursor::KeepAnchor);
    selection.format = format;
    marks.push_back(selection);
  };
  if (byte_cursor_.Active()) {
    QTextCharFormat selected;
    selected.setBackground(ToQColor(selection_.background));
    selected.setForeground(ToQColor(selection_.text));
    // The selection line by line, the same bytes in both panes.
    const std::size_t end = byte_cursor_.SelectionBegin() + byte_cursor_.SelectionLength();
    for (std::size_t first = byte_cursor_.SelectionBegin(); first < end;) {
      const std::size_t next = std::min(end, (first / 16 + 1) * 16);
      mark({dump_map_.HexRange(first).begin, dump_map_.HexRange(next - 1).end}, selected);
      mark({dump_map_.PaneRange(first).begin, dump_map_.PaneRange(next - 1).end}, selected);
      first = next;
    }
    // The cursor byte is boxed in by lines above and below, in both panes.
    QTextCharFormat cursor;
    cursor.setFontUnderline(true);
    cursor.setFontOverline(true);
    mark(dump_map_.HexRange(byte_cursor_.Cursor()), cursor);
    mark(dump_map_.PaneRange(byte_cursor_.Cursor()), cursor);
  }
  dumpView->setExtraSelections(marks);
  if (byte_cursor_.Active()) {
    const TextRange pane = dump_map_.PaneRange(byte_cursor_.Cursor());
    const TextRange at = byte_cursor_.Pane() == DumpPane::kText && !pane.Empty()
                             ? pane
                             : dump_map_.HexRange(byte_cursor_.Cursor());
    QTextCursor caret(dumpView->document());
    caret.setPosition(int(at.begin));
    dumpView->setTextCursor(caret);
  }
  statusPanels[3]->setText(ToQString(byte_cursor_.StatusText()));
}

std::optional<DumpMap::Hit> MainWindow::ByteUnder(const QPoint& point) const {
  const QTextCursor at = dumpView->cursorForPosition(point);
  int position = at.position();
  // The nearest boundary lies after the character under the point when the point is left of it.
  if (at.positionInBlock() > 0 && dumpView->cursorRect(at).left() > point.x()) --position;
  return dump_map_.ByteAt(std::size_t(position));
}

bool MainWindow::DumpMouse(QMouseEvent* event) {
  const bool press =
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
      event->button() == Qt::LeftButton;
  const bool drag = event->type() == QEvent::MouseMove && (event->buttons() & Qt::LeftButton);
  if (press) dumpView->setFocus(Qt::MouseFocusReason);
  if (press || drag) {
    if (const std::optional<DumpMap::Hit> hit = ByteUnder(event->position().toPoint())) {
      byte_cursor_.Place(hit->byte, hit->pane, drag || event->modifiers() & Qt::ShiftModifier);
      ShowByteCursor();
    }
  }
  return true;
}

bool MainWindow::DumpKey(QKeyEvent* event) {
  if (event->key() == Qt::Key_C &&
      event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
    CopyBytesAsText();
    return true;
  }
  if (event->matches(QKeySequence::Copy)) {
    CopyBytesAsHex();
    return true;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    byte_cursor_.SelectAll();
    ShowByteCursor();
    return true;
  }
  const bool whole = event->modifiers() & Qt::ControlModifier;
  CursorMove move;
  switch (event->key()) {
    case Qt::Key_Left:
      move = CursorMove::kLeft;
      break;
    case Qt::Key_Right:
      move = CursorMove::kRight;
      break;
    case Qt::Key_Up:
      move = CursorMove::kUp;
      break;
    case Qt::Key_Down:
      move = CursorMove::kDown;
      break;
    case Qt::Key_Home:
      move = whole ? CursorMove::kFirst : CursorMove::kLineStart;
      break;
    case Qt::Key_End:
      move = whole ? CursorMove::kLast : CursorMove::kLineEnd;
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // A page scrolls the view; the cursor stays on its byte.
      dumpView->verticalScrollBar()->triggerAction(event->key() == Qt::Key_PageUp
                                                       ? QAbstractSlider::SliderPageStepSub
                                                       : QAbstractSlider::SliderPageStepAdd);
      return true;
    default:
      return false;
  }
  byte_cursor_.Move(move, event->modifiers() & Qt::ShiftModifier);
  ShowByteCursor();
  return true;
}

void MainWindow::DumpMenu(const QPoint& at) {
  QMenu menu(dumpView);
  const std::pair<const char*, QKeySequence> items[] = {
      {"16進数でコピー", QKeySequence(QKeySequence::Copy)},
      {"テキストでコピー", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
      {"すべて選択", QKeySequence(QKeySequence::SelectAll)},
  };
  QAction* actions[3];
  for (int i = 0; i < 3; ++i) {
    actions[i] = menu.addAction(QString::fromUtf8(items[i].first));
    actions[i]->setShortcut(items[i].second);
    actions[i]->setShortcutContext(Qt::WidgetShortcut);
    actions[i]->setEnabled(byte_cursor_.Active());
  }
  connect(actions[0], &QAction::triggered, this, [this] { CopyBytesAsHex(); });
  connect(actions[1], &QAction::triggered, this, [this] { CopyBytesAsText(); });
  connect(actions[2], &QAction::triggered, this, [this] {
    byte_cursor_.SelectAll();
    ShowByteCursor();
  });
  menu.exec(dumpView->viewport()->mapToGlobal(at));
}

std::string MainWindow::SelectedBytes() const {
  if (!byte_cursor_.Active()) return "";
  return dump_map_.Bytes().substr(byte_cursor_.SelectionBegin(), byte_cursor_.SelectionLength());
}

void MainWindow::CopyBytesAsHex() {
  if (byte_cursor_.Active())
    QGuiApplication::clipboard()->setText(ToQString(HexText(SelectedBytes())));
}

void MainWindow::CopyBytesAsText() {
  if (byte_cursor_.Active()) {
    QGuiApplication::clipboard()->setText(ToQString(PaneText(SelectedBytes(), dump_glyphs_)));
  }
}

QTreeWidgetItem* MainWindow::NewItem(const ReportRow& row) {
  // All texts in one list: the item sizes its column store once.
  auto* item = new QTreeWidgetItem(QStringList{ToQString(row.name), ToQString(row.cells[0]),
                                               ToQString(row.cells[1]), ToQString(row.cells[2]),
                                               ToQString(row.cells[3]), ToQString(row.check)});
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(row.id));
  return item;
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
  const std::vector<ReportRow>& rows = logic_->List().Rows();
  if (shown_rows_ == rows.size()) return;
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(rows.size() - shown_rows_));
  for (; shown_rows_ < rows.size(); ++shown_rows_) items.push_back(NewItem(rows[shown_rows_]));
  analysisList->addTopLevelItems(items);
  rows_shown_at_ = std::chrono::steady_clock::now();
}

// The sorted rows in their new order: the items already shown move, rows not yet shown join.
void MainWindow::ShowSortedRows() {
  QList<QTreeWidgetItem*> items = analysisList->invisibleRootItem()->takeChildren();
  std::unordered_map<std::uint64_t, QTreeWidgetItem*> by_id;
  by_id.reserve(std::size_t(items.size()));
  for (QTreeWidgetItem* item : items) {
    by_id.emplace(item->data(0, Qt::UserRole).toULongLong(), item);
  }
  QList<QTreeWidgetItem*> ordered;
  ordered.reserve(items.size());
  for (const ReportRow& row : logic_->List().Rows()) {
    auto shown = by_id.find(row.id);
    ordered.push_back(shown != by_id.end() ? shown->second : NewItem(row));
  }
  analysisList->addTopLevelItems(ordered);
  shown_rows_ = std::size_t(ordered.size());
}

void MainWindow::ResizeResultPanel() {
  verdictField->setFixedWidth(resultPanel->width() - 2);
  hashField->setFixedWidth(resultPanel->width() - 2);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == resultPanel && event->type() == QEvent::Resize) ResizeResultPanel();
  if (watched == dumpView->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        return DumpMouse(static_cast<QMouseEvent*>(event));
      default:
        break;
    }
  }
  if (watched == dumpView && event->type() == QEvent::KeyPress) {
    return DumpKey(static_cast<QKeyEvent*>(event)) || QMainWindow::eventFilter(watched, event);
  }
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

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusRing::setWidget(QWidget* widget) {
  if (widget_) widget_->removeEventFilter(this);
  widget_ = widget;
  if (!widget_) {
    hide();
    return;
  }
  setParent(widget_);
  widget_->installEventFilter(this);
  Fit();
  show();
  raise();
}

void FocusRing::Fit() {
  setGeometry(widget_->rect());
  setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(2, 2, -2, -2))));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    if (event->type() == QEvent::Resize) Fit();
    if (event->type() == QEvent::Destroy) widget_ = nullptr;
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawRing(painter, rect(), RingColour(palette(), QPalette::Base));
}

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {}

void StatusPanel::setText(const QString& text) {
  text_ = text;
  setToolTip(shownText() == text_ ? QString() : text_);
  update();
}

QString StatusPanel::shownText() const {
  return fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width());
}

QSize StatusPanel::sizeHint() const {
  return {QFrame::sizeHint().width(), fontMetrics().height() + 2 * frameWidth()};
}

void StatusPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  setText(text_);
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

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    // The page with its hex rows.
    painter.setPen(QPen(QColor(0x33, 0x3d, 0x4f), 2));
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.drawRect(QRectF(6, 4, 40, 52));
    painter.setPen(QPen(QColor(0x2f, 0x7d, 0x32), 3));
    for (int y = 14; y <= 44; y += 8) painter.drawLine(QPointF(12, y), QPointF(40, y));
    // The magnifying glass over the first bytes.
    painter.setPen(QPen(QColor(0xb7, 0x1c, 0x1c), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(45, 45), QPointF(58, 58));
    painter.setPen(QPen(QColor(0xb7, 0x1c, 0x1c), 4));
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QPointF(36, 34), 13, 13);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace peruton
