// The window's rules without widgets: WindowLogic with fakes for its questions and its host —
// loads by dialog, drop and start-up, busy and idle, cancel and exit, batches, sorting and its
// indicator, digests, progress, and error texts — and the colour and placement arithmetic the
// window uses. That the widgets reach these rules and show their state is window_test's.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/colours.h"
#include "app/window_logic.h"
#include "app/window_placement.h"
#include "avi_builder.h"
#include "cli_run.h"
#include "fake_questions.h"
#include "platform/error_text.h"
#include "platform/text.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::FakeQuestions;

// An event queue that runs the test's action each time the logic lets events through.
class FakeHost final : public WindowHost {
 public:
  std::function<void()> on_events;
  int events = 0;
  int sleeps = 0;
  int closes = 0;
  std::chrono::milliseconds timer_interval{0};
  std::function<void()> tick;
  void ProcessEvents() override {
    ++events;
    if (on_events) on_events();
  }
  // The load's work runs at once on the test's thread, so each step can be checked in turn.
  void RunInBackground(std::function<void()> work) override { work(); }
  void Post(std::function<void()> task) override { task(); }
  void WaitForBackground() override {}
  void Sleep(std::chrono::milliseconds duration) override {
    EXPECT_EQ(duration.count(), 10);
    ++sleeps;
  }
  void CloseWindow() override { ++closes; }
  void StartTimer(std::chrono::milliseconds interval, std::function<void()> on_tick) override {
    timer_interval = interval;
    tick = std::move(on_tick);
  }
};

class WindowLogicTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::FaultyFileSystem fs;
  FakeQuestions questions;
  FakeHost host;
  WindowLogic logic{questions, host, fs, test::kNoDrivers};

  std::vector<std::string> Column(std::size_t cell) const {
    std::vector<std::string> texts;
    for (const ReportRow& row : logic.List().Rows()) {
      texts.push_back(cell == 0 ? row.name : row.cells[cell - 1]);
    }
    return texts;
  }
  void HashingOn(bool md5, bool crc16, bool crc32) {
    logic.SetHashing(true);
    logic.SetMd5(md5);
    logic.SetCrc16(crc16);
    logic.SetCrc32(crc32);
  }
  // Files large enough for the digester to pause (it pauses after 65 blocks of 8192 bytes).
  std::string Large(const std::string& name) { return dir.Write(name, std::string(600000, 'x')); }
};

using Texts = std::vector<std::string>;

// True for "  MD5 = " + 32, "  CRC16 = " + 4 and "  CRC32 = " + 8 lower-case hex digits.
bool IsFullDigestLine(const std::string& line) {
  std::size_t at = 0;
  for (auto [label, digits] : {std::pair<std::string, std::size_t>{"  MD5 = ", 32},
                               {"  CRC16 = ", 4},
                               {"  CRC32 = ", 8}}) {
    if (line.compare(at, label.size(), label) != 0) return false;
    at += label.size();
    for (std::size_t i = 0; i < digits; ++i, ++at) {
      if (at >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[at])) ||
          std::isupper(static_cast<unsigned char>(line[at]))) {
        return false;
      }
    }
  }
  return at == line.size();
}

TEST_F(WindowLogicTest, StartsIdleOnTheDumpTab) {
  EXPECT_FALSE(logic.Busy());
  EXPECT_EQ(logic.ActivePage(), Page::kDump);
  EXPECT_FALSE(logic.HashingOn());
  EXPECT_EQ(logic.ResultPanelHeight(), 22);
  EXPECT_EQ(logic.Found(), 0u);
  EXPECT_EQ(logic.List().SortColumn(), 0);
  for (int c = 0; c < kListColumns; ++c) EXPECT_EQ(logic.List().SortSign(c), 0) << c;
}

TEST_F(WindowLogicTest, ListRowsCarryTheNameJudgement) {
  const std::string pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
  questions.answers = {
      Texts{dir.Write("a.pdf", pdf), dir.Write("b.jpg", pdf), dir.Write("c", pdf)}};
  logic.LoadFiles();
  Texts checks;
  for (const ReportRow& row : logic.List().Rows()) checks.push_back(row.check);
  EXPECT_EQ(checks, (Texts{"一致", "偽装の疑い：PDF ドキュメント", ""}));
}

TEST_F(WindowLogicTest, DialogBatchListsInDialogOrderWithEventsAfterEachFile) {
  std::string a = dir.Write("a.zip", "PK\x03\x04"), b = dir.Write("b.bin", "????"),
              c = dir.Path("missing.txt");
  questions.answers = {Texts{b, a, c}};
  Texts seen;
  host.on_events = [&] {
    EXPECT_TRUE(logic.Busy());
    EXPECT_TRUE(logic.List().BatchRunning());
    seen.push_back(std::to_string(logic.List().Rows().size()) + ":" + std::to_string(logic.Done()) +
                   "/" + std::to_string(logic.Found()));
  };
  logic.LoadFiles();
  EXPECT_EQ(seen, (Texts{"1:1/3", "2:2/3", "3:3/3"}));
  EXPECT_EQ(Column(0), (Texts{"b.bin", "a.zip", "missing.txt"}));
  EXPECT_EQ(Column(1), (Texts{"4", "4", "0"}));
  EXPECT_EQ(Column(2), (Texts{".bin", ".zip", ".txt"}));
  EXPECT_EQ(Column(3), (Texts{"", "ZIP書庫ファイル", ""}));
  EXPECT_EQ(Column(4), (Texts{" ", " ", " "}));
  EXPECT_EQ(logic.ActivePage(), Page::kList);
  EXPECT_FALSE(logic.Busy());
  EXPECT_FALSE(logic.List().BatchRunning());
  EXPECT_EQ(logic.Done(), 3u);
  for (int c = 0; c < kListColumns; ++c) EXPECT_EQ(logic.List().SortSign(c), 1) << c;
  logic.SortByColumn(0);
  EXPECT_EQ(Column(0), (Texts{"missing.txt", "b.bin", "a.zip"}));
}

TEST_F(WindowLogicTest, BusyWhileTheDialogIsShownAndIdleAfterADismissedOne) {
  logic.List().Append("kept", {"1", "", "", " "});
  questions.answers = {std::nullopt};
  questions.while_dialog_shown = [&] {
    EXPECT_TRUE(logic.Busy());
    EXPECT_EQ(logic.ProgressCaption(), "処理中...");
    EXPECT_EQ(logic.Found(), 1u);
    EXPECT_EQ(logic.Done(), 0u);
  };
  logic.LoadFiles();
  EXPECT_EQ(questions.asked, (Texts{"dialog"}));
  EXPECT_FALSE(logic.Busy());
  EXPECT_EQ(Column(0), (Texts{"kept"}));
}

TEST_F(WindowLogicTest, OneFileFromTheDialogGoesToTheDumpTabAndEmptiesTheList) {
  logic.List().Append("old", {"1", "", "", " "});
  std::string zip = dir.Write("x.zip", "PK\x03\x04");
  questions.answers = {Texts{zip}};
  logic.LoadFiles();
  EXPECT_TRUE(logic.List().Rows().empty());
  EXPECT_EQ(logic.ActivePage(), Page::kDump);
  EXPECT_EQ(logic.View().Fields().title, zip);
  EXPECT_EQ(logic.View().Fields().verdict, "ZIP書庫ファイル");
  EXPECT_EQ(host.events, 1);  // once at the start of the inspection
  for (int c = 0; c < kListColumns; ++c) EXPECT_EQ(logic.List().SortSign(c), 0) << c;
}

TEST_F(WindowLogicTest, DropBatchLetsNoEventsThroughAndSingleDropEmptiesTheList) {
  EXPECT_FALSE(logic.DropFiles({}));
  std::string a = dir.Write("a.bin", "1"), b = dir.Write("b.bin", "22");
  EXPECT_TRUE(logic.DropFiles({a, b}));
  EXPECT_EQ(host.events, 0);
  EXPECT_EQ(Column(0), (Texts{"a.bin", "b.bin"}));
  EXPECT_EQ(logic.ActivePage(), Page::kList);
  for (int c = 0; c < kListColumns; ++c) EXPECT_EQ(logic.List().SortSign(c), 1) << c;
  EXPECT_TRUE(logic.DropFiles({b}));
  EXPECT_TRUE(logic.List().Rows().empty());
  EXPECT_EQ(logic.ActivePage(), Page::kDump);
  EXPECT_EQ(logic.View().Fields().size_panel, "Size：");
  EXPECT_EQ(logic.View().Fields().ext_panel, "拡張子：.bin");
}

TEST_F(WindowLogicTest, ADropDuringALoadIsIgnored) {
  std::string a = dir.Write("a.bin", "1"), b = dir.Write("b.bin", "2");
  questions.answers = {Texts{a, b}};
  int refused = 0;
  host.on_events = [&] { refused += !logic.DropFiles({dir.Write("c.bin", "3")}); };
  logic.LoadFiles();
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(Column(0), (Texts{"a.bin", "b.bin"}));
}

TEST_F(WindowLogicTest, ColumnClicksDuringABatchAreIgnored) {
  std::string a = dir.Write("b.bin", "1"), b = dir.Write("a.bin", "2");
  logic.List().SetAllSignsPositive();
  questions.answers = {Texts{a, b}};
  host.on_events = [&] { logic.SortByColumn(0); };
  logic.LoadFiles();
  EXPECT_EQ(Column(0), (Texts{"b.bin", "a.bin"}));
  EXPECT_EQ(logic.List().SortSign(0), 1);
}

TEST_F(WindowLogicTest, CancelDuringTheSecondOfFourDigests) {
  HashingOn(true, true, true);
  Texts paths = {Large("1.bin"), Large("2.bin"), Large("3.bin"), Large("4.bin")};
  questions.answers = {paths};
  host.on_events = [&] {
    const auto& rows = logic.List().Rows();
    if (rows.size() == 2 && rows[1].cells[kDigestCell] == kHashingText) logic.CancelLoad();
  };
  logic.LoadFiles();
  Texts digests = Column(4);
  ASSERT_EQ(digests.size(), 4u);
  EXPECT_TRUE(IsFullDigestLine(digests[0])) << digests[0];
  EXPECT_EQ(digests[1], "キャンセル！！");
  EXPECT_EQ(digests[2], " ");
  EXPECT_EQ(digests[3], " ");
  EXPECT_TRUE(logic.Cancelled());
  EXPECT_FALSE(logic.Busy());
  EXPECT_GT(host.sleeps, 0);

  // The next load clears the cancel and digests again.
  host.on_events = nullptr;
  questions.answers = {Texts{paths[2], paths[3]}};
  logic.LoadFiles();
  EXPECT_FALSE(logic.Cancelled());
  EXPECT_EQ(Column(4), (Texts{digests[0], digests[0]}));
}

TEST_F(WindowLogicTest, ExitDuringADigestClosesAndListsTheRestWithoutDigests) {
  HashingOn(true, false, false);
  Texts paths = {Large("1.bin"), Large("2.bin"), Large("3.bin")};
  bool exited = false;
  host.on_events = [&] {
    if (!exited) {
      exited = true;
      logic.Exit();
    }
  };
  EXPECT_TRUE(logic.DropFiles(paths));
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(Column(4), (Texts{"キャンセル！！", " ", " "}));
  EXPECT_FALSE(logic.Busy());
}

TEST_F(WindowLogicTest, SingleFileDigestLineAndItsFailures) {
  std::string digits = dir.Write("digits.txt", "123456789");
  HashingOn(true, true, true);
  EXPECT_FALSE(logic.InspectFile(digits));
  EXPECT_EQ(logic.View().Fields().hash,
            "  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC16 = 6f91  CRC32 = cbf43926");
  HashingOn(false, false, true);
  EXPECT_FALSE(logic.InspectFile(digits));
  EXPECT_EQ(logic.View().Fields().hash, "  CRC32 = cbf43926");
  // With no digest chosen nothing is computed: no cancel word where nothing was cancelled.
  HashingOn(false, false, false);
  EXPECT_FALSE(logic.InspectFile(digits));
  EXPECT_EQ(logic.View().Fields().hash, "");
  const std::string large = Large("large.bin");
  fs.fail_read_at[large] = 300000;
  HashingOn(true, false, false);
  EXPECT_FALSE(logic.InspectFile(large));
  EXPECT_EQ(logic.View().Fields().hash, "キャンセル！！");
  logic.SetHashing(false);
  EXPECT_FALSE(logic.InspectFile(digits));
  EXPECT_EQ(logic.View().Fields().hash, "");
}

// The digest reads the open the header was read from, on the dump tab and in the list: a file
// moved over the path in between cannot mix into what is shown.
TEST_F(WindowLogicTest, EachFileIsOpenedOnceWithItsDigest) {
  const std::string one = Large("one.bin"), two = Large("two.bin");
  HashingOn(true, true, true);
  EXPECT_FALSE(logic.InspectFile(one));
  EXPECT_TRUE(IsFullDigestLine(logic.View().Fields().hash)) << logic.View().Fields().hash;
  EXPECT_TRUE(logic.DropFiles({one, two}));
  for (const std::string& cell : Column(4)) EXPECT_TRUE(IsFullDigestLine(cell)) << cell;
  EXPECT_EQ(fs.opens[one], 2);
  EXPECT_EQ(fs.opens[two], 1);
}

// The cancel word stands for a cancel or a failure only: with no digest chosen the digest cells
// stay blank and the hashing switch asks for a digest.
TEST_F(WindowLogicTest, NoDigestChosenComputesNothingAndTheSwitchSaysSo) {
  int hints = 0;
  logic.hash_hint_changed.Connect([&] { ++hints; });
  EXPECT_EQ(logic.HashHint(), kHashHint);
  HashingOn(true, false, false);
  EXPECT_EQ(logic.HashHint(), kHashHint);
  std::string a = dir.Write("a.bin", "abc");
  EXPECT_TRUE(logic.DropFiles({a, dir.Path("gone.bin")}));
  EXPECT_EQ(Column(4), (Texts{"  MD5 = 900150983cd24fb0d6963f7d28e17f72", "キャンセル！！"}));
  logic.SetMd5(false);
  EXPECT_EQ(logic.HashHint(), kChooseDigestHint);
  EXPECT_TRUE(logic.DropFiles({a, a}));
  EXPECT_EQ(Column(4), (Texts{" ", " "}));
  logic.SetHashing(false);
  EXPECT_EQ(logic.HashHint(), kHashHint);
  EXPECT_EQ(hints, 6);
}

TEST_F(WindowLogicTest, HashToggleResizesTheResultPanel) {
  int changes = 0;
  logic.hashing_changed.Connect([&](bool) { ++changes; });
  logic.SetHashing(true);
  EXPECT_EQ(logic.ResultPanelHeight(), 42);
  logic.SetHashing(false);
  EXPECT_EQ(logic.ResultPanelHeight(), 22);
  EXPECT_EQ(changes, 2);
}

TEST_F(WindowLogicTest, TimerShowsFilesDoneOfFoundAndDigestProgress) {
  EXPECT_EQ(host.timer_interval.count(), 1000);
  HashingOn(false, false, true);
  Texts paths = {dir.Write("a", "1"), dir.Write("b", "2"), dir.Write("c", "3")};
  questions.answers = {paths};
  Texts captions;
  std::vector<std::uint64_t> done;
  host.on_events = [&] {
    host.tick();
    captions.push_back(logic.ProgressCaption());
    done.push_back(logic.ProgressDone());
    EXPECT_EQ(logic.ProgressTotal(), 300u);
  };
  logic.LoadFiles();
  // Between files no digest runs: the counts alone.
  EXPECT_EQ(captions, (Texts{"処理中... 1/3", "処理中... 2/3", "処理中... 3/3"}));
  EXPECT_EQ(done, (std::vector<std::uint64_t>{100, 200, 300}));
  // During a digest, its percentage, and its share of the whole.
  const std::string large = Large("large.bin");
  host.on_events = [&] {
    host.tick();
    captions.push_back(logic.ProgressCaption());
    done.push_back(logic.ProgressDone());
  };
  captions.clear();
  done.clear();
  EXPECT_TRUE(logic.DropFiles({large, paths[0]}));
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front().rfind("処理中... 0/2 (", 0), 0u) << captions.front();
  EXPECT_GT(done.front(), 0u);
  EXPECT_LT(done.front(), 100u);
  logic.SetHashing(false);
  questions.answers = {paths};
  captions.clear();
  done.clear();
  logic.LoadFiles();
  EXPECT_EQ(captions, (Texts{"処理中... 1/3", "処理中... 2/3", "処理中... 3/3"}));
}

// One bad file costs its own row only: a file that cannot be opened or read, an AVI whose walk
// fails and a path where nothing is each get a row that says why, the batch goes on, and the
// status bar's note counts them. No message box interrupts a batch.
TEST_F(WindowLogicTest, EveryFileOfABatchGetsItsRow) {
  const std::string a = dir.Write("a.bin", "1"), unopenable = dir.Write("bad.bin", "2"),
                    unreadable = dir.Write("short.exe", "MZ" + std::string(100, '\0')),
                    avi = dir.Write("zero.avi", test::avi(8, 8, test::strl("vids", "XVID", 0, 25))),
                    missing = dir.Path("gone.png"), c = dir.Write("c.zip", "PK\x03\x04");
  fs.fail_open[unopenable] = EACCES;
  fs.fail_read_at[unreadable] = 10;
  const Texts paths = {a, unopenable, unreadable, avi, missing, c};
  const Texts failures = {
      "",
      "エラー: ﾌｧｲﾙ " + unopenable + " は開けません: " + ErrorReason(EACCES),
      "エラー: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + ErrorReason(test::kInjectedReadError),
      "エラー: ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です",
      "ファイルがありません",
      ""};
  int notes = 0;
  logic.list_note_changed.Connect([&] { ++notes; });
  // By the dialog, by a drop and from the command line alike.
  for (int load = 0; load < 3; ++load) {
    FakeQuestions asked;
    WindowLogic fresh(asked, host, fs, test::kNoDrivers);
    if (load == 0) {
      asked.answers = {paths};
      fresh.LoadFiles();
    } else if (load == 1) {
      EXPECT_TRUE(fresh.DropFiles(paths));
    } else {
      EXPECT_EQ(fresh.Start(paths), StartResult::kRunWindow);
    }
    EXPECT_EQ(asked.asked, (load == 0 ? Texts{"dialog"} : Texts{})) << load;
    ASSERT_EQ(fresh.List().Rows().size(), paths.size()) << load;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const ReportRow& row = fresh.List().Rows()[i];
      EXPECT_EQ(row.name, FileNameOf(paths[i])) << load;
      EXPECT_EQ(row.failure, failures[i]) << load;
      EXPECT_EQ(row.CheckCell(), failures[i].empty() ? row.check : failures[i]) << load;
      EXPECT_EQ(row.attention, !failures[i].empty()) << load << " " << i;
    }
    EXPECT_EQ(fresh.List().Rows()[1].cells[0], "1");  // its size from the folder's entry
    EXPECT_EQ(fresh.ListNote(), "6 件中 4 件を検査できませんでした") << load;
    EXPECT_FALSE(fresh.Busy());
    EXPECT_FALSE(fresh.List().BatchRunning());
  }
  // The note goes with the rows it counted and stays away when every file was inspected.
  EXPECT_TRUE(logic.DropFiles({a, missing}));
  EXPECT_EQ(logic.ListNote(), "2 件中 1 件を検査できませんでした");
  EXPECT_TRUE(logic.DropFiles({a, c}));
  EXPECT_EQ(logic.ListNote(), "");
  EXPECT_EQ(notes, 2);
}

// A read that fails while a row's file is digested turns its row into an error row.
TEST_F(WindowLogicTest, ARowWhoseDigestFailsBecomesAnErrorRow) {
  const std::string a = Large("a.bin"), b = Large("b.bin");
  fs.fail_read_at[b] = 300000;
  HashingOn(true, false, false);
  EXPECT_TRUE(logic.DropFiles({a, b}));
  EXPECT_EQ(Column(4)[0].substr(0, 8), "  MD5 = ");
  EXPECT_EQ(Column(4)[0].size(), 40u);
  EXPECT_EQ(Column(4)[1], "キャンセル！！");
  EXPECT_EQ(logic.List().Rows()[1].failure,
            "エラー: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + ErrorReason(test::kInjectedReadError));
  EXPECT_TRUE(logic.List().Rows()[1].attention);
  EXPECT_EQ(logic.ListNote(), "2 件中 1 件を検査できませんでした");
}

// Showing a file that cannot be shown leaves nothing of the file before and says why, in the
// status bar's kind panel (the view's problem) and in a message naming the path.
TEST_F(WindowLogicTest, AFileThatCannotBeShownSaysWhyWithItsPath) {
  const std::string zip = dir.Write("a.zip", "PK\x03\x04"), bad = dir.Write("bad.exe", "MZ12");
  fs.fail_read_at[bad] = 0;
  for (const std::string& path : {dir.Path("gone.png"), bad}) {
    EXPECT_TRUE(logic.DropFiles({zip}));
    ASSERT_EQ(logic.View().Fields().verdict, "ZIP書庫ファイル");
    EXPECT_TRUE(logic.DropFiles({path}));
    const bool missing = path != bad;
    EXPECT_EQ(questions.asked.back(),
              "error ぺるとん|" + path + ": " +
                  (missing ? "ファイルがありません"
                           : "ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + ErrorReason(test::kInjectedReadError)));
    EXPECT_EQ(logic.View().Fields().title, "ぺるとん");
    EXPECT_EQ(logic.View().Fields().verdict, "");
    EXPECT_EQ(logic.View().Fields().size_panel, "Size：");
    EXPECT_EQ(logic.View().Fields().ext_panel, "拡張子：");
    EXPECT_FALSE(logic.View().Fields().problem.empty());
    EXPECT_FALSE(logic.Busy());
  }
  // Through the dialog, and from a row of the list whose file has gone since.
  const std::string gone = dir.Write("gone.zip", "PK\x03\x04");
  EXPECT_TRUE(logic.DropFiles({zip, gone}));
  std::filesystem::remove(test::FsPath(gone));
  EXPECT_TRUE(logic.ShowListedFile(1));
  EXPECT_EQ(questions.asked.back(), "error ぺるとん|" + gone + ": ファイルがありません");
  EXPECT_EQ(logic.View().Fields().verdict, "");
  EXPECT_EQ(logic.List().Rows().size(), 2u);
}

// A folder is walked as peruton-cli -r walks it: the same files in the same order, each its
// row as it is found, with the whole load's progress and events let through, drop or dialog.
// The list saved as CSV is peruton-cli's CSV of those files, in the list's order after a sort
// too.
TEST_F(WindowLogicTest, AFolderBecomesARowPerFileAsPeruton_cliWalksIt) {
  const std::string top = dir.Path("tree");
  std::filesystem::create_directories(test::FsPath(top + "/b/deep"));
  std::filesystem::create_directories(test::FsPath(top + "/a"));
  const std::string kinds[] = {"PK\x03\x04", "%PDF-1.4\n", "GIF89a", "????", "MZ"};
  const char* exts[] = {".zip", ".jpg", ".gif", ".txt", ".exe"};
  for (int i = 0; i < 1000; ++i) {
    const char* folder = i % 3 == 0 ? "/a/" : i % 3 == 1 ? "/b/" : "/b/deep/";
    std::ofstream(test::FsPath(top + folder + "f" + std::to_string(i) + exts[i % 5]),
                  std::ios::binary)
        << kinds[(i / 5) % 5] << std::string(std::size_t(i % 37), 'x');
  }
#ifndef _WIN32
  // A link to a folder is not followed, as on the command line.
  std::filesystem::create_directory_symlink(test::FsPath(top + "/a"), test::FsPath(top + "/link"));
#endif
  std::size_t most_ahead = 0;
  host.on_events = [&] {
    EXPECT_LE(logic.Done(), logic.Found());
    most_ahead = std::max(most_ahead, logic.Found() - logic.Done());
  };
  for (bool drop : {true, false}) {
    host.events = 0;
    if (drop) {
      EXPECT_TRUE(logic.DropFiles({top}));
    } else {
      questions.answers = {Texts{top}};
      logic.LoadFiles();
    }
    EXPECT_EQ(logic.List().Rows().size(), 1000u);
    EXPECT_EQ(logic.Done(), 1000u);
    EXPECT_EQ(logic.Found(), 1000u);
    EXPECT_GE(host.events, 1000);
    EXPECT_EQ(logic.ActivePage(), Page::kList);
  }
  EXPECT_GT(most_ahead, 1u);
  const test::CliResult walked = test::RunCli(dir, "-r --csv --content " + test::Quote(top));
  EXPECT_EQ(walked.status, 0) << walked.err;
  EXPECT_EQ(logic.ListCsv(), walked.out);
  logic.SortByColumn(1);  // by size, descending
  const test::CliResult sorted =
      test::RunCli(dir, "-r --csv --content --sort size:desc " + test::Quote(top));
  EXPECT_EQ(logic.ListCsv(), sorted.out);
}

// SHA-256 joins the digests the window computes: the dump tab's line, the list's cells and the
// saved list as peruton-cli --sha256 gives them; it alone is a digest chosen.
TEST_F(WindowLogicTest, Sha256JoinsTheOtherDigests) {
  HashingOn(false, false, true);
  logic.SetSha256(true);
  const std::string abc = dir.Write("abc.txt", "abc"), large = Large("large.bin");
  EXPECT_FALSE(logic.InspectFile(abc));
  EXPECT_EQ(logic.View().Fields().hash,
            "  CRC32 = 352441c2  SHA256 = "
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(logic.DropFiles({abc, large}));
  EXPECT_EQ(logic.ListCsv(), test::RunCli(dir, "--csv --content --crc32 --sha256 " +
                                                   test::Quote(abc) + " " + test::Quote(large))
                                 .out);
  logic.SetCrc32(false);
  EXPECT_TRUE(logic.DigestChosen());
  EXPECT_EQ(logic.HashHint(), kHashHint);
  EXPECT_FALSE(logic.InspectFile(large));
  EXPECT_EQ(logic.View().Fields().hash,
            "  SHA256 = 34e95fe8877d07873716a3f575a4ea908b2e776b18e0b5122d33f7a93ff012b4");
  logic.SetSha256(false);
  EXPECT_EQ(logic.HashHint(), kChooseDigestHint);
}

// Files that could not be inspected keep their CSV rows as peruton-cli gives them; a folder that
// could not be walked has none there.
TEST_F(WindowLogicTest, TheSavedListIsPeruton_cliCsvOfItsFiles) {
  const std::string avi = dir.Write("zero.avi", test::avi(8, 8, test::strl("vids", "XVID", 0, 25))),
                    zip = dir.Write("a,\"quoted\".zip", "PK\x03\x04"),
                    pdf = dir.Write("b.jpg", "%PDF-1.4\n"), missing = dir.Path("gone.png");
  EXPECT_TRUE(logic.DropFiles({zip, avi, missing, pdf}));
  logic.AddFolderRow(dir.Path("unreadable"), EACCES);
  const test::CliResult cli =
      test::RunCli(dir, "--csv --content " + test::Quote(zip) + " " + test::Quote(avi) + " " +
                            test::Quote(missing) + " " + test::Quote(pdf));
  EXPECT_EQ(logic.ListCsv(), cli.out);
  // One click on a heading sorts as --sort does; rows that compare equal keep the order they
  // were in, so a second click starts from the first one's order.
  logic.SortByColumn(5);  // the check column, descending
  EXPECT_EQ(logic.ListCsv(), test::RunCli(dir, "--csv --content --sort result:desc " +
                                                   test::Quote(zip) + " " + test::Quote(avi) + " " +
                                                   test::Quote(missing) + " " + test::Quote(pdf))
                                 .out);

  // Saved where the user says; a dismissed dialog writes nothing; a place that cannot be
  // written says why.
  questions.save_answer = dir.Path("list.csv");
  logic.SaveList();
  EXPECT_EQ(test::Slurp(dir.Path("list.csv")), logic.ListCsv());
  questions.save_answer.reset();
  logic.SaveList();
  EXPECT_EQ(questions.asked.back(), "save");
  questions.save_answer = dir.Path("no/such/folder/list.csv");
  logic.SaveList();
  EXPECT_EQ(questions.asked.back(), "error ぺるとん|" + dir.Path("no/such/folder/list.csv") +
                                        ": 保存できませんでした: " + ErrorReason(ENOENT));
}

// 中止 stops a walk of folders; the rows found so far stay.
TEST_F(WindowLogicTest, CancelStopsAWalk) {
  const std::string top = dir.Path("many");
  std::filesystem::create_directory(test::FsPath(top));
  for (int i = 0; i < 300; ++i) dir.Write("many/" + std::to_string(i), "x");
  host.on_events = [&] {
    if (logic.Done() == 10) logic.CancelLoad();
  };
  EXPECT_TRUE(logic.DropFiles({top}));
  EXPECT_EQ(logic.List().Rows().size(), 10u);
  EXPECT_FALSE(logic.Busy());
  EXPECT_FALSE(logic.List().BatchRunning());
}

// The filter leaves the rows that need a look: a disguised name, an extension that disagrees
// with the kind, a file that could not be inspected.
TEST_F(WindowLogicTest, TheFilterShowsTheRowsThatNeedALook) {
  EXPECT_TRUE(logic.DropFiles({dir.Write("ok.zip", "PK\x03\x04"), dir.Write("b.jpg", "%PDF-1.4\n"),
                               dir.Write("c.dat", "PK\x03\x04"), dir.Path("gone"),
                               dir.Write("plain.txt", "hello")}));
  int changes = 0;
  logic.filter_changed.Connect([&](bool) { ++changes; });
  auto shown = [&] {
    Texts names;
    for (const ReportRow& row : logic.List().Rows()) {
      if (logic.RowShown(row)) names.push_back(row.name);
    }
    return names;
  };
  EXPECT_EQ(shown().size(), 5u);
  logic.SetAttentionOnly(true);
  EXPECT_EQ(shown(), (Texts{"b.jpg", "c.dat", "gone"}));
  logic.SetAttentionOnly(false);
  EXPECT_EQ(shown().size(), 5u);
  EXPECT_EQ(changes, 2);
}

TEST_F(WindowLogicTest, StartWithNoArgumentRunsTheWindow) {
  EXPECT_EQ(logic.Start({}), StartResult::kRunWindow);
  EXPECT_TRUE(questions.asked.empty());
}

TEST_F(WindowLogicTest, StartWithOneArgumentShowsTheSummary) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* summary_tail;
  } cases[] = {
      {"x.zip", "PK\x03\x04", "ZIP書庫ファイル\r\n"},
      {"x.dat", "PK\x03\x04", "ZIP書庫ファイル\r\n"},
      {"x.bin", "????", "\r\n判別できませんでした"},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, c.bytes);
    FakeQuestions asked;
    WindowLogic fresh(asked, host, fs, test::kNoDrivers);
    EXPECT_EQ(fresh.Start({path}), StartResult::kEnd) << c.name;
    EXPECT_EQ(asked.asked, (Texts{"message ぺるとん|ファイルチェック完了\r\n" + path + "\r\n\r\n" +
                                  c.summary_tail}))
        << c.name;
  }
  FakeQuestions asked;
  WindowLogic fresh(asked, host, fs, test::kNoDrivers);
  EXPECT_EQ(fresh.Start({dir.Path("none")}), StartResult::kEnd);
  EXPECT_EQ(asked.asked, (Texts{"message ぺるとん|ファイルがありません\r\n" + dir.Path("none")}));
}

TEST_F(WindowLogicTest, StartWithSeveralArgumentsListsThemAndSortsLikeOtherBatches) {
  std::string a = dir.Write("b.zip", "PK\x03\x04");
  EXPECT_EQ(logic.Start({a, dir.Path("a.missing")}), StartResult::kRunWindow);
  EXPECT_EQ(Column(0), (Texts{"b.zip", "a.missing"}));
  EXPECT_EQ(Column(1), (Texts{"4", "0"}));
  EXPECT_EQ(Column(3), (Texts{"ZIP書庫ファイル", ""}));
  EXPECT_EQ(logic.ActivePage(), Page::kList);
  EXPECT_FALSE(logic.Busy());
  EXPECT_FALSE(logic.Cancelled());
  EXPECT_EQ(host.events, 0);
  logic.SortByColumn(0);
  EXPECT_EQ(Column(0), (Texts{"b.zip", "a.missing"}));
  logic.SortByColumn(0);
  EXPECT_EQ(Column(0), (Texts{"a.missing", "b.zip"}));
}

// The system's reason follows the program's text, as on the command line's error line.
TEST_F(WindowLogicTest, FileErrorsShowTheSystemsReason) {
  const std::string reason = ErrorReason(EACCES);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(FileErrorMessage("a.bin", FileError("ｽﾄﾘｰﾑからの読み込みｴﾗｰ", EACCES)),
            "a.bin: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + reason);
  EXPECT_EQ(FileErrorMessage("a.bin", FileError("ｽﾄﾘｰﾑからの読み込みｴﾗｰ", 0)),
            "a.bin: ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
  EXPECT_EQ(FileErrorMessage("a.bin", FileError("ﾌｧｲﾙ a.bin は開けません", 0)),
            "ﾌｧｲﾙ a.bin は開けません");

  const std::string bad = dir.Write("bad.bin", "1");
  fs.fail_open[bad] = EACCES;
  const std::string text = "ﾌｧｲﾙ " + bad + " は開けません: " + reason;
  EXPECT_TRUE(logic.DropFiles({bad}));
  EXPECT_EQ(questions.asked.back(), "error ぺるとん|" + text);
  questions.answers = {Texts{dir.Write("ok.bin", "1"), bad}};
  logic.LoadFiles();
  EXPECT_EQ(logic.List().Rows().back().failure, "エラー: " + text);
  FakeQuestions asked;
  WindowLogic fresh(asked, host, fs, test::kNoDrivers);
  EXPECT_EQ(fresh.Start({bad}), StartResult::kFailed);
  EXPECT_EQ(asked.asked, (Texts{"error ぺるとん|" + text}));
}

// The one-file mode reports an error with the file's name, also where the system's text has
// none; several files always open the window.
TEST_F(WindowLogicTest, StartUpErrorNamesTheFile) {
  const std::string bad = dir.Write("bad.bin", "1"), unreadable = dir.Write("short.bin", "12"),
                    avi = dir.Write("zero.avi", test::avi(8, 8, test::strl("vids", "XVID", 0, 25)));
  fs.fail_open[bad] = 0;  // no error number
  fs.fail_read_at[unreadable] = 0;
  const std::pair<std::string, std::string> cases[] = {
      {bad, "ﾌｧｲﾙ " + bad + " は開けません"},
      {unreadable,
       unreadable + ": ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + ErrorReason(test::kInjectedReadError)},
      {avi, avi + ": ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です"},
  };
  for (const auto& [path, shown] : cases) {
    FakeQuestions asked;
    WindowLogic fresh(asked, host, fs, test::kNoDrivers);
    EXPECT_EQ(fresh.Start({path}), StartResult::kFailed);
    EXPECT_EQ(asked.asked, (Texts{"error ぺるとん|" + shown}));
  }
  FakeQuestions asked;
  WindowLogic fresh(asked, host, fs, test::kNoDrivers);
  EXPECT_EQ(fresh.Start({dir.Write("ok.bin", "1"), bad}), StartResult::kRunWindow);
  EXPECT_TRUE(asked.asked.empty());
  EXPECT_EQ(fresh.List().Rows().size(), 2u);
}

// A path of 4095 bytes names a file; a longer path that begins with it cannot be examined (the
// system refuses the name), so it is an error, not a missing file, and cutting it to 4095 bytes
// would show the wrong file.
TEST_F(WindowLogicTest, LongPathsAreNotCut) {
#ifdef _WIN32
  GTEST_SKIP() << "the fixture's 4095-byte path cannot be made by the C runtime's file calls "
                  "under Wine; paths past MAX_PATH are opened in their \\\\?\\ form by platform/";
#endif
  std::string deep = dir.Path("");
  while (deep.size() < 3800) {
    deep += std::string(200, 'd') + "/";
    std::filesystem::create_directory(test::FsPath(deep));
  }
  std::string path = deep + std::string(4095 - deep.size() - 4, 'f') + ".zip";
  ASSERT_EQ(path.size(), 4095u);
  std::ofstream(test::FsPath(path), std::ios::binary) << "PK\x03\x04";
  EXPECT_TRUE(logic.DropFiles({path}));
  EXPECT_EQ(logic.View().Fields().title, path);
  EXPECT_EQ(logic.View().Fields().verdict, "ZIP書庫ファイル");
  logic.DropFiles({path + "more"});
  ASSERT_FALSE(questions.asked.empty());
  EXPECT_EQ(questions.asked.back(),
            "error ぺるとん|ﾌｧｲﾙ " + path + "more は開けません: " + ErrorReason(ENAMETOOLONG));
  // In a batch it is a row of its own that says so.
  logic.DropFiles({path, path + "x"});
  EXPECT_EQ(Column(1), (Texts{"4", "0"}));
  EXPECT_EQ(logic.List().Rows()[1].failure,
            "エラー: ﾌｧｲﾙ " + path + "x は開けません: " + ErrorReason(ENAMETOOLONG));
}

TEST_F(WindowLogicTest, ARowOfTheListOpensOnTheDumpTabAsASingleFileLoadWould) {
  HashingOn(false, false, true);
  std::string zip = dir.Write("a.dat", "PK\x03\x04"), other = dir.Write("b.bin", "12");
  EXPECT_TRUE(logic.DropFiles({zip, other}));
  logic.SortByColumn(0);  // b.bin, a.dat: the row index follows the sort
  ASSERT_EQ(Column(0), (Texts{"b.bin", "a.dat"}));

  FakeQuestions asked;
  FakeHost quiet;
  WindowLogic single(asked, quiet, fs, test::kNoDrivers);
  single.SetHashing(true);
  single.SetCrc32(true);
  single.DropFiles({zip});

  bool busy_inside = false;
  host.on_events = [&] { busy_inside = logic.Busy(); };
  EXPECT_TRUE(logic.ShowListedFile(1));
  EXPECT_TRUE(busy_inside);
  EXPECT_FALSE(logic.Busy());
  EXPECT_EQ(logic.ActivePage(), Page::kDump);
  const SingleFileFields& shown = logic.View().Fields();
  const SingleFileFields& expected = single.View().Fields();
  for (auto field : {&SingleFileFields::title, &SingleFileFields::dump, &SingleFileFields::hash,
                     &SingleFileFields::verdict, &SingleFileFields::size_panel,
                     &SingleFileFields::ext_panel, &SingleFileFields::kind_panel}) {
    EXPECT_EQ(shown.*field, expected.*field);
  }
  EXPECT_EQ(shown.agreement, Verdict::kDisagrees);
  EXPECT_EQ(shown.hash.substr(0, 10), "  CRC32 = ");
  EXPECT_EQ(Column(0), (Texts{"b.bin", "a.dat"}));  // the list stays
  EXPECT_TRUE(logic.ShownSort().has_value());

  // Refused while a load runs, for a row past the end and for a row not added from a file.
  host.on_events = [&] { EXPECT_FALSE(logic.ShowListedFile(0)); };
  EXPECT_TRUE(logic.ShowListedFile(0));
  host.on_events = nullptr;
  EXPECT_EQ(logic.View().Fields().title, other);
  EXPECT_FALSE(logic.ShowListedFile(2));
  logic.List().Append("typed", {"1", "", "", " "});
  EXPECT_FALSE(logic.ShowListedFile(2));
}

TEST_F(WindowLogicTest, TheSortIndicatorIsTheLastSortingClickUntilTheNextLoad) {
  EXPECT_EQ(logic.ShownSort(), std::nullopt);
  logic.SortByColumn(1);  // before any batch every sign is 0: nothing is sorted
  EXPECT_EQ(logic.ShownSort(), std::nullopt);
  EXPECT_TRUE(logic.DropFiles({dir.Write("a", "1"), dir.Write("b", "2")}));
  EXPECT_EQ(logic.ShownSort(), std::nullopt);
  logic.SortByColumn(3);
  EXPECT_EQ(logic.ShownSort(), (SortIndicator{3, SortDirection::kDescending}));
  logic.SortByColumn(3);
  EXPECT_EQ(logic.ShownSort(), (SortIndicator{3, SortDirection::kAscending}));
  logic.SortByColumn(kListColumns);  // no such column: the indicator stays
  EXPECT_EQ(logic.ShownSort(), (SortIndicator{3, SortDirection::kAscending}));
  questions.answers = {Texts{dir.Path("a"), dir.Path("b")}};
  host.on_events = [&] { logic.SortByColumn(0); };  // ignored during the batch
  logic.LoadFiles();
  EXPECT_EQ(logic.ShownSort(), std::nullopt);
}

// Each column keeps its own direction: a click reverses the clicked column's, whichever was
// clicked before, and the indicator shows that column and its new direction.
TEST_F(WindowLogicTest, TheSortIndicatorShowsEachColumnsOwnDirection) {
  EXPECT_TRUE(logic.DropFiles({dir.Write("b", "1"), dir.Write("a", "22")}));
  const SortIndicator clicks[] = {{0, SortDirection::kDescending},
                                  {0, SortDirection::kAscending},
                                  {1, SortDirection::kDescending},
                                  {0, SortDirection::kDescending},
                                  {1, SortDirection::kAscending}};
  for (const SortIndicator& shown : clicks) {
    logic.SortByColumn(shown.column);
    EXPECT_EQ(logic.ShownSort(), shown) << shown.column;
  }
}

TEST_F(WindowLogicTest, TheVerdictNoteFollowsTheVerdict) {
  EXPECT_EQ(logic.VerdictNote(), "");
  EXPECT_FALSE(logic.InspectFile(dir.Write("a.zip", "PK\x03\x04")));
  EXPECT_EQ(logic.VerdictNote(), "拡張子が一致します");
  EXPECT_FALSE(logic.InspectFile(dir.Write("a.dat", "PK\x03\x04")));
  EXPECT_EQ(logic.VerdictNote(), "拡張子が一致しません");
  // No description: nothing to agree with.
  EXPECT_FALSE(logic.InspectFile(dir.Write("a.txt", "????")));
  EXPECT_EQ(logic.VerdictNote(), "");
}

TEST(ColoursTest, ContrastRatiosAsTheWcagDefineThem) {
  EXPECT_DOUBLE_EQ(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio({90, 90, 90}, {90, 90, 90}), 1.0);
  EXPECT_NEAR(ContrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), 4.48, 0.01);
  EXPECT_EQ(Mix({0, 0, 0}, {255, 255, 255}, 0.5), (Rgb{128, 128, 128}));
}

TEST(ColoursTest, VerdictAndSelectionColoursKeepTheirDistances) {
  struct Case {
    const char* name;
    Rgb window, text, highlight, highlighted_text;
  } cases[] = {
      {"Fusion light", {255, 255, 255}, {0, 0, 0}, {0x30, 0x8c, 0xc6}, {255, 255, 255}},
      {"dark", {0x2a, 0x2a, 0x2a}, {255, 255, 255}, {0x2a, 0x82, 0xda}, {255, 255, 255}},
      {"grey on grey", {0xc0, 0xc0, 0xc0}, {0x60, 0x60, 0x60}, {0xa0, 0xc0, 0xff}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const VerdictColours verdict = ChooseVerdictColours(c.window, c.text);
    EXPECT_EQ(verdict.window, c.window) << c.name;
    EXPECT_GE(ContrastRatio(verdict.button_face, verdict.window), kVerdictBackgroundContrast)
        << c.name;
    EXPECT_GE(ContrastRatio(verdict.text, verdict.button_face), kTextContrast) << c.name;
    EXPECT_GE(ContrastRatio(verdict.text, verdict.window), kTextContrast) << c.name;
    const SelectionColours selection = ChooseSelectionColours(c.highlight, c.highlighted_text);
    EXPECT_GE(ContrastRatio(selection.background, selection.text), kSelectionContrast) << c.name;
  }
}

TEST(ColoursTest, SignalsAndTheProgressTextStandOut) {
  struct Case {
    const char* name;
    Rgb highlight, text, window, button;
  } cases[] = {
      {"Fusion light", {0x30, 0x8c, 0xc6}, {0, 0, 0}, {0xef, 0xef, 0xef}, {0xef, 0xef, 0xef}},
      {"dark", {0x2a, 0x82, 0xda}, {255, 255, 255}, {0x35, 0x35, 0x35}, {0x35, 0x35, 0x35}},
      {"highlight like the window",
       {0xee, 0xee, 0xee},
       {0, 0, 0},
       {0xef, 0xef, 0xef},
       {255, 255, 255}},
      {"text like the window",
       {0x80, 0x80, 0x80},
       {0x70, 0x70, 0x70},
       {0x60, 0x60, 0x60},
       {0x60, 0x60, 0x60}},
  };
  for (const Case& c : cases) {
    const Rgb ring = ChooseSignalColour(c.highlight, c.text, c.window, c.button);
    EXPECT_GE(ContrastRatio(ring, c.window), kSignalContrast) << c.name;
    EXPECT_GE(ContrastRatio(ring, c.button), kSignalContrast) << c.name;
  }
  // A highlight that already stands out is kept.
  EXPECT_EQ(ChooseSignalColour({0, 0, 0xff}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}),
            (Rgb{0, 0, 0xff}));
  const Rgb lime{0, 0xff, 0}, grey{0x80, 0x80, 0x80};
  EXPECT_LT(ContrastRatio(lime, grey), kTextContrast);
  EXPECT_GE(ContrastRatio(lime, ChooseBackgroundFor(lime, grey, kSelectionContrast)),
            kSelectionContrast);
}

TEST(WindowPlacementTest, CentredAndNeverLargerThanTheArea) {
  struct Case {
    const char* name;
    ScreenArea area;
    FrameMargins frame;
    WindowPlacement placed;
  } cases[] = {
      {"room to spare", {0, 0, 1600, 1000}, {4, 24, 4, 4}, {404, 216, 783, 540}},
      {"panel above", {0, 30, 1600, 970}, {4, 24, 4, 4}, {404, 231, 783, 540}},
      {"1280x800 at scale 2", {0, 0, 640, 400}, {4, 24, 4, 4}, {0, 0, 632, 372}},
      {"narrow only", {0, 0, 700, 1000}, {0, 0, 0, 0}, {0, 230, 700, 540}},
      {"second screen", {1600, 0, 1280, 800}, {0, 0, 0, 0}, {1848, 130, 783, 540}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceWindow(c.area, 783, 540, c.frame), c.placed) << c.name;
  }
  // A minimum larger than the area wins; the corner stays inside.
  EXPECT_EQ(PlaceWindow({0, 0, 640, 400}, 783, 540, {0, 0, 0, 0}, 700, 300),
            (WindowPlacement{0, 0, 700, 400}));
}

}  // namespace
}  // namespace peruton
