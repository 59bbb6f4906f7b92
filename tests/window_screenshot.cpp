// Renders the window with sample files into PNGs for the documentation:
//   window_screenshot OUTDIR [dark]
// writes OUTDIR/screenshot-verdict.png (a file whose extension agrees beside one whose extension
// does not), screenshot-trailing.png (a PNG with an archive after its end, marked),
// screenshot-expected.png (a published SHA-256 pasted for the file that has it beside a file that
// does not), screenshot-list.png (a sorted batch with a selected row, scrolled to its check column,
// a PNG with an archive after its end among them) and screenshot-dump.png (a file of bytes without
// a CP932 character with four bytes selected, shot while its digest runs); with "dark", in a dark
// palette and with "-dark" before
// ".png". Run it under a real X server with a window manager (tests/screenshots.sh) so that fonts
// and frames are those a user would see.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>

#include "app/main_window.h"
#include "avi_builder.h"
#include "testutil.h"
#include "window_widgets.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// A sample body: the signature, then a repeating text so that the dump shows a character pane.
std::string Sample(const std::string& signature, std::size_t size) {
  std::string bytes = signature;
  // "ぺるとん" in CP932, the code page the dump's character pane shows.
  const std::string filler = "peruton sample data: \x82\xd8\x82\xe9\x82\xc6\x82\xf1 0123456789 ";
  while (bytes.size() < size) bytes += filler;
  bytes.resize(size);
  return bytes;
}

QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
  dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ToolTipText, Qt::white);
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  return dark;
}

// The screen inside `area`, window manager frames included.
bool Save(const QRect& area, const QString& path) {
  QCoreApplication::processEvents();
  QTest::qWait(300);  // the window manager draws its frames
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                    area.width(), area.height());
  if (!shot.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

bool Show(peruton::MainWindow& window, QPoint at) {
  window.move(at);
  window.show();
  window.raise();
  window.activateWindow();
  return QTest::qWaitForWindowExposed(&window);
}

}  // namespace

// Runs the event loop until the window's load has ended.
void WaitIdle(peruton::MainWindow& window) {
  while (window.Logic().Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents();
}

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: window_screenshot OUTDIR [dark]\n");
    return 2;
  }
  const bool dark = argc == 3 && std::string(argv[2]) == "dark";
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (dark) QApplication::setPalette(DarkPalette());
  peruton::InstallQtJapanese();
  const QString out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/screenshot-");
  const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral(".png");
  peruton::test::TempDir dir;

  // The verdict: the same PNG data under its own extension and under another one.
  const std::string png =
      Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 0x0D, 'I', 'H', 'D',
             'R',  0,   0,   1,   0,    0,    0,    0,    0xC8, 8, 6, 0,    0,   0});
  {
    peruton::MainWindow agrees, differs;
    if (!Show(agrees, {0, 0}) || !Show(differs, {800, 0})) return 1;
    agrees.Logic().DropFiles({dir.Write("photo.png", Sample(png, 48213))});
    differs.Logic().DropFiles({dir.Write("photo.jpg", Sample(png, 48213))});
    WaitIdle(agrees);
    WaitIdle(differs);
    const QRect both = agrees.frameGeometry().united(differs.frameGeometry());
    if (!Save(both, out + QStringLiteral("verdict") + suffix)) return 1;
  }

  // A PNG of one pixel with a ZIP archive after its end.
  const std::string one_pixel =
      "\x89PNG\r\n\x1a\n" + Bytes({0, 0, 0, 13}) + "IHDR" +
      Bytes({0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE}) + Bytes({0, 0, 0, 0}) +
      "IEND" + Bytes({0xAE, 0x42, 0x60, 0x82});
  // Data after a format's end: that PNG, marked at the verdict field's end.
  {
    peruton::MainWindow window;
    if (!Show(window, {0, 0})) return 1;
    window.Logic().DropFiles(
        {dir.Write("photo-and-archive.png", one_pixel + Sample("PK\x03\x04", 2048))});
    WaitIdle(window);
    if (!Save(window.frameGeometry(), out + QStringLiteral("trailing") + suffix)) return 1;
  }

  // A published SHA-256 pasted below the digests: the file that has it beside one that does not.
  {
    peruton::MainWindow matches, differs;
    if (!Show(matches, {0, 0}) || !Show(differs, {800, 0})) return 1;
    const std::string iso = Sample(std::string("\x00"
                                               "CD001",
                                               6),
                                   300000);
    for (peruton::MainWindow* window : {&matches, &differs}) {
      for (const char* name : {"hashButton", "md5Button", "sha256Button"}) {
        QTest::mouseClick(peruton::test::Widget<QToolButton>(*window, name), Qt::LeftButton);
      }
    }
    matches.Logic().DropFiles({dir.Write("release.iso", iso)});
    differs.Logic().DropFiles({dir.Write("release-copy.iso", iso + "!")});
    WaitIdle(matches);
    WaitIdle(differs);
    // The digest the first file has, as its download page would publish it.
    const QString line = peruton::test::Widget<QLineEdit>(matches, "hashField")->text();
    const QString sha256 = line.mid(line.indexOf(QStringLiteral("SHA256 = ")) + 9, 64);
    for (peruton::MainWindow* window : {&matches, &differs}) {
      peruton::test::Widget<QLineEdit>(*window, "expectedField")
          ->setText(QStringLiteral("SHA256 (release.iso) = ") + sha256);
    }
    const QRect both = matches.frameGeometry().united(differs.frameGeometry());
    if (!Save(both, out + QStringLiteral("expected") + suffix)) return 1;
  }

  peruton::MainWindow window;
  if (!Show(window, {0, 0})) return 1;
  std::vector<std::string> batch = {
      dir.Write("archive.zip", Sample("PK\x03\x04", 1234567)),
      dir.Write(
          "setup.exe",
          Sample("MZ" + std::string(62, '\0') + "This program cannot be run in DOS mode", 70000)),
      dir.Write("picture.JPG", Sample(Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}) + "JFIF", 250301)),
      dir.Write("logo.gif", Sample("GIF89a", 999)),
      dir.Write("notes.txt", Sample("Hello", 1000)),
      dir.Write("backup.rar", Sample("Rar!", 4096)),
      dir.Write("scan.bmp",
                Sample(std::string("BM\x36\x00\x0C\x00\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), 786486)),
      dir.Write("renamed.dat", Sample("PK\x03\x04", 5120)),
      dir.Write(
          "invoice.pdf",
          Sample("MZ" + std::string(62, '\0') + "This program cannot be run in DOS mode", 81920)),
      dir.Write("holiday.jpg", Sample("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", 40960)),
      dir.Write("photo.png", one_pixel + Sample("PK\x03\x04", 2048)),
      // A file the header walk fails on, and a path where nothing is: rows that say why.
      dir.Write("clip.avi", peruton::test::avi(8, 8, peruton::test::strl("vids", "XVID", 0, 25))),
      dir.Path("gone.png"),
  };
  window.Logic().DropFiles(batch);
  WaitIdle(window);
  QHeaderView* header = peruton::test::Widget<QTreeView>(window, "analysisList")->header();
  for (int click = 0; click < 2; ++click) {  // descending, then ascending by size
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  }
  peruton::test::Widget<QTreeView>(window, "analysisList")
      ->setCurrentIndex(
          peruton::test::Widget<QTreeView>(window, "analysisList")->model()->index(3, 0));
  peruton::test::Widget<QTreeView>(window, "analysisList")->setFocus();
  if (!Save(window.frameGeometry(), out + QStringLiteral("list") + suffix)) return 1;

  // Bytes no CP932 character is made of, user-defined codes among them, digested while shot.
  std::string odd;
  const std::string cycle = Bytes({0x80, 0xA0, 0xFD, 0xFE, 0xF0, 0x40, 0x7F, 0xF5, 0x9F, 0x85, 0x40,
                                   0xFC, 0xFC, 0xEF, 0xFC, 0x81});
  while (odd.size() < 64 * 1024 * 1024) odd += cycle;
  for (QToolButton* button : {peruton::test::Widget<QToolButton>(window, "hashButton"),
                              peruton::test::Widget<QToolButton>(window, "md5Button"),
                              peruton::test::Widget<QToolButton>(window, "crc16Button"),
                              peruton::test::Widget<QToolButton>(window, "crc32Button")}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Shot while the digest runs, when the dump is shown and its first percent is in.
  window.Logic().DropFiles({dir.Write("no-characters.bin", odd)});
  while (peruton::test::Widget<QPlainTextEdit>(window, "dumpView")->toPlainText().isEmpty() ||
         window.Logic().ProgressDone() == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  window.Logic().ShowProgress();
  // A selection of the first line's last four bytes, shown in both panes.
  peruton::test::Widget<QPlainTextEdit>(window, "dumpView")->setFocus();
  QTest::keyClick(peruton::test::Widget<QPlainTextEdit>(window, "dumpView"), Qt::Key_End);
  for (int i = 0; i < 3; ++i)
    QTest::keyClick(peruton::test::Widget<QPlainTextEdit>(window, "dumpView"), Qt::Key_Left,
                    Qt::ShiftModifier);
  const bool saved = Save(window.frameGeometry(), out + QStringLiteral("dump") + suffix);
  window.Logic().CancelLoad();
  WaitIdle(window);
  return saved ? 0 : 1;
}
