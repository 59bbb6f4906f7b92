// Drives the Qt window as a user would and checks what only the widgets show: the layout, the
// bindings of buttons, fields, drops and headings, and one whole run. The rules themselves are
// the window logic's, tested without widgets in window_logic_test.
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "app/Unit1.h"
#include "fake_questions.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::FakeQuestions;

// The real event queue, plus an action the test runs each time events are let through; the
// progress timer ticks when the test says so.
class TestHost final : public WindowHost {
 public:
  TMainForm* form = nullptr;
  std::function<void()> on_events;
  std::function<void()> tick;
  void ProcessEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (on_events) on_events();
  }
  void Sleep(std::chrono::milliseconds duration) override {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
  }
  void CloseWindow() override { form->close(); }
  void StartTimer(std::chrono::milliseconds, std::function<void()> on_tick) override {
    tick = std::move(on_tick);
  }
};

using Texts = std::vector<std::string>;

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<test::FaultyFileSystem> fs;
  std::unique_ptr<FakeQuestions> questions;
  std::unique_ptr<TestHost> host;
  std::unique_ptr<TMainForm> form;

  Texts Column(int column) const {
    Texts texts;
    for (int i = 0; i < form->FileReport->topLevelItemCount(); ++i) {
      texts.push_back(form->FileReport->topLevelItem(i)->text(column).toStdString());
    }
    return texts;
  }
  void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void ClickHeading(int column) {
    QHeaderView* header = form->FileReport->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }
  // Drops `urls` on the window and runs the load it starts; true when the drop was taken.
  bool Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    QCoreApplication::processEvents();  // the load runs from the event loop
    return drop.isAccepted();
  }
  static QUrl Url(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  }
  void CheckIdle() {
    QVERIFY(!form->btnCancel->isEnabled());
    QVERIFY(form->btnCheck->isEnabled());
    QVERIFY(form->pnlInfo->isHidden());
  }
  void CheckBusy() {
    QVERIFY(form->btnCancel->isEnabled());
    QVERIFY(!form->btnCheck->isEnabled());
    QVERIFY(form->pnlInfo->isVisible());
  }
  std::string Large(const std::string& name) { return dir->Write(name, std::string(600000, 'x')); }

 private slots:
  void init() {
    dir = std::make_unique<test::TempDir>();
    fs = std::make_unique<test::FaultyFileSystem>();
    questions = std::make_unique<FakeQuestions>();
    host = std::make_unique<TestHost>();
    form = std::make_unique<TMainForm>(questions.get(), host.get(), *fs, test::kNoDrivers);
    host->form = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void startsIdleWithTheLayout() {
    QCOMPARE(form->windowTitle(), QStringLiteral("ぺるとん"));
    QCOMPARE(form->size(), QSize(783, 540));
    CheckIdle();
    QCOMPARE(form->btnCheck->text(), QStringLiteral("ファイル読込み"));
    QCOMPARE(form->btnCheck->toolTip(), QStringLiteral("ファイルの先頭部分の読み込みと解析"));
    QCOMPARE(form->btnCancel->text(), QStringLiteral("中止"));
    QCOMPARE(form->btnExit->toolTip(), QStringLiteral("アプリケーションの終了"));
    QCOMPARE(form->btnHash->text(), QStringLiteral("Hash計算"));
    QCOMPARE(form->btnCheck->width(), 112);
    QCOMPARE(form->btnExit->width(), 33);
    for (QToolButton* toggle : {form->btnHash, form->btnMD5, form->btnCRC16, form->btnCRC32}) {
      QVERIFY(toggle->isCheckable());
      QVERIFY(!toggle->isChecked());
      QVERIFY(toggle->autoRaise());
    }
    QCOMPARE(form->sbInfo[0]->text(), QStringLiteral("Size："));
    QCOMPARE(form->sbInfo[1]->text(), QStringLiteral("拡張子 "));
    QCOMPARE(form->sbInfo[2]->text(), QString());
    QCOMPARE(form->sbInfo[2]->width(), 300);
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet1);
    QCOMPARE(form->PageControl1->tabText(1), QStringLiteral("解析リスト"));
    QCOMPARE(form->ResPanel->height(), 22);
    QVERIFY(form->edHash->isHidden());
    QVERIFY(form->HexMemo->isReadOnly());
    QCOMPARE(form->FileReport->columnCount(), 6);
    QCOMPARE(form->FileReport->headerItem()->text(5), QStringLiteral("検査結果"));
    QCOMPARE(form->FileReport->columnWidth(0), 200);
    QCOMPARE(form->OpenDialog()->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(form->OpenDialog()->nameFilters(), QStringList{QStringLiteral("全てのファイル (*)")});
  }

  void theWindowsOwnHostRunsTheProgressTimer() {
    TMainForm own(questions.get());
    QVERIFY(own.Timer1);
    QCOMPARE(own.Timer1->interval(), 1000);
    QVERIFY(own.Timer1->isActive());
    QVERIFY(!form->Timer1);  // the test's host ticks instead
  }

  void singleFileThroughTheDialog() {
    const std::string zip = dir->Write("a.Zip", "PK\x03\x04"),
                      dat = dir->Write("x.dat", "PK\x03\x04");
    questions->answers = {Texts{zip}, Texts{dat}};
    questions->while_dialog_shown = [this] { CheckBusy(); };
    Click(form->btnCheck);
    CheckIdle();
    QCOMPARE(form->windowTitle().toStdString(), zip);
    QCOMPARE(form->HexMemo->toPlainText(), QStringLiteral("50 4B 03 04 "));
    QCOMPARE(form->edCheckRes->text(), QStringLiteral("ZIP書庫ファイル"));
    QCOMPARE(form->sbInfo[0]->text(), QStringLiteral("Size：4"));
    QCOMPARE(form->sbInfo[1]->text(), QStringLiteral("拡張子：.Zip"));
    const QColor face = form->palette().color(QPalette::Button);
    const QColor window = form->palette().color(QPalette::Base);
    QVERIFY(face != window);
    QCOMPARE(form->edCheckRes->palette().color(QPalette::Base), face);
    Click(form->btnCheck);
    QCOMPARE(form->edCheckRes->text(), QStringLiteral("ZIP書庫ファイル"));
    QCOMPARE(form->edCheckRes->palette().color(QPalette::Base), window);
  }

  void dumpTextIsDecodedForDisplay() {
    std::string bytes = "\x82\xa0" + std::string(14, 'A');
    questions->answers = {Texts{dir->Write("k.bin", bytes)}};
    Click(form->btnCheck);
    QVERIFY(form->HexMemo->toPlainText().contains(QStringLiteral("あAAAA")));
  }

  void batchThroughTheDialogAndAColumnClickedTwice() {
    Texts paths = {dir->Write("b.txt", std::string(999, 'b')),
                   dir->Write("a.txt", std::string(1000, 'a')),
                   dir->Write("C.txt", std::string(20, 'c'))};
    questions->answers = {paths};
    int seen = 0;
    host->on_events = [&] {
      CheckBusy();
      ClickHeading(0);  // ignored while the batch runs
      ++seen;
    };
    Click(form->btnCheck);
    QCOMPARE(seen, 3);
    CheckIdle();
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet2);
    QCOMPARE(Column(0), (Texts{"b.txt", "a.txt", "C.txt"}));
    QCOMPARE(Column(1), (Texts{"999", "1,000", "20"}));
    QCOMPARE(Column(4), (Texts{" ", " ", " "}));
    host->on_events = nullptr;
    ClickHeading(0);
    QCOMPARE(Column(0), (Texts{"C.txt", "b.txt", "a.txt"}));
    ClickHeading(0);
    QCOMPARE(Column(0), (Texts{"a.txt", "b.txt", "C.txt"}));
    ClickHeading(1);
    QCOMPARE(Column(1), (Texts{"1,000", "999", "20"}));

    // A dismissed dialog keeps the rows.
    questions->answers = {std::nullopt};
    Click(form->btnCheck);
    QCOMPARE(Column(0), (Texts{"a.txt", "b.txt", "C.txt"}));
    CheckIdle();
  }

  void drops() {
    const std::string a = dir->Write("a.zip", "PK\x03\x04"), b = dir->Write("b.bin", "12");
    QVERIFY(Drop({Url(a), Url(b)}));
    QCOMPARE(Column(0), (Texts{"a.zip", "b.bin"}));
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet2);
    CheckIdle();
    QVERIFY(!Drop({QUrl(QStringLiteral("https://example.invalid/x.zip"))}));
    QCOMPARE(Column(0), (Texts{"a.zip", "b.bin"}));
    QVERIFY(Drop({Url(a)}));
    QCOMPARE(form->FileReport->topLevelItemCount(), 0);
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet1);
    QCOMPARE(form->edCheckRes->text(), QStringLiteral("ZIP書庫ファイル"));
    CheckIdle();
  }

  void hashToggleResizesTheResultPanel() {
    Click(form->btnHash);
    QVERIFY(form->btnHash->isChecked());
    QCOMPARE(form->ResPanel->height(), 42);
    QVERIFY(form->edHash->isVisible());
    QCOMPARE(form->edHash->width(), form->ResPanel->width() - 2);
    QCOMPARE(form->edCheckRes->width(), form->ResPanel->width() - 2);
    Click(form->btnHash);
    QCOMPARE(form->ResPanel->height(), 22);
    QVERIFY(form->edHash->isHidden());
  }

  // Buttons, the progress timer, the list's progress word and the digest fields in one load.
  void aDigestRunCancelledFromTheButton() {
    Click(form->btnHash);
    Click(form->btnMD5);
    Click(form->btnCRC32);
    questions->answers = {Texts{Large("1.bin"), Large("2.bin")},
                          Texts{dir->Write("d.txt", "123456789")}};
    Texts progress;
    host->on_events = [&] {
      CheckBusy();
      QTreeWidgetItem* last =
          form->FileReport->topLevelItem(form->FileReport->topLevelItemCount() - 1);
      QVERIFY(last);
      if (last->text(4) != QStringLiteral("ハッシュ値算出中...")) return;
      host->tick();
      progress.push_back(form->pnlInfo->text().section('(', 0, 0).toStdString());
      if (form->FileReport->topLevelItemCount() == 2) Click(form->btnCancel);
    };
    Click(form->btnCheck);
    CheckIdle();
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.front(), std::string("処理中... 2"));
    QCOMPARE(progress.back(), std::string("処理中... 1"));
    QVERIFY(Column(4)[0].starts_with("  MD5 = "));
    QCOMPARE(Column(4)[1], std::string("キャンセル！！"));

    host->on_events = nullptr;
    Click(form->btnCheck);
    QCOMPARE(form->edHash->text(),
             QStringLiteral("  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC32 = cbf43926"));
  }

  void theExitButtonClosesTheWindow() {
    Click(form->btnExit);
    QVERIFY(!form->isVisible());
    QVERIFY(form->Logic().Cancelled());
  }
};

}  // namespace peruton

QTEST_MAIN(peruton::WindowTest)
#include "window_test.moc"
