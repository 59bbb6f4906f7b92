// Drives the Qt window as a user would and checks its wiring: a click, a key or a drop on a
// widget reaches the window logic, and the logic's state reaches the widgets; and what only the
// widgets show: the layout, colours, fonts, focus and the real dialogs. What the logic does with
// those actions (busy and idle, cancel, sort order, batches, digests, error texts) is tested
// without widgets in window_logic_test.
#ifdef _WIN32
#include <windows.h>
#endif
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/dump_view.h"
#include "app/main_window.h"
#include "app/widgets.h"
#include "fake_questions.h"
#include "platform/error_text.h"
#include "testutil.h"
#include "view/expected_digest.h"
#include "window_widgets.h"

namespace peruton {
namespace {

using test::FakeQuestions;

// The real event queue, plus an action the test runs each time events are let through; the
// progress timer ticks when the test says so.
class TestHost final : public WindowHost {
 public:
  MainWindow* window = nullptr;
  std::function<void()> on_events;
  std::function<void()> tick;
  void ProcessEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (on_events) on_events();
  }
  // The load's work runs at once on the test's thread, so each step can be checked in turn.
  void RunInBackground(std::function<void()> work) override { work(); }
  void Post(std::function<void()> task) override { task(); }
  void WaitForBackground() override {}
  void Sleep(std::chrono::milliseconds duration) override {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
  }
  void CloseWindow() override { window->close(); }
  void StartTimer(std::chrono::milliseconds, std::function<void()> on_tick) override {
    tick = std::move(on_tick);
  }
};

using Texts = std::vector<std::string>;

// The host's files, noting whether any was opened on the thread that runs the event loop.
class ThreadNotingFileSystem final : public FileSystem {
 public:
  mutable std::atomic<int> opened_on_interface{0}, opened_elsewhere{0};
  PathLookup Lookup(const std::string& path) const override {
    return HostFileSystem().Lookup(path);
  }
  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override {
    ++(QThread::currentThread() == qApp->thread() ? opened_on_interface : opened_elsewhere);
    return HostFileSystem().Open(path);
  }
};

Rgb ToRgb(QRgb pixel) {
  return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// The colours a widget was drawn with inside `rect`: the background is the commonest pixel, the
// text the pixel standing furthest from it (anti-aliased edges only stand less far).
struct Drawn {
  Rgb background, text;
  double Contrast() const { return ContrastRatio(background, text); }
};
Drawn DrawnColours(const QImage& image, const QRect& rect) {
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  }
  const QRgb commonest = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                         })->first;
  Drawn drawn{ToRgb(commonest), ToRgb(commonest)};
  for (const auto& [pixel, count] : counts) {
    if (ContrastRatio(ToRgb(pixel), drawn.background) > drawn.Contrast()) drawn.text = ToRgb(pixel);
  }
  return drawn;
}

// The pixel positions of two same-sized images whose colours stand at least `ratio` apart, and
// the largest ratio among them.
struct Differences {
  int pixels = 0;
  double largest = 1;
};
Differences Differ(const QImage& a, const QImage& b, const QRect& rect, double ratio) {
  Differences found;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const double r = ContrastRatio(ToRgb(a.pixel(x, y)), ToRgb(b.pixel(x, y)));
      found.largest = std::max(found.largest, r);
      if (r >= ratio) ++found.pixels;
    }
  }
  return found;
}

// A dark palette as desktops give one: light text on dark grey, a saturated blue selection.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<test::FaultyFileSystem> fs;
  std::unique_ptr<FakeQuestions> questions;
  std::unique_ptr<TestHost> host;
  std::unique_ptr<MainWindow> window;

  // The texts the list shows in `column`, row by row.
  Texts Column(int column) const {
    const QAbstractItemModel* rows = test::Widget<QTreeView>(*window, "analysisList")->model();
    Texts texts;
    for (int i = 0; i < rows->rowCount(); ++i) {
      texts.push_back(rows->index(i, column).data().toString().toStdString());
    }
    return texts;
  }
  void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void ClickHeading(int column) {
    QHeaderView* header = test::Widget<QTreeView>(*window, "analysisList")->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }
  // Drops `urls` on the window and runs the load it starts; true when the drop was taken.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    QCoreApplication::processEvents();  // the load runs from the event loop
    return drop.isAccepted();
  }
  static QUrl Url(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  }
  void CheckIdle() {
    QVERIFY(!test::Widget<QToolButton>(*window, "cancelButton")->isEnabled());
    QVERIFY(test::Widget<QToolButton>(*window, "loadButton")->isEnabled());
    QVERIFY(test::Widget<QLabel>(*window, "progressPanel")->isHidden());
  }
  void CheckBusy() {
    QVERIFY(test::Widget<QToolButton>(*window, "cancelButton")->isEnabled());
    QVERIFY(!test::Widget<QToolButton>(*window, "loadButton")->isEnabled());
    QVERIFY(test::Widget<QLabel>(*window, "progressPanel")->isVisible());
  }
  std::string Large(const std::string& name) { return dir->Write(name, std::string(600000, 'x')); }

  // Runs each test that asks for it in the default palette and in a dark one.
  void palettes() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("default palette") << false;
    QTest::newRow("dark palette") << true;
  }
  void usePalette() {
    QFETCH(bool, dark);
    if (dark) QApplication::setPalette(DarkPalette());
    QCoreApplication::processEvents();  // the widgets take the palette
  }

 private slots:
  void initTestCase() { QVERIFY(InstallQtJapanese()); }

  void init() {
    dir = std::make_unique<test::TempDir>();
    fs = std::make_unique<test::FaultyFileSystem>();
    questions = std::make_unique<FakeQuestions>();
    host = std::make_unique<TestHost>();
    window = std::make_unique<MainWindow>(questions.get(), host.get(), *fs, test::kNoDrivers);
    host->window = window.get();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() {
    window.reset();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  void startsIdleWithTheLayout() {
    QCOMPARE(window->windowTitle(), QStringLiteral("ぺるとん"));
    QCOMPARE(window->size(), QSize(783, 540));
    CheckIdle();
    QCOMPARE(test::Widget<QToolButton>(*window, "loadButton")->text(),
             QStringLiteral("ファイル読込み"));
    QCOMPARE(test::Widget<QToolButton>(*window, "loadButton")->toolTip(),
             QStringLiteral("ファイルの先頭部分の読み込みと解析"));
    QCOMPARE(test::Widget<QToolButton>(*window, "cancelButton")->text(), QStringLiteral("中止"));
    QCOMPARE(test::Widget<QToolButton>(*window, "exitButton")->toolTip(),
             QStringLiteral("アプリケーションの終了"));
    QCOMPARE(test::Widget<QToolButton>(*window, "hashButton")->text(), QStringLiteral("Hash計算"));
    QCOMPARE(test::Widget<QToolButton>(*window, "loadButton")->width(), 112);
    QCOMPARE(test::Widget<QToolButton>(*window, "exitButton")->width(), 33);
    for (QToolButton* toggle : {test::Widget<QToolButton>(*window, "hashButton"),
                                test::Widget<QToolButton>(*window, "md5Button"),
                                test::Widget<QToolButton>(*window, "crc16Button"),
                                test::Widget<QToolButton>(*window, "crc32Button")}) {
      QVERIFY(toggle->isCheckable());
      QVERIFY(!toggle->isChecked());
      QVERIFY(toggle->autoRaise());
    }
    QCOMPARE(test::Widget<StatusPanel>(*window, "sizePanel")->text(), QStringLiteral("Size："));
    QCOMPARE(test::Widget<StatusPanel>(*window, "extensionPanel")->text(),
             QStringLiteral("拡張子 "));
    QCOMPARE(test::Widget<StatusPanel>(*window, "kindPanel")->text(), QString());
    // The kind panel gives way to the cursor panel's longest text, never below its own.
    StatusPanel* kind = test::Widget<StatusPanel>(*window, "kindPanel");
    QVERIFY(kind->width() <= 300);
    QVERIFY(kind->width() >= kind->widthFor(QStringLiteral("判別できませんでした")));
    QCOMPARE(test::Widget<QTreeView>(*window, "analysisList")->header()->visualIndex(5), 4);
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "dumpPage"));
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->tabText(1),
             QStringLiteral("解析リスト"));
    QCOMPARE(test::Widget<QWidget>(*window, "resultPanel")->height(), 22);
    QVERIFY(test::Widget<QLineEdit>(*window, "hashField")->isHidden());
    QVERIFY(test::Widget<QPlainTextEdit>(*window, "dumpView")->isReadOnly());
    QCOMPARE(test::Widget<QTreeView>(*window, "analysisList")->model()->columnCount(), 6);
    QCOMPARE(
        test::Widget<QTreeView>(*window, "analysisList")->model()->headerData(5, Qt::Horizontal),
        QStringLiteral("検査結果"));
    QCOMPARE(test::Widget<QTreeView>(*window, "analysisList")->columnWidth(0), 200);
    QCOMPARE(window->OpenDialog()->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(window->OpenDialog()->nameFilters(),
             QStringList{QStringLiteral("全てのファイル (*)")});
  }

  void theWindowsOwnHostRunsTheProgressTimer() {
    MainWindow own(questions.get());
    QVERIFY(test::Widget<QTimer>(own, "progressTimer"));
    QCOMPARE(test::Widget<QTimer>(own, "progressTimer")->interval(), 1000);
    QVERIFY(test::Widget<QTimer>(own, "progressTimer")->isActive());
    // The test's host ticks instead.
    QVERIFY(!window->findChild<QTimer*>(QStringLiteral("progressTimer")));
  }

  void singleFileThroughTheDialog() {
    const std::string zip = dir->Write("a.Zip", "PK\x03\x04"),
                      dat = dir->Write("x.dat", "PK\x03\x04");
    questions->answers = {Texts{zip}, Texts{dat}};
    questions->while_dialog_shown = [this] { CheckBusy(); };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    CheckIdle();
    QCOMPARE(window->windowTitle().toStdString(), zip);
    QCOMPARE(test::Widget<QPlainTextEdit>(*window, "dumpView")->toPlainText(),
             QStringLiteral("50 4B 03 04 "));
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
    QCOMPARE(test::Widget<StatusPanel>(*window, "sizePanel")->text(), QStringLiteral("Size：4"));
    QCOMPARE(test::Widget<StatusPanel>(*window, "extensionPanel")->text(),
             QStringLiteral("拡張子：.Zip"));
    const QColor agrees =
        test::Widget<QLineEdit>(*window, "verdictField")->palette().color(QPalette::Base);
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->toolTip(),
             QStringLiteral("拡張子が一致します\n内容: Zip アーカイブ "
                            "(application/zip)\n期待される拡張子: .zip .zipx"));
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
    QVERIFY(test::Widget<QLineEdit>(*window, "verdictField")->palette().color(QPalette::Base) !=
            agrees);
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->toolTip(),
             QStringLiteral("拡張子が一致しません\n内容: Zip アーカイブ "
                            "(application/zip)\n期待される拡張子: .zip .zipx"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->accessibleDescription(),
             QStringLiteral("拡張子が一致しません"));
  }

  void dumpTextIsDecodedForDisplay() {
    std::string bytes = "\x82\xa0" + std::string(14, 'A');
    questions->answers = {Texts{dir->Write("k.bin", bytes)}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(test::Widget<QPlainTextEdit>(*window, "dumpView")
                ->toPlainText()
                .contains(QStringLiteral("あAAAA")));
  }

  // A batch through the dialog shows busy while it runs and its rows on the list tab after; a
  // click on a heading reorders the rows as the logic sorted them.
  void batchThroughTheDialogAndHeadingClicks() {
    Texts paths = {dir->Write("b.txt", std::string(999, 'b')),
                   dir->Write("a.txt", std::string(1000, 'a')),
                   dir->Write("C.txt", std::string(20, 'c'))};
    questions->answers = {paths};
    int seen = 0;
    host->on_events = [&] {
      CheckBusy();
      ++seen;
    };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(seen > 0);
    CheckIdle();
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "listPage"));
    QCOMPARE(Column(0), (Texts{"b.txt", "a.txt", "C.txt"}));
    QCOMPARE(Column(1), (Texts{"999", "1,000", "20"}));
    QCOMPARE(Column(4), (Texts{" ", " ", " "}));
    host->on_events = nullptr;
    ClickHeading(0);
    QCOMPARE(Column(0), (Texts{"C.txt", "b.txt", "a.txt"}));
    ClickHeading(1);
    QCOMPARE(Column(1), (Texts{"1,000", "999", "20"}));
  }

  void drops() {
    const std::string a = dir->Write("a.zip", "PK\x03\x04"), b = dir->Write("b.bin", "12");
    QVERIFY(Drop({Url(a), Url(b)}));
    QCOMPARE(Column(0), (Texts{"a.zip", "b.bin"}));
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "listPage"));
    CheckIdle();
    QVERIFY(!Drop({QUrl(QStringLiteral("https://example.invalid/x.zip"))}));
    QCOMPARE(Column(0), (Texts{"a.zip", "b.bin"}));
    QVERIFY(Drop({Url(a)}));
    QCOMPARE(test::Widget<QTreeView>(*window, "analysisList")->model()->rowCount(), 0);
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "dumpPage"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
    CheckIdle();
  }

  void hashToggleResizesTheResultPanel() {
    Click(test::Widget<QToolButton>(*window, "hashButton"));
    QVERIFY(test::Widget<QToolButton>(*window, "hashButton")->isChecked());
    QCOMPARE(test::Widget<QWidget>(*window, "resultPanel")->height(), 42);
    QVERIFY(test::Widget<QLineEdit>(*window, "hashField")->isVisible());
    QCOMPARE(test::Widget<QLineEdit>(*window, "hashField")->width(),
             test::Widget<QWidget>(*window, "resultPanel")->width() - 2);
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->width(),
             test::Widget<QWidget>(*window, "resultPanel")->width() - 2);
    Click(test::Widget<QToolButton>(*window, "hashButton"));
    QCOMPARE(test::Widget<QWidget>(*window, "resultPanel")->height(), 22);
    QVERIFY(test::Widget<QLineEdit>(*window, "hashField")->isHidden());
  }

  void verdictColoursAreApart_data() { palettes(); }
  void verdictColoursAreApart() {
    usePalette();
    questions->answers = {Texts{dir->Write("a.zip", "PK\x03\x04")},
                          Texts{dir->Write("a.dat", "PK\x03\x04")}};
    auto field = [&] {
      const QImage image = test::Widget<QLineEdit>(*window, "verdictField")->grab().toImage();
      return DrawnColours(image, image.rect().adjusted(3, 3, -3, -3));
    };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    const Drawn agrees = field();
    const QImage memo =
        test::Widget<QPlainTextEdit>(*window, "dumpView")->viewport()->grab().toImage();
    const Drawn dump = DrawnColours(memo, memo.rect());
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    const Drawn differs = field();
    QVERIFY2(ContrastRatio(agrees.background, differs.background) >= 1.5,
             QByteArray::number(ContrastRatio(agrees.background, differs.background)));
    QVERIFY2(agrees.Contrast() >= 4.5, QByteArray::number(agrees.Contrast()));
    QVERIFY2(differs.Contrast() >= 4.5, QByteArray::number(differs.Contrast()));
    // The dump pane has the button face too, with readable text.
    QCOMPARE(dump.background, agrees.background);
    QVERIFY2(dump.Contrast() >= 4.5, QByteArray::number(dump.Contrast()));
  }

  // Data after a format's end: a mark at the verdict field's end, with the line in its tooltip,
  // also for a kind the field names nothing of (a PDF); a clean file has none.
  void trailingDataIsMarked() {
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) +
                            std::string("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xde", 17) +
                            std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const std::string zip = std::string("PK\x03\x04", 4) + std::string(26, '\0');
    const std::string pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
    questions->answers = {Texts{dir->Write("clean.png", png)},
                          Texts{dir->Write("photo.png", png + zip)},
                          Texts{dir->Write("paper.pdf", pdf + zip)}};
    QAction* mark = test::Widget<QAction>(*window, "trailingMark");
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(!mark->isVisible());
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->toolTip(), QStringLiteral("後続データ: 30 バイト (0x2D から) Zip アーカイブ"));
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(test::Widget<QLineEdit>(*window, "verdictField")->text().isEmpty());
    QVERIFY(mark->isVisible());
    QVERIFY(mark->toolTip().startsWith(QStringLiteral("後続データ: 30 バイト (0x")));
  }

  // The verdict's sign: a check mark or a warning sign inside the field, each standing out from
  // the field and from the other, with the words in the tooltips; the text stays readable.
  void verdictSignStandsOut_data() { palettes(); }
  void verdictSignStandsOut() {
    usePalette();
    QVERIFY(!test::Widget<QAction>(*window, "verdictIcon")->isVisible());
    questions->answers = {Texts{dir->Write("a.zip", "PK\x03\x04")},
                          Texts{dir->Write("a.dat", "PK\x03\x04")}};
    QRect icon, text;
    auto shoot = [&] {
      QToolButton* sign = nullptr;
      for (QToolButton* button :
           test::Widget<QLineEdit>(*window, "verdictField")->findChildren<QToolButton*>()) {
        if (button->isVisible()) sign = button;
      }
      if (!sign) return QImage();
      icon = sign->geometry();
      text = test::Widget<QLineEdit>(*window, "verdictField")
                 ->rect()
                 .adjusted(icon.right() + 4, 3, -3, -3);
      return test::Widget<QLineEdit>(*window, "verdictField")->grab().toImage();
    };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(test::Widget<QAction>(*window, "verdictIcon")->isVisible());
    QCOMPARE(test::Widget<QAction>(*window, "verdictIcon")->toolTip(),
             QStringLiteral("拡張子が一致します"));
    const QImage agrees = shoot();
    QVERIFY(!agrees.isNull());
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(test::Widget<QAction>(*window, "verdictIcon")->toolTip(),
             QStringLiteral("拡張子が一致しません"));
    const QImage differs = shoot();
    QVERIFY(!differs.isNull());
    QCOMPARE(differs.size(), agrees.size());
    const double scale = agrees.devicePixelRatio();
    const QRect pixels(icon.topLeft() * scale, icon.size() * scale);
    for (const QImage* image : {&agrees, &differs}) {
      const Drawn sign = DrawnColours(*image, pixels);
      QVERIFY2(sign.Contrast() >= 3, QByteArray::number(sign.Contrast()));
      const Drawn words = DrawnColours(*image, QRect(text.topLeft() * scale, text.size() * scale));
      QVERIFY2(words.Contrast() >= 4.5, QByteArray::number(words.Contrast()));
      qInfo("verdict %s: sign %.2f:1 against the field, text %.2f:1",
            image == &agrees ? "agrees" : "differs", sign.Contrast(), words.Contrast());
    }
    // Where the two signs differ, they differ by 3:1 or more: the warning sign's filled triangle
    // against the check mark's background.
    const Differences apart = Differ(agrees, differs, pixels, 3);
    QVERIFY2(apart.pixels >= pixels.width() * pixels.height() / 5,
             QByteArray::number(apart.pixels));
    qInfo("signs apart: %d pixels at 3:1 or more, up to %.2f:1", apart.pixels, apart.largest);
  }

  // Focus rings on the tool bar and around the dump, and the exit button's picture, at 3:1 or
  // more against what surrounds them.
  void signalsStandOut_data() { palettes(); }
  void signalsStandOut() {
    usePalette();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const Drawn exit = DrawnColours(
        test::Widget<QToolButton>(*window, "exitButton")->grab().toImage(),
        QRect(QPoint(0, 0),
              test::Widget<QToolButton>(*window, "exitButton")->size() *
                  test::Widget<QToolButton>(*window, "exitButton")->devicePixelRatioF()));
    QVERIFY2(exit.Contrast() >= 3, QByteArray::number(exit.Contrast()));
    qInfo("exit picture %.2f:1", exit.Contrast());

    test::Widget<QToolButton>(*window, "exitButton")->setFocus(Qt::TabFocusReason);
    const QImage plain = test::Widget<QToolButton>(*window, "loadButton")->grab().toImage();
    test::Widget<QToolButton>(*window, "loadButton")->setFocus(Qt::TabFocusReason);
    const QImage focused = test::Widget<QToolButton>(*window, "loadButton")->grab().toImage();
    // The ring along the left edge, against the same pixels unfocused and against the button
    // face just inside it.
    const int middle = focused.height() / 2;
    const Rgb ring = ToRgb(focused.pixel(0, middle));
    const double against_plain = ContrastRatio(ring, ToRgb(plain.pixel(0, middle)));
    const double against_inside = ContrastRatio(ring, ToRgb(focused.pixel(3, middle)));
    QVERIFY2(against_plain >= 3 && against_inside >= 3,
             QByteArray::number(against_plain) + " " + QByteArray::number(against_inside));
    qInfo("tool bar focus ring %.2f:1 against the unfocused edge, %.2f:1 inside", against_plain,
          against_inside);

    auto around_memo = [&] {
      const QRect memo(
          test::Widget<QPlainTextEdit>(*window, "dumpView")->mapTo(window.get(), QPoint(0, 0)),
          test::Widget<QPlainTextEdit>(*window, "dumpView")->size());
      return window->grab(memo.adjusted(-3, -3, 3, 3)).toImage();
    };
    const QImage memo_plain = around_memo();
    test::Widget<QPlainTextEdit>(*window, "dumpView")->setFocus(Qt::TabFocusReason);
    const QImage memo_focused = around_memo();
    // The ring lies along the view's inside edge (3 pixels into the grab): against the view's
    // face inside it and the window colour outside the view.
    const double scale = memo_focused.devicePixelRatio();
    const int y = memo_focused.height() / 2, edge = int(3 * scale);
    const Rgb memo_ring = ToRgb(memo_focused.pixel(edge, y));
    const double inside =
        ContrastRatio(memo_ring, ToRgb(memo_focused.pixel(edge + int(6 * scale), y)));
    const double outside = ContrastRatio(memo_ring, ToRgb(memo_focused.pixel(0, y)));
    QVERIFY(memo_focused != memo_plain);
    QVERIFY2(inside >= 3 && outside >= 3,
             QByteArray::number(inside) + " " + QByteArray::number(outside));
    qInfo("dump focus ring %.2f:1 against the dump, %.2f:1 against the window", inside, outside);
  }

  // Rows hold the font's whole height above their grid line; the digest column an MD5 line.
  void listRowsHoldTheirTexts() {
    window->Logic().List().Append("jpg.gqy",
                                  {"1", ".gqy", "", "  MD5 = 25f9e794323b453885f5181f1b624d0b"});
    QTreeView* list = test::Widget<QTreeView>(*window, "analysisList");
    test::Widget<QTabWidget>(*window, "pageTabs")
        ->setCurrentWidget(test::Widget<QWidget>(*window, "listPage"));
    QCoreApplication::processEvents();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QVERIFY2(row.height() >= list->fontMetrics().height() + 2, QByteArray::number(row.height()));
    // The pixel row above the grid line carries ink of the descenders.
    const QImage image = list->viewport()->grab().toImage();
    const double scale = image.devicePixelRatio();
    const QRect name(row.left() * scale, row.top() * scale, list->columnWidth(0) * scale - 2,
                     (row.height() - 1) * scale);
    const Drawn cell = DrawnColours(image, name);
    int lowest_ink = -1;
    for (int y = name.top(); y <= name.bottom(); ++y) {
      for (int x = name.left(); x <= name.right(); ++x) {
        if (ContrastRatio(ToRgb(image.pixel(x, y)), cell.background) >= 1.5) lowest_ink = y;
      }
    }
    QVERIFY2(lowest_ink < name.bottom(), "the descenders reach the grid line");
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    QVERIFY(list->fontMetrics().horizontalAdvance(list->model()->index(0, 4).data().toString()) <=
            list->columnWidth(4) - 2 * margin);
  }

  // The text ranges a format is drawn over in the dump, by whether it is the selection's
  // background or the cursor's lines.
  std::set<std::pair<int, int>> DumpMarks(bool selection) const {
    std::set<std::pair<int, int>> ranges;
    for (const QTextEdit::ExtraSelection& mark :
         test::Widget<QPlainTextEdit>(*window, "dumpView")->extraSelections()) {
      if (mark.format.hasProperty(QTextFormat::BackgroundBrush) == selection) {
        ranges.insert({mark.cursor.selectionStart(), mark.cursor.selectionEnd()});
      }
    }
    return ranges;
  }
  // The centre of the character at `position` of the dump, in its viewport.
  QPoint DumpPoint(int position) const {
    QTextCursor at(test::Widget<QPlainTextEdit>(*window, "dumpView")->document());
    at.setPosition(position);
    const QRect left = test::Widget<QPlainTextEdit>(*window, "dumpView")->cursorRect(at);
    at.setPosition(position + 1);
    return QPoint(
        (left.left() + test::Widget<QPlainTextEdit>(*window, "dumpView")->cursorRect(at).left()) /
            2,
        left.center().y());
  }

  // A click or a key puts the cursor on a byte, marked in both panes; a selection made in
  // either pane is the same bytes in the other; the status bar shows offset and length.
  void theByteCursorIsMirroredInBothPanes() {
    std::string bytes = "PK\x03\x04" + std::string("\x82\xA0", 2) + "0123456789" + "ABCDEFGHIJ";
    questions->answers = {Texts{dir->Write("cursor.zip", bytes)}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    const QString shown = test::Widget<QPlainTextEdit>(*window, "dumpView")->toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("50 4B 03 04 82 A0 30 31 ")));
    const DumpMap& map = test::Widget<DumpView>(*window, "dumpView")->Bytes();
    using Ranges = std::set<std::pair<int, int>>;
    auto hex = [&](std::size_t first, std::size_t last) {
      return std::pair<int, int>(int(map.HexRange(first).begin), int(map.HexRange(last).end));
    };
    auto pane = [&](std::size_t first, std::size_t last) {
      return std::pair<int, int>(int(map.PaneRange(first).begin), int(map.PaneRange(last).end));
    };
    QCOMPARE(test::Widget<StatusPanel>(*window, "cursorPanel")->text(),
             QStringLiteral("オフセット: 0x0000 (0)  選択: 1 バイト"));

    // A click on the second digit of byte 2 in the hex pane.
    QWidget* viewport = test::Widget<QPlainTextEdit>(*window, "dumpView")->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, DumpPoint(int(map.HexRange(2).begin) + 1));
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().Cursor(), std::size_t(2));
    QCOMPARE(DumpMarks(true), (Ranges{hex(2, 2), pane(2, 2)}));
    QCOMPARE(DumpMarks(false), (Ranges{hex(2, 2), pane(2, 2)}));
    QCOMPARE(test::Widget<QPlainTextEdit>(*window, "dumpView")->textCursor().position(),
             int(map.HexRange(2).begin));
    QVERIFY(test::Widget<QPlainTextEdit>(*window, "dumpView")->hasFocus());

    // Shift and a click on あ in the character pane: bytes 2 to 4, the caret in that pane.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                      DumpPoint(int(map.PaneRange(4).begin)));
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().SelectionBegin(),
             std::size_t(2));
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().SelectionLength(),
             std::size_t(3));
    QCOMPARE(DumpMarks(true), (Ranges{hex(2, 4), pane(2, 4)}));
    QCOMPARE(test::Widget<QPlainTextEdit>(*window, "dumpView")->textCursor().position(),
             int(map.PaneRange(4).begin));
    QCOMPARE(test::Widget<StatusPanel>(*window, "cursorPanel")->text(),
             QStringLiteral("オフセット: 0x0004 (4)  選択: 3 バイト"));

    // Keys: down a line with Shift, across the line break in both panes.
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Down,
                    Qt::ShiftModifier);
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().Cursor(), std::size_t(20));
    QCOMPARE(DumpMarks(true), (Ranges{hex(2, 15), pane(2, 15), hex(16, 20)}));
    QCOMPARE(test::Widget<StatusPanel>(*window, "cursorPanel")->text(),
             QStringLiteral("オフセット: 0x0014 (20)  選択: 19 バイト"));
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Home,
                    Qt::ControlModifier);
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Right);
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().Cursor(), std::size_t(1));
    QCOMPARE(DumpMarks(true), (Ranges{hex(1, 1), pane(1, 1)}));

    // A drag from the hex pane into the character pane.
    QTest::mousePress(viewport, Qt::LeftButton, {}, DumpPoint(int(map.HexRange(6).begin)));
    QMouseEvent move(QEvent::MouseMove, DumpPoint(int(map.PaneRange(9).begin)),
                     viewport->mapToGlobal(DumpPoint(int(map.PaneRange(9).begin))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, DumpPoint(int(map.PaneRange(9).begin)));
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().SelectionBegin(),
             std::size_t(6));
    QCOMPARE(test::Widget<DumpView>(*window, "dumpView")->Cursor().SelectionLength(),
             std::size_t(4));
    QCOMPARE(DumpMarks(true), (Ranges{hex(6, 9), pane(6, 9)}));
    // The dump itself is as it was.
    QCOMPARE(test::Widget<QPlainTextEdit>(*window, "dumpView")->toPlainText(), shown);
  }

  // Ctrl+C copies the selected bytes as hex, Ctrl+Shift+C as the pane shows them, Ctrl+A selects
  // every byte; the context menu offers the same.
  void theSelectedBytesAreCopied() {
    questions->answers = {Texts{dir->Write("copy.zip", std::string("PK\x03\x04\x00\x82\xA0z", 8))}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    test::Widget<QPlainTextEdit>(*window, "dumpView")->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Right,
                    Qt::ShiftModifier);
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Right,
                    Qt::ShiftModifier);
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Right,
                    Qt::ShiftModifier);
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_C,
                    Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("50 4B 03 04"));
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_A,
                    Qt::ControlModifier);
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_C,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("PK\uFF65\uFF65\uFF65あz"));
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_C,
                    Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("50 4B 03 04 00 82 A0 7A"));

    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Home,
                    Qt::ControlModifier);
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QCOMPARE(menu->actions().size(), 3);
      menu->actions()[1]->trigger();
      menu->close();
    });
    clipboard->clear();
    emit test::Widget<QPlainTextEdit>(*window, "dumpView")
        ->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(clipboard->text(), QStringLiteral("P"));
  }

  // A file that cannot be opened is reported through the window's questions, and the window is
  // idle again after it.
  void anUnopenableFileLeavesTheWindowIdle() {
    const std::string locked = dir->Write("locked.bin", "1");
    fs->fail_open[locked] = EACCES;
    QVERIFY(Drop({Url(locked)}));
    QVERIFY(questions->asked.back().starts_with("error ぺるとん|ﾌｧｲﾙ " + locked));
    CheckIdle();
  }

  void selectedRowsAreReadable_data() { palettes(); }
  void selectedRowsAreReadable() {
    usePalette();
    QVERIFY(Drop({Url(dir->Write("selected.zip", "PK\x03\x04")), Url(dir->Write("b.bin", "1"))}));
    const QModelIndex row = test::Widget<QTreeView>(*window, "analysisList")->model()->index(0, 0);
    test::Widget<QTreeView>(*window, "analysisList")->setCurrentIndex(row);
    for (bool focused : {true, false}) {
      if (focused) {
        window->activateWindow();
        test::Widget<QTreeView>(*window, "analysisList")->setFocus();
      } else {
        test::Widget<QTabWidget>(*window, "pageTabs")->tabBar()->setFocus();
      }
      const QImage image =
          test::Widget<QTreeView>(*window, "analysisList")->viewport()->grab().toImage();
      QRect cell = test::Widget<QTreeView>(*window, "analysisList")->visualRect(row);
      cell.setWidth(test::Widget<QTreeView>(*window, "analysisList")->columnWidth(0) - 2);
      const Drawn drawn = DrawnColours(image, cell.adjusted(1, 1, -1, -2));
      QVERIFY2(drawn.Contrast() >= 4.5,
               QByteArray::number(drawn.Contrast()) + (focused ? " focused" : " unfocused"));
      const Rgb base = ToRgb(
          test::Widget<QTreeView>(*window, "analysisList")->palette().color(QPalette::Base).rgb());
      QVERIFY(!(drawn.background == base));  // the row is drawn as selected
    }
  }

  // The header shows the logic's sort indicator: the clicked column in either direction, and none
  // on the rows of a new load.
  void theSortIndicatorFollowsTheClicks() {
    QHeaderView* header = test::Widget<QTreeView>(*window, "analysisList")->header();
    QVERIFY(Drop({Url(dir->Write("b", "1")), Url(dir->Write("a", "22"))}));
    QVERIFY(!header->isSortIndicatorShown());
    const std::pair<int, Qt::SortOrder> clicks[] = {
        {0, Qt::DescendingOrder}, {0, Qt::AscendingOrder}, {1, Qt::DescendingOrder}};
    for (auto [column, order] : clicks) {
      ClickHeading(column);
      QVERIFY(header->isSortIndicatorShown());
      QCOMPARE(header->sortIndicatorSection(), column);
      QCOMPARE(header->sortIndicatorOrder(), order);
    }
    // Rows of a new load are in the order they were loaded in.
    QVERIFY(Drop({Url(dir->Path("a")), Url(dir->Path("b"))}));
    QVERIFY(!header->isSortIndicatorShown());
  }

  void anElidedCellShowsItsTextAsATooltip() {
    const std::string digest = "  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC32 = cbf43926";
    window->Logic().List().Append("big.iso", {"2,147,483,648", ".iso", "", digest});
    QTreeView* list = test::Widget<QTreeView>(*window, "analysisList");
    auto tooltip = [&](int column) {
      QToolTip::hideText();
      const QRect cell = list->visualRect(list->model()->index(0, column));
      QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
      QCoreApplication::sendEvent(list->viewport(), &help);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tooltip(1), QString());
    QCOMPARE(tooltip(4), QString::fromStdString(digest));
    // The 13 characters fit between the margins the style leaves.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    QVERIFY(list->fontMetrics().horizontalAdvance(QStringLiteral("2,147,483,648")) <=
            list->columnWidth(1) - 2 * margin - 1);
  }

  void statusPanelsEndLongTextsWithAnEllipsis() {
    QVERIFY(Drop({Url(dir->Write("name.an-extension-far-too-long-for-its-panel", "1"))}));
    StatusPanel* ext = test::Widget<StatusPanel>(*window, "extensionPanel");
    QCOMPARE(ext->text(), QStringLiteral("拡張子：.an-extension-far-too-long-for-its-panel"));
    QVERIFY(ext->shownText().endsWith(QChar(0x2026)));
    QVERIFY(ext->fontMetrics().horizontalAdvance(ext->shownText()) <= ext->contentsRect().width());
    QCOMPARE(ext->toolTip(), ext->text());
    QCOMPARE(test::Widget<StatusPanel>(*window, "sizePanel")->shownText(),
             test::Widget<StatusPanel>(*window, "sizePanel")->text());
    QCOMPARE(test::Widget<StatusPanel>(*window, "sizePanel")->toolTip(), QString());
  }

  // Lime on a grey dark enough for it to read, in either palette.
  void theProgressPanelIsLimeOnGrey_data() { palettes(); }
  void theProgressPanelIsLimeOnGrey() {
    usePalette();
    questions->answers = {std::nullopt};
    Drawn drawn;
    questions->while_dialog_shown = [&] {
      const QImage image = test::Widget<QLabel>(*window, "progressPanel")->grab().toImage();
      drawn = DrawnColours(image, image.rect().adjusted(2, 2, -2, -2));
    };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(drawn.background.r == drawn.background.g && drawn.background.g == drawn.background.b);
    // Lime, up to the blend of its fullest anti-aliased pixel.
    QVERIFY(drawn.text.g >= 0xF0 && drawn.text.r <= 0x10 && drawn.text.b <= 0x10);
    QVERIFY2(drawn.Contrast() >= 4.5, QByteArray::number(drawn.Contrast()));
    qInfo("progress text %.2f:1", drawn.Contrast());
    QCOMPARE(test::Widget<QLabel>(*window, "progressPanel")->frameShadow(), QFrame::Sunken);
  }

  void captionsHaveRoom() {
    for (QToolButton* button :
         test::Widget<QToolBar>(*window, "toolBar")->findChildren<QToolButton*>()) {
      if (button->text().isEmpty()) continue;
      int needed = button->fontMetrics().horizontalAdvance(button->text()) + 8;
      if (button->toolButtonStyle() != Qt::ToolButtonTextOnly) needed += button->iconSize().width();
      QVERIFY2(button->width() >= needed, qPrintable(button->objectName()));
    }
  }

  void aRowOpensOnTheDumpTabByDoubleClickOrEnter() {
    const std::string a = dir->Write("a.zip", "PK\x03\x04"), b = dir->Write("b.bin", "12");
    QVERIFY(Drop({Url(a), Url(b)}));
    QTreeView* list = test::Widget<QTreeView>(*window, "analysisList");
    // A widget's double-click event comes after the press of its first click.
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "listPage"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "dumpPage"));
    QCOMPARE(window->windowTitle().toStdString(), b);
    QCOMPARE(test::Widget<QPlainTextEdit>(*window, "dumpView")->toPlainText(),
             QStringLiteral("31 32 "));
    QCOMPARE(list->model()->rowCount(), 2);

    test::Widget<QTabWidget>(*window, "pageTabs")
        ->setCurrentWidget(test::Widget<QWidget>(*window, "listPage"));
    list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "dumpPage"));
    QCOMPARE(window->windowTitle().toStdString(), a);
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
    CheckIdle();
  }

  // Every byte value alone and in pairs, and every user-defined two-byte code (lead bytes F0-F9),
  // shown in the dump: each character is one the dump font has, at its bytes' columns, on lines
  // of one height.
  void theDumpShowsOnlyGlyphsOfItsFont() {
    std::vector<std::string> files(1);
    for (int b = 0; b < 256; ++b) files[0] += {char(b), ' '};
    for (int b = 0; b < 256; ++b) files[0] += char(b);
    for (int lead = 0xF0; lead <= 0xF9; ++lead) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        if (files.back().size() + 2 > 1024) files.emplace_back();
        files.back() += {char(lead), char(trail)};
      }
    }
    const QFontMetricsF metrics(test::Widget<QPlainTextEdit>(*window, "dumpView")->font());
    const qreal column = metrics.horizontalAdvance(QLatin1Char('0'));
    std::set<char32_t> shown;
    for (std::size_t f = 0; f < files.size(); ++f) {
      window->Logic().DropFiles({dir->Write("dump" + std::to_string(f), files[f])});
      const QString text = test::Widget<QPlainTextEdit>(*window, "dumpView")->toPlainText();
      for (char32_t code : text.toUcs4()) {
        if (code != '\n') shown.insert(code);
      }
      const QStringList lines = text.split('\n');
      for (qsizetype i = 0; i + 1 < lines.size(); ++i) {  // every full line: 67 columns
        QCOMPARE(metrics.horizontalAdvance(lines[i]), 67 * column);
      }
      std::set<qreal> heights;
      QAbstractTextDocumentLayout* layout =
          test::Widget<QPlainTextEdit>(*window, "dumpView")->document()->documentLayout();
      for (QTextBlock block =
               test::Widget<QPlainTextEdit>(*window, "dumpView")->document()->begin();
           block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        for (int l = 0; l < block.layout()->lineCount(); ++l) {
          heights.insert(block.layout()->lineAt(l).height());
        }
      }
      QCOMPARE(heights.size(), std::size_t(1));
    }
    for (char32_t code : shown) {
      QVERIFY2(metrics.inFontUcs4(code), qPrintable(QString::number(code, 16)));
    }
    QVERIFY(shown.count(U'\u00B7'));  // bytes without a character
    QVERIFY(shown.count(U'\u3013'));  // user-defined codes
  }

  void shortcutsActAsTheirButtons() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    questions->answers = {std::nullopt, std::nullopt};
    questions->while_dialog_shown = [&] { QTest::keyClick(window.get(), Qt::Key_Escape); };
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(questions->asked, Texts{"dialog"});
    QVERIFY(window->Logic().Cancelled());
    questions->while_dialog_shown = nullptr;
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(!window->Logic().Cancelled());
    QTest::keyClick(window.get(), Qt::Key_Escape);  // 中止 is disabled while idle
    QVERIFY(!window->Logic().Cancelled());
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
  }

  void tabReachesEveryPartWithVisibleFocus() {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto reached = [&] {
      std::set<QWidget*> seen;
      for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
        seen.insert(QApplication::focusWidget());
      }
      return seen;
    };
    std::set<QWidget*> seen = reached();
    for (QWidget* widget :
         {static_cast<QWidget*>(test::Widget<QToolButton>(*window, "exitButton")),
          static_cast<QWidget*>(test::Widget<QToolButton>(*window, "loadButton")),
          static_cast<QWidget*>(test::Widget<QToolButton>(*window, "hashButton")),
          static_cast<QWidget*>(test::Widget<QToolButton>(*window, "crc32Button")),
          static_cast<QWidget*>(test::Widget<QTabWidget>(*window, "pageTabs")->tabBar()),
          static_cast<QWidget*>(test::Widget<QPlainTextEdit>(*window, "dumpView"))}) {
      QVERIFY2(seen.count(widget), qPrintable(widget->objectName()));
    }
    test::Widget<QTabWidget>(*window, "pageTabs")
        ->setCurrentWidget(test::Widget<QWidget>(*window, "listPage"));
    QVERIFY(reached().count(test::Widget<QTreeView>(*window, "analysisList")));

    // A focused button is drawn otherwise than an unfocused one; the views get a frame.
    test::Widget<QTabWidget>(*window, "pageTabs")
        ->setCurrentWidget(test::Widget<QWidget>(*window, "dumpPage"));
    auto around_memo = [&] {
      const QRect memo(
          test::Widget<QPlainTextEdit>(*window, "dumpView")->mapTo(window.get(), QPoint(0, 0)),
          test::Widget<QPlainTextEdit>(*window, "dumpView")->size());
      return window->grab(memo.adjusted(-3, -3, 3, 3)).toImage();
    };
    test::Widget<QToolButton>(*window, "exitButton")->setFocus(Qt::TabFocusReason);
    const QImage memo_unfocused = around_memo();
    test::Widget<QPlainTextEdit>(*window, "dumpView")->setFocus(Qt::TabFocusReason);
    QCOMPARE(test::Widget<FocusRing>(*window, "focusRing")->widget(),
             test::Widget<QPlainTextEdit>(*window, "dumpView"));
    QVERIFY(around_memo() != memo_unfocused);
    const QImage plain = test::Widget<QToolButton>(*window, "loadButton")->grab().toImage();
    test::Widget<QToolButton>(*window, "loadButton")->setFocus(Qt::TabFocusReason);
    QVERIFY(test::Widget<QToolButton>(*window, "loadButton")->grab().toImage() != plain);
    QVERIFY(!test::Widget<FocusRing>(*window, "focusRing")->widget());
  }

  // The ring of a focused tab and of a focused tool-bar button: whole on all four sides, every
  // pixel of it at least 3:1 from the colour around it, in both palettes.
  void theFocusRingsAreWholeAndStandOut_data() { palettes(); }
  void theFocusRingsAreWholeAndStandOut() {
    usePalette();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The lowest contrast of the two-pixel ring along the inside of `shown` (in the widget's
    // pixels, which the grabbed image may hold at a scale) against `around`.
    auto weakest = [](const QImage& image, const QRect& shown, const QColor& around) {
      const qreal scale = image.devicePixelRatio();
      const QRect rect(
          QPoint(int(shown.left() * scale), int(shown.top() * scale)),
          QPoint(int((shown.right() + 1) * scale) - 1, int((shown.bottom() + 1) * scale) - 1));
      const int ring = int(2 * scale);
      double lowest = 21;
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
          if (rect.adjusted(ring, ring, -ring, -ring).contains(x, y)) continue;
          lowest = std::min(lowest, ContrastRatio(ToRgb(image.pixel(x, y)), ToRgb(around.rgb())));
        }
      }
      return lowest;
    };
    QTabBar* tabs = test::Widget<QTabWidget>(*window, "pageTabs")->tabBar();
    tabs->setFocus(Qt::TabFocusReason);
    QImage image = tabs->grab().toImage();
    double ratio = weakest(image, tabs->tabRect(tabs->currentIndex()),
                           tabs->palette().color(QPalette::Window));
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));

    QToolButton* button = test::Widget<QToolButton>(*window, "hashButton");
    button->setFocus(Qt::TabFocusReason);
    image = button->grab().toImage();
    ratio = weakest(image, button->visibleRegion().boundingRect(),
                    button->palette().color(QPalette::Button));
    QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio)));
  }

  // A batch with a file that cannot be read and a path where nothing is: every row is there,
  // the failures in 検査結果 with their whole text as the cell's tooltip, the note counting
  // them; then a vanished file on the dump tab leaves no field of the file before.
  void failuresShowInTheirRowsAndTheFields() {
    const std::string ok = dir->Write("a.zip", "PK\x03\x04"), bad = dir->Write("bad.bin", "12");
    fs->fail_read_at[bad] = 0;
    QVERIFY(Drop({Url(ok), Url(bad), Url(dir->Path("gone.png"))}));
    QCOMPARE(Column(0), (Texts{"a.zip", "bad.bin", "gone.png"}));
    const std::string failure =
        "エラー: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + ErrorReason(test::kInjectedReadError);
    QCOMPARE(Column(5), (Texts{"一致", failure, "ファイルがありません"}));
    QTreeView* list = test::Widget<QTreeView>(*window, "analysisList");
    QCOMPARE(list->model()->index(1, 5).data(Qt::ToolTipRole).toString().toStdString(), failure);
    QCOMPARE(list->model()->index(0, 5).data(Qt::ToolTipRole).toString(), QString());
    StatusPanel* note = test::Widget<StatusPanel>(*window, "listNote");
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("3 件中 2 件を検査できませんでした"));
    QCOMPARE(note->shownText(), note->text());

    QVERIFY(Drop({Url(ok)}));
    QVERIFY(!note->isVisible());
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
    QVERIFY(Drop({Url(dir->Path("gone.png"))}));
    QCOMPARE(window->windowTitle(), QStringLiteral("ぺるとん"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "verdictField")->text(), QString());
    QVERIFY(!test::Widget<QLineEdit>(*window, "verdictField")->actions().front()->isVisible());
    QCOMPARE(test::Widget<QPlainTextEdit>(*window, "dumpView")->toPlainText(), QString());
    QCOMPARE(test::Widget<StatusPanel>(*window, "sizePanel")->text(), QStringLiteral("Size："));
    QCOMPARE(test::Widget<StatusPanel>(*window, "extensionPanel")->text(),
             QStringLiteral("拡張子："));
    QCOMPARE(test::Widget<StatusPanel>(*window, "kindPanel")->text(),
             QStringLiteral("ファイルがありません"));
    QCOMPARE(questions->asked.back(),
             "error ぺるとん|" + dir->Path("gone.png") + ": ファイルがありません");
  }

  // A dropped folder lists its files; the filter hides the rows that need no look; the button
  // saves the list where the save dialog says.
  void aFolderIsListedFilteredAndSaved() {
    const std::string top = dir->Path("folder");
    std::filesystem::create_directory(test::FsPath(top));
    dir->Write("folder/ok.zip", "PK\x03\x04");
    dir->Write("folder/b.jpg", "%PDF-1.4\n");
    dir->Write("folder/c.txt", "hello");
    QVERIFY(Drop({Url(top)}));
    QCOMPARE(test::Widget<QTabWidget>(*window, "pageTabs")->currentWidget(),
             test::Widget<QWidget>(*window, "listPage"));
    QCOMPARE(Column(0), (Texts{"b.jpg", "c.txt", "ok.zip"}));
    QTreeView* list = test::Widget<QTreeView>(*window, "analysisList");
    list->setCurrentIndex(list->model()->index(0, 0));
    test::Widget<QCheckBox>(*window, "attentionFilter")->click();
    QCOMPARE(Column(0), (Texts{"b.jpg"}));
    QCOMPARE(list->currentIndex().row(), 0);  // the current row stays current
    ClickHeading(0);                          // a sort keeps the filter
    QCOMPARE(Column(0), (Texts{"b.jpg"}));
    QCOMPARE(list->currentIndex().row(), 0);
    test::Widget<QCheckBox>(*window, "attentionFilter")->click();
    QCOMPARE(Column(0), (Texts{"ok.zip", "c.txt", "b.jpg"}));
    QCOMPARE(Column(0)[std::size_t(list->currentIndex().row())], "b.jpg");

    questions->save_answer = dir->Path("saved.csv");
    test::Widget<QPushButton>(*window, "saveListButton")->click();
    std::ifstream saved(test::FsPath(dir->Path("saved.csv")), std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(saved), {}), window->Logic().ListCsv());
  }

  // The open dialog's folder mode chooses a folder.
  void theOpenDialogHasAFolderMode() {
    QFileDialog* dialog = window->OpenDialog();
    QCheckBox* folders = test::Widget<QCheckBox>(*dialog, "folderMode");
    folders->click();
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    folders->click();
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
  }

  // The window's own host loads on a thread of its own: the files are opened there, the rows
  // and the dump reach the widgets through the event loop, and the window answers meanwhile.
  void theWindowsOwnHostLoadsOffTheInterfaceThread() {
    ThreadNotingFileSystem files;
    MainWindow own(questions.get(), nullptr, files, test::kNoDrivers);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    const std::string top = dir->Path("tree");
    std::filesystem::create_directories(test::FsPath(top + "/sub"));
    for (int i = 0; i < 200; ++i)
      dir->Write("tree/sub/" + std::to_string(i) + ".zip", "PK\x03\x04");
    own.Logic().SetHashing(true);
    own.Logic().SetCrc32(true);
    QVERIFY(own.Logic().DropFiles({top}));
    QTRY_VERIFY_WITH_TIMEOUT(!own.Logic().Busy(), 20000);
    QCOMPARE(test::Widget<QTreeView>(own, "analysisList")->model()->rowCount(), 200);
    QCOMPARE(files.opened_on_interface.load(), 0);
    QVERIFY(files.opened_elsewhere.load() >= 200);
    QCOMPARE(test::Widget<QTreeView>(own, "analysisList")->model()->index(0, 4).data().toString(),
             QStringLiteral("  CRC32 = bac62545"));

    const std::string one = dir->Write("one.zip", "PK\x03\x04");
    QVERIFY(own.Logic().DropFiles({one}));
    QTRY_VERIFY_WITH_TIMEOUT(!own.Logic().Busy(), 20000);
    QCOMPARE(own.windowTitle().toStdString(), one);
    QCOMPARE(test::Widget<QLineEdit>(own, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
    QCOMPARE(files.opened_on_interface.load(), 0);
  }

  // 中止 on the window's thread reaches a digest running on the load's thread at its next pause,
  // and the window answers meanwhile.
  void aDigestOnTheLoadsThreadIsCancelled() {
    MainWindow own(questions.get(), nullptr, *fs, test::kNoDrivers);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    const std::string large = dir->Write("large.bin", "PK\x03\x04");
    std::filesystem::resize_file(test::FsPath(large), 256u << 20);
    Click(test::Widget<QToolButton>(own, "hashButton"));
    Click(test::Widget<QToolButton>(own, "md5Button"));
    QVERIFY(own.Logic().DropFiles({large}));
    QTRY_VERIFY_WITH_TIMEOUT(own.Logic().ProgressDone() > 0, 20000);
    QVERIFY(own.Logic().Busy());
    Click(test::Widget<QToolButton>(own, "cancelButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!own.Logic().Busy(), 20000);
    QCOMPARE(test::Widget<QLineEdit>(own, "hashField")->text(), QStringLiteral("キャンセル！！"));
    QCOMPARE(test::Widget<QLineEdit>(own, "verdictField")->text(),
             QStringLiteral("ZIP書庫ファイル"));
  }

  // Hashing on with no digest chosen: the switch's tooltip asks for one.
  void theHashSwitchAsksForADigest() {
    QToolButton* hash = test::Widget<QToolButton>(*window, "hashButton");
    QCOMPARE(hash->toolTip(), QStringLiteral("ハッシュ値の算出とチェックを行う"));
    Click(hash);
    QCOMPARE(hash->toolTip(), QString::fromUtf8(kChooseDigestHint));
    Click(test::Widget<QToolButton>(*window, "crc16Button"));
    QCOMPARE(hash->toolTip(), QStringLiteral("ハッシュ値の算出とチェックを行う"));
  }

  // The value inspector reads the bytes from the cursor and follows it; Ctrl+C copies a value.
  void theValueInspectorFollowsTheCursor() {
    questions->answers = {Texts{dir->Write("v.bin", std::string("\x01\x02\x03\x04\x82\xA0", 6))}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QTreeWidget* values = test::Widget<QTreeWidget>(*window, "valuePanel");
    auto value = [&](const QString& label) {
      for (int i = 0; i < values->topLevelItemCount(); ++i) {
        if (values->topLevelItem(i)->text(0) == label) return values->topLevelItem(i)->text(1);
      }
      return QStringLiteral("no such row");
    };
    QCOMPARE(value(QStringLiteral("uint32 LE")), QStringLiteral("67305985"));
    QCOMPARE(value(QStringLiteral("uint16 BE")), QStringLiteral("258"));
    test::Widget<QPlainTextEdit>(*window, "dumpView")->setFocus();
    for (int i = 0; i < 4; ++i)
      QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_Right);
    QCOMPARE(value(QStringLiteral("CP932 文字")), QStringLiteral("あ (U+3042)"));
    QCOMPARE(value(QStringLiteral("uint32 LE")), QString());
    values->setFocus();
    values->setCurrentItem(values->topLevelItem(1));
    QTest::keyClick(values, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("130"));
  }

  void theOpenDialogSpeaksJapanese() {
    QFileDialog* dialog = window->OpenDialog();
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QVERIFY2(buttons->button(QDialogButtonBox::Open)->text().contains(QStringLiteral("開く")),
             qPrintable(buttons->button(QDialogButtonBox::Open)->text()));
    QVERIFY2(
        buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("キャンセル")),
        qPrintable(buttons->button(QDialogButtonBox::Cancel)->text()));
    QMessageBox box(QMessageBox::Critical, "t", "m", QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("キャンセル")));
  }

  // The real dialog: a Japanese name typed in part opens its completion list, Enter takes the
  // completed name and that file is shown. Once the dialog has closed, no list is left on top and
  // the next click reaches the window.
  void theNextClickAfterTheOpenDialogReachesTheWindow() {
    dir->Write("日本語の名前.txt", "hello");
    MainWindow real(nullptr, host.get(), *fs, test::kNoDrivers);
    host->window = &real;
    real.show();
    QVERIFY(QTest::qWaitForWindowExposed(&real));
    real.OpenDialog()->setDirectory(QString::fromStdString(dir->Path("")));
    bool popup_seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QCompleter* completer = name ? name->completer() : nullptr;
      if (completer) {
        // The directory is listed on a thread of its own: type once its entry is there.
        for (int i = 0; i < 100 && !completer->popup()->isVisible(); ++i) {
          name->clear();
          // Typed as an input method commits it: one key event carrying the text.
          QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("日本語"),
                              Qt::NoModifier);
          QTest::qWait(20);
        }
        popup_seen = completer->popup()->isVisible();
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
      }
      if (dialog->isVisible() && name) QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(test::Widget<QToolButton>(real, "loadButton"), Qt::LeftButton);
    host->window = window.get();
    QVERIFY(popup_seen);
    // The dialog may spell the folder otherwise (separators on Windows): the name and the bytes.
    QVERIFY2(real.windowTitle().endsWith(QStringLiteral("/日本語の名前.txt")) ||
                 real.windowTitle().endsWith(QStringLiteral("\\日本語の名前.txt")),
             qPrintable(real.windowTitle()));
    QCOMPARE(test::Widget<QPlainTextEdit>(real, "dumpView")->toPlainText(),
             QStringLiteral("68 65 6C 6C 6F "));
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    const bool hash_was = test::Widget<QToolButton>(real, "hashButton")->isChecked();
    QTest::mouseClick(test::Widget<QToolButton>(real, "hashButton"), Qt::LeftButton);
    QCOMPARE(test::Widget<QToolButton>(real, "hashButton")->isChecked(), !hash_was);
  }

  // ctest also runs this at scale factor 2 on screens of 1600x1000 and 1280x800.
  void theWindowFitsTheScreen() {
    const QRect area = window->screen()->availableGeometry(), frame = window->frameGeometry();
    const QString where = QStringLiteral("%1x%2+%3+%4 frame in %5x%6+%7+%8")
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(area.x())
                              .arg(area.y());
    QVERIFY2(area.contains(frame), qPrintable(where));
    // Centred: the gaps on either side differ by the odd pixel at most.
    QVERIFY2(std::abs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1,
             qPrintable(where));
    QVERIFY2(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1,
             qPrintable(where));
    qInfo("%s", qPrintable(where));
  }

  // At any scale and on a small screen too: the open dialog within the screen's available area,
  // the cursor panel's longest text whole, 検査結果 in view at the window's width.
  void theDialogsAndPanelsFitTheScreen() {
    const QRect area = window->screen()->availableGeometry();
    QFileDialog* dialog = window->OpenDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect frame = dialog->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1x%2+%3+%4 in %5x%6")
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(area.width())
                                                  .arg(area.height())));
    dialog->hide();

    questions->answers = {Texts{dir->Write("long.bin", std::string(2000, 'x'))}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    test::Widget<QPlainTextEdit>(*window, "dumpView")->setFocus();
    QTest::keyClick(test::Widget<QPlainTextEdit>(*window, "dumpView"), Qt::Key_A,
                    Qt::ControlModifier);
    StatusPanel* cursor = test::Widget<StatusPanel>(*window, "cursorPanel");
    QCOMPARE(cursor->text(), QStringLiteral("オフセット: 0x03FF (1023)  選択: 1024 バイト"));
    QCOMPARE(cursor->shownText(), cursor->text());
    for (const char* panel : {"sizePanel", "extensionPanel", "kindPanel", "cursorPanel"}) {
      QWidget* shown = test::Widget<StatusPanel>(*window, panel);
      QVERIFY(shown->geometry().right() <= window->statusBar()->width());
    }

    QTreeView* list = test::Widget<QTreeView>(*window, "analysisList");
    test::Widget<QTabWidget>(*window, "pageTabs")->setCurrentWidget(list->parentWidget());
    QVERIFY(list->header()->sectionViewportPosition(5) + 20 < list->viewport()->width());
  }

  // Buttons, the progress timer, the list's progress word and the digest fields in one load.
  void aDigestRunCancelledFromTheButton() {
    Click(test::Widget<QToolButton>(*window, "hashButton"));
    Click(test::Widget<QToolButton>(*window, "md5Button"));
    Click(test::Widget<QToolButton>(*window, "crc32Button"));
    questions->answers = {Texts{Large("1.bin"), Large("2.bin")},
                          Texts{dir->Write("d.txt", "123456789")}};
    Texts progress;
    host->on_events = [&] {
      CheckBusy();
      const Texts digests = Column(4);
      QVERIFY(!digests.empty());
      if (digests.back() != "ハッシュ値算出中...") return;
      host->tick();
      progress.push_back(
          test::Widget<QLabel>(*window, "progressPanel")->text().section('(', 0, 0).toStdString());
      // The bar shows the whole load: two files, the first one's digest under way.
      auto* bar = test::Widget<QProgressBar>(*window, "progressBar");
      QVERIFY(bar->isVisible());
      QCOMPARE(bar->maximum(), 200);
      QVERIFY(bar->value() <=
              (test::Widget<QTreeView>(*window, "analysisList")->model()->rowCount()) * 100);
      if (test::Widget<QTreeView>(*window, "analysisList")->model()->rowCount() == 2)
        Click(test::Widget<QToolButton>(*window, "cancelButton"));
    };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    CheckIdle();
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.front(), std::string("処理中... 0/2 "));
    QCOMPARE(progress.back(), std::string("処理中... 1/2 "));
    QVERIFY(!test::Widget<QProgressBar>(*window, "progressBar")->isVisible());
    QVERIFY(Column(4)[0].starts_with("  MD5 = "));
    QCOMPARE(Column(4)[1], std::string("キャンセル！！"));

    host->on_events = nullptr;
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "hashField")->text(),
             QStringLiteral("  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC32 = cbf43926"));
  }

  // The SHA256 switch stands after CRC32, up at start; down, the single file and the list digest
  // SHA-256 with the others in one read, and the hash field and the digest cells show what
  // sha256sum gives.
  void theSha256SwitchDigestsBesideTheOthers() {
    QToolButton* crc32 = test::Widget<QToolButton>(*window, "crc32Button");
    QToolButton* sha256 = test::Widget<QToolButton>(*window, "sha256Button");
    QCOMPARE(sha256->text(), QStringLiteral("SHA256"));
    QVERIFY(sha256->isCheckable());
    QVERIFY(!sha256->isChecked());
    QCOMPARE(sha256->parentWidget(), crc32->parentWidget());
    QCOMPARE(sha256->x(), crc32->x() + crc32->width());
    const std::string one = Large("one.bin"), two = dir->Write("abc.txt", "abc");
    // What sha256sum says of the two files (Debian's coreutils; the same values under Wine).
    const std::string sha_one = "34e95fe8877d07873716a3f575a4ea908b2e776b18e0b5122d33f7a93ff012b4",
                      sha_two = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
#ifndef _WIN32
    for (const auto& [path, sha] : {std::pair(one, sha_one), std::pair(two, sha_two)}) {
      QProcess sum;
      sum.start(QStringLiteral("sha256sum"), {QString::fromStdString(path)});
      QVERIFY(sum.waitForFinished(20000));
      QCOMPARE(sum.readAllStandardOutput().left(64).toStdString(), sha);
    }
#endif
    Click(test::Widget<QToolButton>(*window, "hashButton"));
    Click(test::Widget<QToolButton>(*window, "md5Button"));
    questions->answers = {Texts{one}, Texts{one}, Texts{one, two}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "hashField")->text(),
             QStringLiteral("  MD5 = bbef3d09d1fd68cfb48e7ae1acc56a17"));
    Click(sha256);
    QVERIFY(sha256->isChecked());
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(test::Widget<QLineEdit>(*window, "hashField")->text().toStdString(),
             "  MD5 = bbef3d09d1fd68cfb48e7ae1acc56a17  SHA256 = " + sha_one);
    // Longer than the field: shown from its start, whole in its tooltip, a digest a line.
    QCOMPARE(test::Widget<QLineEdit>(*window, "hashField")->cursorPosition(), 0);
    QCOMPARE(test::Widget<QLineEdit>(*window, "hashField")->toolTip().toStdString(),
             "MD5 = bbef3d09d1fd68cfb48e7ae1acc56a17\nSHA256 = " + sha_one);
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(Column(4), (Texts{"  MD5 = bbef3d09d1fd68cfb48e7ae1acc56a17  SHA256 = " + sha_one,
                               "  MD5 = 900150983cd24fb0d6963f7d28e17f72  SHA256 = " + sha_two}));
    // SHA256 alone is a digest chosen.
    Click(test::Widget<QToolButton>(*window, "md5Button"));
    QCOMPARE(test::Widget<QToolButton>(*window, "hashButton")->toolTip(),
             QStringLiteral("ハッシュ値の算出とチェックを行う"));
  }

  // Busy, with the progress panel shown for the longest count and every switch there, the tool
  // bar still fits the window's width, which stays as it was.
  void theBusyToolBarFitsTheWindow() {
    const QSize before = window->size();
    std::optional<int> needed;
    questions->answers = {std::nullopt};
    questions->while_dialog_shown = [&] {
      CheckBusy();
      test::Widget<QLabel>(*window, "progressPanel")
          ->setText(QStringLiteral("処理中... 999999/999999 (100%)"));
      QCoreApplication::processEvents();
      needed = test::Widget<QToolBar>(*window, "toolBar")->minimumSizeHint().width();
    };
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QVERIFY(needed.has_value());
    QVERIFY2(*needed <= kWindowWidth, QByteArray::number(*needed));
    QCOMPARE(window->size(), before);
  }

  // The expected-digest row shows with the hash field; a pasted digest is compared with the
  // file's digest of its length: a check mark or a cross, green or red, each 3:1 or more from
  // the field in either palette, the words in the tooltips; a text that is no digest, or a digest
  // not computed, is said so without a mark.
  void aPastedDigestIsCompared_data() {
    palettes();
  }
  void aPastedDigestIsCompared() {
    usePalette();
    QWidget* row = test::Widget<QWidget>(*window, "expectedRow");
    QLineEdit* field = test::Widget<QLineEdit>(*window, "expectedField");
    QLabel* result = test::Widget<QLabel>(*window, "expectedResult");
    QAction* mark = test::Widget<QAction>(*window, "expectedMark");
    QVERIFY(row->isHidden());
    Click(test::Widget<QToolButton>(*window, "hashButton"));
    QVERIFY(row->isVisible());
    QCoreApplication::processEvents();  // the dump tab lays the row out below the result panel
    QVERIFY(row->geometry().top() >=
            test::Widget<QWidget>(*window, "resultPanel")->geometry().bottom());
    Click(test::Widget<QToolButton>(*window, "sha256Button"));
    const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string abc = dir->Write("abc.iso", "abc"), abd = dir->Write("abd.iso", "abd");
    // Pasted before the file is loaded: said once its digest is in.
    field->setText(QString::fromStdString(sha + "  abc.iso\n"));
    QCOMPARE(result->text(), QStringLiteral("SHA256 は未計算"));
    QVERIFY(!mark->isVisible());
    questions->answers = {Texts{abc}, Texts{abd}};
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(result->text(), QStringLiteral("SHA256 一致"));
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->toolTip(), QStringLiteral("一致: 貼り付けた SHA256 は計算した値と同じです"));
    QCOMPARE(field->toolTip(), mark->toolTip());
    QCOMPARE(result->toolTip(), mark->toolTip());

    QRect icon;
    auto shoot = [&] {
      for (QToolButton* button : field->findChildren<QToolButton*>()) {
        if (button->isVisible()) icon = button->geometry();
      }
      return field->grab().toImage();
    };
    const QImage matches = shoot();
    Click(test::Widget<QToolButton>(*window, "loadButton"));
    QCOMPARE(result->text(), QStringLiteral("SHA256 不一致"));
    QVERIFY(mark->isVisible());
    QVERIFY(mark->toolTip().startsWith(QStringLiteral("不一致: ")));
    const QImage differs = shoot();
    QVERIFY(!icon.isEmpty());
    const double scale = matches.devicePixelRatio();
    const QRect pixels(icon.topLeft() * scale, icon.size() * scale);
    const Drawn check = DrawnColours(matches, pixels), cross = DrawnColours(differs, pixels);
    const Rgb base = ToRgb(field->palette().color(QPalette::Base).rgb());
    for (const Drawn* drawn : {&check, &cross}) {
      QCOMPARE(drawn->background, base);
      QVERIFY2(drawn->Contrast() >= 3, QByteArray::number(drawn->Contrast()));
    }
    qInfo("match mark %.2f:1, mismatch mark %.2f:1 against the field", check.Contrast(),
          cross.Contrast());
    // Green and red, and shapes apart: where one has ink, the other has the field.
    QVERIFY(check.text.g > check.text.r);
    QVERIFY(cross.text.r > cross.text.g);
    const Differences apart = Differ(matches, differs, pixels, 3);
    QVERIFY2(apart.pixels >= pixels.width() * pixels.height() / 8,
             QByteArray::number(apart.pixels));
    qInfo("marks apart: %d of %d pixels at 3:1 or more", apart.pixels,
          pixels.width() * pixels.height());

    field->setText(QStringLiteral("not a digest"));
    QCOMPARE(result->text(), QStringLiteral("ハッシュ値ではありません"));
    QVERIFY(!mark->isVisible());
    field->setText(QStringLiteral("e20b902b49a98b1a05ed62804c757f94"));
    QCOMPARE(result->text(), QStringLiteral("MD5 は未計算"));
    QVERIFY(!mark->isVisible());
    QVERIFY(field->toolTip().startsWith(QStringLiteral("このファイルの MD5 は計算されていません")));
    field->clear();
    QCOMPARE(result->text(), QString());
    QCOMPARE(field->toolTip(), QString::fromUtf8(kExpectedHint));
  }

  void theExitButtonClosesTheWindow() {
    Click(test::Widget<QToolButton>(*window, "exitButton"));
    QVERIFY(!window->isVisible());
    QVERIFY(window->Logic().Cancelled());
  }
};

}  // namespace peruton

#ifdef _WIN32
// As QTEST_MAIN, but the process ends without the libraries' exit code, as peruton-cli does
// there: QtCore used from the load's worker thread hangs in it under Wine.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  peruton::WindowTest test;
  const int status = QTest::qExec(&test, argc, argv);
  std::fflush(nullptr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  return status;  // not reached: the call above ends this process
}
#else
QTEST_MAIN(peruton::WindowTest)
#endif
#include "window_test.moc"
