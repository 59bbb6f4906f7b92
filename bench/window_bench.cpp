// Drives the window's batch paths for bench/window.sh (offscreen platform):
//   window_bench dialog LIST    the files of LIST as a batch chosen in the open dialog
//   window_bench drop LIST      the same files dropped on the window
//   window_bench sort LIST      drops them, then times a heading click on every column
//   window_bench folder FOLDER  drops a folder: the longest gap of the event loop while it
//                               loads, and the memory each row takes beyond its texts
//   window_bench digest FILE    digests FILE on the dump tab (CRC32): the longest gap
// LIST holds one path a line. The script times the first two as whole processes; each also
// prints the time of the batch alone. The hashing switch is off except in digest mode.
#include <unistd.h>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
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
  std::optional<std::string> ChooseSaveFile() override { return std::nullopt; }

 private:
  std::vector<std::string> paths_;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The longest time between two ticks of a 10 ms timer: the longest the window took to answer
// an event that was due. The thread sleeps between ticks as a window waiting for its user does
// (a zero-interval timer would keep it busy and make the scheduler hold it back).
class GapWatch {
 public:
  GapWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    last_ = std::chrono::steady_clock::now();
    timer_.start();
  }
  double LongestMs() const { return Milliseconds(longest_); }

 private:
  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_{};
};

// Runs the event loop until the window's load has ended.
void WaitIdle(peruton::MainWindow& form) {
  while (form.Logic().Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents();
}

// The process's resident memory in bytes.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_bench dialog|drop|sort LIST\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "folder" || mode == "digest") {
    ListQuestions questions({});
    peruton::MainWindow form(&questions);
    form.show();
    QCoreApplication::processEvents();
    // The machine's own share: the longest gap while the window is idle for 3 s, as other
    // programs leave the processor to it.
    {
      GapWatch idle;
      idle.Start();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
      std::printf("idle window for 3 s: longest gap between ticks of a 10 ms timer %.1f ms\n",
                  idle.LongestMs());
    }
    const std::size_t before = ResidentBytes();
    GapWatch watch;
    watch.Start();
    const auto start = std::chrono::steady_clock::now();
    if (mode == "digest") {
      for (const char* name : {"hashButton", "crc32Button"}) {
        QTest::mouseClick(peruton::test::Widget<QToolButton>(form, name), Qt::LeftButton);
      }
    }
    form.Logic().DropFiles({argv[2]});
    WaitIdle(form);
    const double took = Milliseconds(std::chrono::steady_clock::now() - start);
    std::printf("%s: %.1f s, longest gap between ticks of a 10 ms timer %.1f ms (limit 100) %s\n",
                mode.c_str(), took / 1000, watch.LongestMs(),
                watch.LongestMs() <= 100 ? "ok" : "TOO LONG");
    if (mode == "folder") {
      const auto& rows = form.Logic().List().Rows();
      std::size_t texts = 0;
      for (const peruton::ReportRow& row : rows) {
        texts += row.name.size() + row.check.size() + row.failure.size() + row.path.size();
        for (const std::string& cell : row.cells) texts += cell.size();
      }
      const std::size_t grown = ResidentBytes() - before;
      const double per_row =
          rows.empty() ? 0 : double(grown - std::min(grown, texts)) / rows.size();
      std::printf(
          "%zu rows: resident memory grew %.1f MiB, %.0f bytes a row beyond its texts "
          "(limit 1024) %s\n",
          rows.size(), grown / 1048576.0, per_row, per_row <= 1024 ? "ok" : "TOO MUCH");
      return watch.LongestMs() <= 100 && per_row <= 1024 ? 0 : 1;
    }
    return watch.LongestMs() <= 100 ? 0 : 1;
  }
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
  WaitIdle(form);
  std::printf("%s batch of %zu files inside the process: %.1f ms\n", mode.c_str(), paths.size(),
              Milliseconds(std::chrono::steady_clock::now() - start));
  if (peruton::test::Widget<QTreeView>(form, "analysisList")->model()->rowCount() !=
      static_cast<int>(paths.size())) {
    std::fprintf(stderr, "expected %zu rows, got %d\n", paths.size(),
                 peruton::test::Widget<QTreeView>(form, "analysisList")->model()->rowCount());
    return 1;
  }
  if (mode != "sort") return 0;

  QHeaderView* header = peruton::test::Widget<QTreeView>(form, "analysisList")->header();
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
