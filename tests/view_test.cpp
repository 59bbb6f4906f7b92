// The single-file view's fields, its summary text and the digest line.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "content_bytes.h"
#include "inspect/header.h"
#include "platform/error_text.h"
#include "testutil.h"
#include "view/heads_ahead.h"
#include "view/name_content.h"
#include "view/signal.h"
#include "view/single_file_view.h"

namespace peruton {
namespace {

class SingleFileViewTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::FaultyFileSystem fs;
  AviInspector riff{test::kNoDrivers, fs};
  HeaderInspector inspector{riff, fs};
  SingleFileView view{inspector};
  const SingleFileFields& f = view.Fields();

  std::string Exe(const std::string& name) { return dir.Write(name, "MZ" + std::string(62, '\0')); }
};

TEST_F(SingleFileViewTest, StartsWithTheWindowTexts) {
  EXPECT_EQ(f.title, "ぺるとん");
  EXPECT_EQ(f.size_panel, "Size：");
  EXPECT_EQ(f.ext_panel, "拡張子 ");
  EXPECT_EQ(f.kind_panel, "");
  EXPECT_EQ(f.agreement, Verdict::kAgrees);
}

TEST_F(SingleFileViewTest, VerdictByExtension) {
  struct Case {
    const char* name;
    Verdict colour;
    const char* ext_panel;
  } cases[] = {
      {"a.Zip", Verdict::kAgrees, "拡張子：.Zip"},    {"b.ZIP", Verdict::kAgrees, "拡張子：.ZIP"},
      {"c.dat", Verdict::kDisagrees, "拡張子：.dat"}, {"noext", Verdict::kDisagrees, "拡張子："},
      {"dot.", Verdict::kDisagrees, "拡張子：."},     {"zip", Verdict::kDisagrees, "拡張子："},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, "PK\x03\x04");
    EXPECT_FALSE(view.InspectFile(path));
    EXPECT_EQ(f.title, path) << c.name;
    EXPECT_EQ(f.verdict, "ZIP書庫ファイル") << c.name;
    EXPECT_EQ(f.agreement, c.colour) << c.name;
    EXPECT_EQ(f.ext_panel, c.ext_panel) << c.name;
    EXPECT_EQ(f.size_panel, "Size：4") << c.name;
    EXPECT_EQ(f.dump, "50 4B 03 04 ") << c.name;
  }
}

TEST_F(SingleFileViewTest, MismatchKeepsTheKindPanelAndAMatchEmptiesIt) {
  EXPECT_FALSE(view.InspectFile(dir.Write("unknown.bin", "????")));
  EXPECT_EQ(f.kind_panel, "判別できませんでした");
  EXPECT_FALSE(view.InspectFile(Exe("x.dat")));
  EXPECT_EQ(f.verdict, "DOSアプリケーションファイル");
  EXPECT_EQ(f.agreement, Verdict::kDisagrees);
  EXPECT_EQ(f.kind_panel, "判別できませんでした");
  EXPECT_FALSE(view.InspectFile(Exe("x.exe")));
  EXPECT_EQ(f.kind_panel, "");
  EXPECT_EQ(f.agreement, Verdict::kAgrees);
}

TEST_F(SingleFileViewTest, UnrecognisedFileLeavesTheVerdict) {
  EXPECT_FALSE(view.InspectFile(Exe("x.dat")));
  ASSERT_EQ(f.agreement, Verdict::kDisagrees);
  std::string path = dir.Write("plain.zip", std::string(5000, 'a'));
  EXPECT_FALSE(view.InspectFile(path));
  EXPECT_EQ(f.title, path);
  EXPECT_EQ(f.verdict, "");
  EXPECT_EQ(f.agreement, Verdict::kDisagrees);
  EXPECT_EQ(f.size_panel, "Size：");
  EXPECT_EQ(f.kind_panel, "判別できませんでした");
  EXPECT_EQ(f.ext_panel, "拡張子：.zip");
  EXPECT_EQ(f.dump.size(), 64u * 69u);
}

TEST_F(SingleFileViewTest, SizeTextHasSeparators) {
  std::string bytes = "PK";
  bytes.resize(1234567, 'x');
  EXPECT_FALSE(view.InspectFile(dir.Write("big.zip", bytes)));
  EXPECT_EQ(f.size_panel, "Size：1,234,567");
}

// No field may describe the file shown before under the name of one that cannot be shown: a
// path where nothing is, or a file that cannot be opened or read, empties them all and says why;
// the error is returned.
TEST_F(SingleFileViewTest, AFileThatCannotBeShownEmptiesEveryFieldAndSaysWhy) {
  const std::string unopenable = dir.Write("unopenable.zip", "PK");
  const std::string unreadable = dir.Write("unreadable.exe", "MZ" + std::string(100, '\0'));
  fs.fail_open[unopenable] = 0;
  fs.fail_read_at[unreadable] = 10;
  struct Case {
    std::string path;
    bool fails;
    std::string problem;
  } cases[] = {
      {dir.Path("gone.exe"), false, "ファイルがありません"},
      {dir.Path(""), false, "ファイルがありません"},
      {unopenable, true, "エラー: ﾌｧｲﾙ " + unopenable + " は開けません"},
      {unreadable, true,
       "エラー: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + ErrorReason(test::kInjectedReadError)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(view.InspectFile(dir.Write("a.zip", "PK")));
    ASSERT_EQ(f.verdict, "ZIP書庫ファイル");
    const std::optional<FileError> error = view.InspectFile(c.path);
    EXPECT_EQ(error.has_value(), c.fails) << c.path;
    if (error) {
      EXPECT_EQ("エラー: " + WithReason(error->what(), error->ErrorNumber()), c.problem) << c.path;
    }
    EXPECT_EQ(f.title, "ぺるとん") << c.path;
    EXPECT_EQ(f.dump, "") << c.path;
    EXPECT_EQ(f.hash, "") << c.path;
    EXPECT_EQ(f.verdict, "") << c.path;
    EXPECT_EQ(f.size_panel, "Size：") << c.path;
    EXPECT_EQ(f.ext_panel, "拡張子：") << c.path;
    EXPECT_EQ(f.kind_panel, "") << c.path;
    EXPECT_EQ(f.content_note, "") << c.path;
    EXPECT_EQ(f.problem, c.problem) << c.path;
  }
  // The next file shown clears the reason.
  EXPECT_FALSE(view.InspectFile(dir.Write("b.zip", "PK")));
  EXPECT_EQ(f.problem, "");
}

TEST_F(SingleFileViewTest, EventsRunAfterTheFieldsWereEmptied) {
  EXPECT_FALSE(view.InspectFile(dir.Write("a.zip", "PK")));
  std::string dump_seen = "not called";
  view.process_events = [&] { dump_seen = f.dump; };
  EXPECT_FALSE(view.InspectFile(dir.Write("b.zip", "PK")));
  EXPECT_EQ(dump_seen, "");
}

TEST_F(SingleFileViewTest, SummaryText) {
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file is written
    const char* tail;
  } cases[] = {
      {"x.zip", "PK", "ZIP書庫ファイル\r\n"},
      {"x.exe", "PK", "ZIP書庫ファイル\r\n"},
      {"x.txt", "plain", "\r\n判別できませんでした"},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, c.bytes);
    SingleFileView fresh(inspector);
    EXPECT_FALSE(fresh.InspectFile(path));
    EXPECT_EQ(SummaryText(path, fresh.Fields(), fresh.Inspection().exists),
              "ファイルチェック完了\r\n" + path + "\r\n\r\n" + c.tail)
        << c.name;
  }
  // Where no file is, the summary says so rather than that a check was done.
  SingleFileView fresh(inspector);
  std::string missing = dir.Path("missing");
  EXPECT_FALSE(fresh.InspectFile(missing));
  EXPECT_EQ(SummaryText(missing, fresh.Fields(), fresh.Inspection().exists),
            "ファイルがありません\r\n" + missing);
}

TEST(DigestLineTest, ShowsTheSwitchedOnTextsInLowerCase) {
  test::TempDir dir;
  const std::string digits = dir.Write("digits", "123456789");
  FileDigester dig;
  EXPECT_EQ(DigestLine(dig.Switches(), {}), "");
  dig.SetUseMd5(true);
  dig.SetUseCrc16(true);
  dig.SetUseCrc32(true);
  EXPECT_EQ(dig.HashFile(digits).line,
            "  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC16 = 6f91  CRC32 = cbf43926");
  const DigestTexts upper{"25F9E794323B453885F5181F1B624D0B", "6F91", "CBF43926", "", "", ""};
  EXPECT_EQ(DigestLine(DigestSwitches{false, true, true}, upper),
            "  CRC16 = 6f91  CRC32 = cbf43926");
  dig.SetUseMd5(false);
  dig.SetUseCrc16(false);
  EXPECT_EQ(dig.HashFile(dir.Write("a", "a")).line, "  CRC32 = e8b7be43");
}

// Every observer of a change hears it, in the order they connected; one connected while the
// change is told hears the next one.
TEST(Signal, EveryObserverInOrder) {
  Signal<int> changed;
  std::vector<std::string> heard;
  changed.Connect([&](int v) { heard.push_back("a" + std::to_string(v)); });
  changed.Connect([&](int v) {
    heard.push_back("b" + std::to_string(v));
    if (v == 1) changed.Connect([&](int w) { heard.push_back("c" + std::to_string(w)); });
  });
  changed.Emit(1);
  changed.Emit(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2", "b2", "c2"}));
}

// A file whose positioned reads give nothing, counting them: what is judged must come from the
// bytes held with it.
class UnreadableFile final : public InputFile {
 public:
  explicit UnreadableFile(std::uint64_t size) : size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return 0; }
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t ReadAt(std::uint64_t, void*, std::size_t) override {
    ++reads_at;
    return 0;
  }
  int reads_at = 0;

 private:
  std::uint64_t size_;
};

// The bytes the header reader kept are judged as they are: a small file read whole, or the first
// 4 KiB of a longer one; the module's signature past the first kilobyte is found without reading
// the file again. With only the first kilobyte held, the rest is read from the file, and a read
// that gives nothing leaves the first answer.
TEST(JudgeOpenedFile, TheKeptBytesAreJudgedWithoutAnotherRead) {
  const std::string mod = ContentBytes::Mod();
  ASSERT_LE(mod.size(), kContentReadLimit);
  const std::string first_4k = mod + std::string(kContentReadLimit - mod.size(), '\0');
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string held;
    const char* mime;  // "" when unknown
    int reads_at;
  } cases[] = {
      {"small file held whole", mod.size(), mod, "audio/x-mod", 0},
      {"longer file, first 4 KiB held", 100000, first_4k, "audio/x-mod", 0},
      {"first kilobyte held", mod.size(), mod.substr(0, 1024), "", 1},
  };
  for (const Case& c : cases) {
    OpenedFile opened{std::make_unique<UnreadableFile>(c.size), c.held};
    const NameContent judged = JudgeOpenedFile("song.mod", opened);
    EXPECT_EQ(judged.content.mime, c.mime) << c.name;
    EXPECT_EQ(judged.judgement, *c.mime ? NameJudgement::kAgrees : NameJudgement::kUnknown)
        << c.name;
    EXPECT_EQ(static_cast<const UnreadableFile&>(*opened.file).reads_at, c.reads_at) << c.name;
  }
}

// The heads a batch read go to the items they were read for, in turn, batch after batch; an item
// that names no file to read gets none, and without a batch no item gets one.
TEST(HeadsAhead, EachItemGetsTheHeadOfItsOwnPath) {
  test::TempDir dir;
  const std::vector<WalkItem> items = {
      {dir.Write("a", "aa"), false, 0, 0},
      {dir.Path("folder"), true, EACCES, 0},
      {"-", false, 0, 0},
      {dir.Write("b", "bbb"), false, 0, 0},
      {dir.Path("missing"), false, 0, 0},
      {"", false, 0, 7},
      {dir.Write("c", "c"), false, 0, 0},
  };
  // The bytes each item's file reads, "-" for none handed out, "?" for an item with no head.
  const std::vector<std::string> expected = {"aa", "?", "?", "bbb", "-", "?", "c"};
  const std::unique_ptr<HeadBatch> batch = HostHeadBatch(2);
  for (HeadBatch* used : {batch.get(), static_cast<HeadBatch*>(nullptr)}) {
    SCOPED_TRACE(used ? "batch" : "none");
    HeadsAhead heads(used, 16);
    for (std::size_t k = 0; k < items.size(); ++k) {
      SCOPED_TRACE(k);
      FileHead* head =
          heads.Next([&](std::size_t j) { return k + j < items.size() ? &items[k + j] : nullptr; });
      if (!used || expected[k] == "?") {
        EXPECT_EQ(head, nullptr);
        continue;
      }
      ASSERT_NE(head, nullptr);
      EXPECT_TRUE(head->lookup == HostFileSystem().Lookup(items[k].path));
      if (expected[k] == "-") {
        EXPECT_FALSE(head->opened);
        continue;
      }
      ASSERT_TRUE(head->opened && *head->opened);
      std::unique_ptr<InputFile> file = std::move(*head->opened).Value();
      std::string bytes(8, '\0');
      bytes.resize(file->Read(bytes.data(), bytes.size()));
      EXPECT_EQ(bytes, expected[k]);
    }
  }
}

}  // namespace
}  // namespace peruton
