// Renders the window with sample files into PNGs for the documentation:
//   window_screenshot FILE_PNG LIST_PNG
// The first shows one recognised file with its dump and digests, the second a sorted batch.
// Run it under a real X server (xvfb-run) so that the fonts are those a user would see.
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

#include "app/Unit1.h"
#include "testutil.h"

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

bool Save(QWidget& window, const char* path) {
  QCoreApplication::processEvents();
  if (!window.grab().save(QString::fromLocal8Bit(path), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_screenshot FILE_PNG LIST_PNG\n");
    return 2;
  }
  peruton::test::TempDir dir;
  peruton::TMainForm form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  for (QToolButton* button : {form.btnHash, form.btnMD5, form.btnCRC16, form.btnCRC32}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }

  const std::string png =
      Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 0x0D, 'I', 'H', 'D',
             'R',  0,   0,   1,   0,    0,    0,    0,    0xC8, 8, 6, 0,    0,   0});
  form.Logic().DropFiles({dir.Write("photo.png", Sample(png, 48213))});
  if (!Save(form, argv[1])) return 1;

  std::vector<std::string> batch = {
      dir.Write("archive.zip", Sample("PK\x03\x04", 1234567)),
      dir.Write(
          "setup.exe",
          Sample("MZ" + std::string(62, '\0') + "This program cannot be run in DOS mode", 70000)),
      dir.Write("picture.JPG", Sample(Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}) + "JFIF", 250301)),
      dir.Write("logo.gif", Sample("GIF89a", 999)),
      dir.Write("notes.txt", Sample("Hello", 1000)),
      dir.Write("backup.rar", Sample("Rar!", 4096)),
      dir.Write("scan.bmp", Sample("BM", 786486)),
      dir.Write("renamed.dat", Sample("PK\x03\x04", 5120)),
  };
  form.Logic().DropFiles(batch);
  QHeaderView* header = form.FileReport->header();
  for (int click = 0; click < 2; ++click) {  // descending, then ascending by size
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  }
  return Save(form, argv[2]) ? 0 : 1;
}
