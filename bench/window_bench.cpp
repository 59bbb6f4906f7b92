// Drives the window's batch paths for bench/window.sh (hashing off, offscreen platform):
//   window_bench dialog LIST   the files of LIST as a batch chosen in the open dialog
//   window_bench drop LIST     the same files dropped on the window
//   window_bench sort LIST     drops them, then times a heading click on every column
// LIST holds one path a line. The script times the first two as whole processes; each also
// prints the time of the batch alone.
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/main_window.h"
#include "tests/window_widgets.h"

namespace {

// The open dialog answered at once with the listed files; any message is printed.
class ListQuestions final : public peruton::UserQuestions {
 public:
  explicit ListQuestions(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::optional<std::vector<std::string>> ChooseFiles() override { return paths_; }
  void ShowMessage(const std::string&, const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  void ShowError(const std::string&, const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }

 private:
  std::vector<std::string> paths_;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_bench dialog|drop|sort LIST\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::vector<std::string> paths;
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);) paths.push_back(line);

  ListQuestions questions(paths);
  peruton::MainWindow form(&questions);
  form.show();
  QCoreApplication::processEvents();

  const auto start = std::chrono::steady_clock::now();
  if (mode == "dialog") {
    QTest::mouseClick(peruton::test::Widget<QToolButton>(form, "loadButton"), Qt::LeftButton);
  } else {
    form.Logic().DropFiles(paths);
  }
  QCoreApplication::processEvents();
  std::printf("%s batch of %zu files inside the process: %.1f ms\n", mode.c_str(), paths.size(),
              Milliseconds(std::chrono::steady_clock::now() - start));
  if (peruton::test::Widget<QTreeWidget>(form, "analysisList")->topLevelItemCount() !=
      static_cast<int>(paths.size())) {
    std::fprintf(stderr, "expected %zu rows, got %d\n", paths.size(),
                 peruton::test::Widget<QTreeWidget>(form, "analysisList")->topLevelItemCount());
    return 1;
  }
  if (mode != "sort") return 0;

  QHeaderView* header = peruton::test::Widget<QTreeWidget>(form, "analysisList")->header();
  double worst = 0;
  for (int column = 0; column < 6; ++column) {
    for (int click = 0; click < 2; ++click) {
      const auto start = std::chrono::steady_clock::now();
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
      QCoreApplication::processEvents();  // the repaint of the reordered rows
      const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
      worst = std::max(worst, ms);
      std::printf("sort column %d (%s): %.1f ms\n", column, click == 0 ? "descending" : "ascending",
                  ms);
    }
  }
  std::printf("slowest sort of %zu rows: %.1f ms (limit 100) %s\n", paths.size(), worst,
              worst <= 100 ? "ok" : "TOO SLOW");
  return worst <= 100 ? 0 : 1;
}
