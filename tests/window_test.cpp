// Drives the Qt window as a user would: buttons, the (stubbed) open dialog, drops, headings.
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

// The real event queue, plus an action the test runs each time events are let through.
class TestHost final : public WindowHost {
 public:
  TMainForm* form = nullptr;
  std::function<void()> on_events;
  void ProcessEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (on_events) on_events();
  }
  void Sleep(std::chrono::milliseconds duration) override {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
  }
  void CloseWindow() override { form->close(); }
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
    QCOMPARE(form->Timer1->interval(), 1000);
    QVERIFY(form->Timer1->isActive());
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

  void aDropDuringALoadIsIgnored() {
    Texts paths = {dir->Write("1.bin", "1"), dir->Write("2.bin", "2")};
    questions->answers = {paths};
    int taken = 0;
    host->on_events = [&] { taken += Drop({Url(dir->Write("3.bin", "3"))}); };
    Click(form->btnCheck);
    QCOMPARE(taken, 0);
    QCOMPARE(Column(0), (Texts{"1.bin", "2.bin"}));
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

  void singleFileDigest() {
    Click(form->btnHash);
    Click(form->btnMD5);
    Click(form->btnCRC32);
    questions->answers = {Texts{dir->Write("d.txt", "123456789")}};
    Click(form->btnCheck);
    QCOMPARE(form->edHash->text(),
             QStringLiteral("  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC32 = cbf43926"));
  }

  void cancelDuringTheSecondOfFourDigests() {
    Click(form->btnHash);
    Click(form->btnMD5);
    Click(form->btnCRC16);
    Click(form->btnCRC32);
    questions->answers = {Texts{Large("1.bin"), Large("2.bin"), Large("3.bin"), Large("4.bin")}};
    host->on_events = [&] {
      QTreeWidgetItem* second = form->FileReport->topLevelItem(1);
      if (second && second->text(4) == QStringLiteral("ハッシュ値算出中...")) {
        Click(form->btnCancel);
      }
    };
    Click(form->btnCheck);
    Texts digests = Column(4);
    QCOMPARE(digests.size(), std::size_t(4));
    QVERIFY(QString::fromStdString(digests[0]).contains(QStringLiteral("  CRC32 = ")));
    QCOMPARE(digests[1], std::string("キャンセル！！"));
    QCOMPARE(digests[2], std::string(" "));
    QCOMPARE(digests[3], std::string(" "));
    CheckIdle();
  }

  void exitDuringADigestClosesTheWindow() {
    Click(form->btnHash);
    Click(form->btnCRC32);
    questions->answers = {Texts{Large("1.bin"), Large("2.bin")}};
    host->on_events = [&] {
      if (form->isVisible()) Click(form->btnExit);
    };
    Click(form->btnCheck);
    QVERIFY(!form->isVisible());
    QCOMPARE(Column(4), (Texts{"キャンセル！！", " "}));
  }

  void progressTextEverySecond() {
    questions->answers = {std::nullopt};
    QString shown;
    questions->while_dialog_shown = [&] {
      QTest::qWait(1300);
      shown = form->pnlInfo->text();
    };
    Click(form->btnCheck);
    QCOMPARE(shown, QStringLiteral("処理中... 1(0%)"));
  }

  void oneArgumentShowsTheSummaryWithoutTheWindow() {
    form.reset();
    TMainForm hidden(questions.get(), host.get(), *fs, test::kNoDrivers);
    const std::string zip = dir->Write("x.zip", "PK\x03\x04");
    QCOMPARE(hidden.Logic().Start({zip}), StartResult::kEnd);
    QVERIFY(!hidden.isVisible());
    QCOMPARE(questions->asked, (Texts{"message ぺるとん|ファイルチェック完了\r\n" + zip +
                                      "\r\n\r\nZIP書庫ファイル\r\n"}));
  }

  void severalArgumentsOpenOnTheList() {
    form.reset();
    TMainForm started(questions.get(), host.get(), *fs, test::kNoDrivers);
    QCOMPARE(started.Logic().Start({dir->Write("x.zip", "PK\x03\x04"), dir->Path("gone")}),
             StartResult::kRunWindow);
    QCOMPARE(started.PageControl1->currentWidget(), started.TabSheet2);
    QCOMPARE(started.FileReport->topLevelItemCount(), 2);
    QVERIFY(started.btnCheck->isEnabled());
    QVERIFY(started.pnlInfo->isHidden());
  }

  void anErrorInABatchLeavesTheWindowUsable() {
    const std::string a = dir->Write("a.bin", "1"), bad = dir->Write("bad.bin", "22"),
                      c = dir->Write("c.bin", "333");
    fs->fail_read_at[bad] = 0;  // the read fails as on an unreadable file
    questions->answers = {Texts{a, bad, c}, Texts{c, a}};
    Click(form->btnCheck);
    QCOMPARE(questions->asked.back(), std::string("error ぺるとん|ｽﾄﾘｰﾑからの読み込みｴﾗｰ"));
    QCOMPARE(Column(0), (Texts{"a.bin"}));
    CheckIdle();
    Click(form->btnCheck);
    QCOMPARE(Column(0), (Texts{"c.bin", "a.bin"}));
    ClickHeading(0);
    ClickHeading(0);
    QCOMPARE(Column(0), (Texts{"a.bin", "c.bin"}));
  }
};

}  // namespace peruton

QTEST_MAIN(peruton::WindowTest)
#include "window_test.moc"
