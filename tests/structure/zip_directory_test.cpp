// The ZIP directory reader against Python's zipfile and zipinfo over archives real tools made,
// and over archives built here with every field a forger could lie in.
#include "structure/zip_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "container_builders.h"

namespace peruton {
namespace {

using test::BuildZip;
using test::Deflated;
using test::Le16;
using test::Le32;
using test::Le64;
using test::Patch;
using test::SparseFile;
using test::Stored;
using test::Zip;
using test::ZipBuild;
using test::ZipItem;
using test::ZipOptions;

Result<ZipDirectory, Damage> Read(const std::string& bytes) {
  SparseFile file(bytes);
  return ReadZipDirectory(file);
}

std::string Reason(const Result<ZipDirectory, Damage>& read) {
  return read ? "(read)" : read.Error().reason;
}

std::vector<std::string> Names(const ZipDirectory& directory) {
  std::vector<std::string> names;
  for (const ZipEntry& entry : directory.entries) names.push_back(entry.name);
  return names;
}

// --- Against maintained readers ---

// The archives in fixtures/zip were made by Info-ZIP zip 3.0 (plain; stored with -0; a comment
// with -z; ZIP64 records with -fz; a shell stub put before the archive, as is and mended with
// -A; data after the end), Python's zipfile (an empty archive; ZIP64 sizes forced, a UTF-8
// name), the JDK's jar, pandoc 2.17 (docx, odt, epub, pptx) and LibreOffice 7.4 headless (ott,
// ods, ots, dotx, docm, xltx).
std::vector<std::filesystem::path> ZipFixtures() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::FixtureFolder("zip"))) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ZipDirectoryTest, FixturesAreRead) {
  const std::vector<std::filesystem::path> files = ZipFixtures();
  ASSERT_GE(files.size(), 20u);
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = test::ReadWholeFile(path);
    Result<ZipDirectory, Damage> read = Read(bytes);
    ASSERT_TRUE(read) << read.Error().reason;
    EXPECT_FALSE(read->entries_cut);
    EXPECT_LE(read->archive_start, read->end);
    EXPECT_LE(read->end, bytes.size());
  }
}

TEST(ZipDirectoryTest, WhereTheArchiveStartsAndEnds) {
  auto read = [](const char* name) {
    const std::string bytes = test::ReadWholeFile(test::FixtureFolder("zip") / name);
    Result<ZipDirectory, Damage> directory = Read(bytes);
    EXPECT_TRUE(directory) << name;
    return std::pair(bytes.size(), directory ? *directory : ZipDirectory{});
  };
  // A 27-byte stub before the archive: zip -A mends the offsets, a plain cat leaves them.
  const auto [prepended_size, prepended] = read("infozip_prepended.zip");
  EXPECT_EQ(prepended.shift, 27u);
  EXPECT_EQ(prepended.archive_start, 27u);
  EXPECT_EQ(prepended.end, prepended_size);
  const auto [adjusted_size, adjusted] = read("infozip_adjusted.zip");
  EXPECT_EQ(adjusted.shift, 0u);
  EXPECT_EQ(adjusted.archive_start, 27u);
  EXPECT_EQ(adjusted.end, adjusted_size);
  // 31 bytes of text after the end record.
  const auto [trailing_size, trailing] = read("infozip_trailing.zip");
  EXPECT_EQ(trailing.end, trailing_size - 31);
  EXPECT_EQ(trailing.archive_start, 0u);
  const auto [comment_size, comment] = read("infozip_comment.zip");
  EXPECT_EQ(comment.end, comment_size);
  const auto [empty_size, empty] = read("python_empty.zip");
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_EQ(empty.archive_start, 0u);
  EXPECT_EQ(empty.end, 22u);
}

#ifndef _WIN32
// What Python's zipfile reads of the archive at `path`, an entry a line: the name's bytes, method,
// sizes and local header offset (with the archive's shift, as zipfile gives it), and the data.
constexpr const char* kZipfileScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
        print(raw.hex(), i.compress_type, i.compress_size, i.file_size, i.header_offset,
              z.read(i).hex(), sep='|')
)";

bool HavePython() {
  return std::filesystem::exists("/usr/bin/python3");
}

TEST(ZipDirectoryTest, AgreesWithPythonZipfile) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  test::ScratchFolder scratch;
  const std::filesystem::path script = scratch.Write("read.py", kZipfileScript);
  int compared = 0;
  for (const std::filesystem::path& path : ZipFixtures()) {
    SCOPED_TRACE(path.filename().string());
    std::optional<std::string> python =
        test::Output("/usr/bin/python3 " + test::ShellQuoted(script.string()) + " " +
                     test::ShellQuoted(path.string()));
    ASSERT_TRUE(python);
    const std::string bytes = test::ReadWholeFile(path);
    SparseFile file(bytes);
    Result<ZipDirectory, Damage> read = ReadZipDirectory(file);
    ASSERT_TRUE(read) << read.Error().reason;
    std::vector<std::string> ours;
    for (const ZipEntry& entry : read->entries) {
      Result<std::string, Damage> data = ReadZipEntry(file, *read, entry, 1 << 20);
      ASSERT_TRUE(data) << data.Error().reason;
      std::ostringstream line;
      line << test::Hex(entry.name) << '|' << entry.method << '|' << entry.compressed_size << '|'
           << entry.uncompressed_size << '|' << entry.local_offset + read->shift << '|'
           << test::Hex(*data);
      ours.push_back(line.str());
    }
    EXPECT_EQ(ours, test::Lines(*python));
    ++compared;
  }
  EXPECT_GE(compared, 20);
}

TEST(ZipDirectoryTest, AgreesWithZipinfo) {
  if (!std::filesystem::exists("/usr/bin/zipinfo")) GTEST_SKIP() << "no zipinfo";
  for (const std::filesystem::path& path : ZipFixtures()) {
    SCOPED_TRACE(path.filename().string());
    Result<ZipDirectory, Damage> read = Read(test::ReadWholeFile(path));
    ASSERT_TRUE(read);
    // zipinfo says of an empty archive that it is empty, on standard error, and fails.
    if (read->entries.empty()) continue;
    // Its status is 1 for a warning, which bytes before the archive give.
    std::optional<std::string> names =
        test::Output("LC_ALL=C.UTF-8 zipinfo -1 " + test::ShellQuoted(path.string()) +
                     " 2>/dev/null; [ $? -le 1 ]");
    ASSERT_TRUE(names);
    EXPECT_EQ(Names(*read), test::Lines(*names));
  }
}

// Python writes ZIP64 records for more than 65,535 entries: the reader keeps the first
// kMaxZipEntries and says that there were more.
TEST(ZipDirectoryTest, ManyEntriesFromPythonAreCut) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  test::ScratchFolder scratch;
  const std::filesystem::path archive = scratch.Path() / "many.zip";
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for i in range(70000): z.writestr('f%05d' % i, '')\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    print('\\n'.join(z.namelist()[:65536]))\n";
  std::optional<std::string> names = test::Output(
      "/usr/bin/python3 " + test::ShellQuoted(scratch.Write("many.py", script).string()) + " " +
      test::ShellQuoted(archive.string()));
  ASSERT_TRUE(names);
  Result<ZipDirectory, Damage> read = Read(test::ReadWholeFile(archive));
  ASSERT_TRUE(read) << read.Error().reason;
  EXPECT_TRUE(read->entries_cut);
  EXPECT_EQ(read->entries.size(), kMaxZipEntries);
  EXPECT_EQ(Names(*read), test::Lines(*names));
}
#endif

// --- Archives built here ---

TEST(ZipDirectoryTest, BuiltArchivesRead) {
  const std::vector<ZipItem> items = {Stored("a.txt", "alpha"), Deflated("b/c.txt", "gamma")};
  struct Case {
    const char* what;
    ZipOptions options;  // before, comment, after, ZIP64
    std::uint64_t shift;
  };
  const std::string pk_end = std::string("PK\5\6") + std::string(18, '\xFF');
  const Case cases[] = {
      {"plain", {}, 0},
      {"data before, offsets not mended", {"MZ stub", "", "", false}, 7},
      {"a comment that holds an end record's signature", {"", "see " + pk_end, "", false}, 0},
      {"data after the end", {"", "", "trailing " + pk_end, false}, 0},
      {"ZIP64 records", test::Zip64Options(), 0},
      {"ZIP64 records after data before", test::Zip64Options(std::string(100, 'x')), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZipBuild build = BuildZip(items, c.options);
    SparseFile file(build.bytes);
    Result<ZipDirectory, Damage> read = ReadZipDirectory(file);
    ASSERT_TRUE(read) << read.Error().reason;
    EXPECT_EQ(Names(*read), (std::vector<std::string>{"a.txt", "b/c.txt"}));
    EXPECT_EQ(read->shift, c.shift);
    EXPECT_EQ(read->archive_start, c.options.before.size());
    EXPECT_EQ(read->end, build.bytes.size() - c.options.after.size());
    EXPECT_EQ(read->entries[1].method, 8);
    EXPECT_EQ(read->entries[1].uncompressed_size, 5u);
    Result<std::string, Damage> gamma = ReadZipEntry(file, *read, read->entries[1], 100);
    ASSERT_TRUE(gamma) << gamma.Error().reason;
    EXPECT_EQ(*gamma, "gamma");
  }
}

// An archive of ZIP64 records placed 5 GiB into a file, its offsets not mended: every offset and
// the shift pass 32 bits.
TEST(ZipDirectoryTest, Zip64PastFourGiB) {
  const std::uint64_t at = 5ull << 30;
  const std::string archive = Zip({Stored("far.txt", "far away")}, test::Zip64Options());
  SparseFile file(at + archive.size(), {{at, archive}});
  Result<ZipDirectory, Damage> read = ReadZipDirectory(file);
  ASSERT_TRUE(read) << read.Error().reason;
  EXPECT_EQ(read->shift, at);
  EXPECT_EQ(read->archive_start, at);
  ASSERT_EQ(read->entries.size(), 1u);
  Result<std::string, Damage> data = ReadZipEntry(file, *read, read->entries[0], 100);
  ASSERT_TRUE(data) << data.Error().reason;
  EXPECT_EQ(*data, "far away");
}

// Forged and damaged archives: each gives the damage that names what is wrong.
TEST(ZipDirectoryTest, ForgedArchivesGiveTheirDamage) {
  const std::vector<ZipItem> items = {Stored("one.txt", "first"), Stored("two.txt", "second")};
  const ZipBuild base = BuildZip(items);
  const ZipBuild zip64 = BuildZip(items, test::Zip64Options());
  const std::size_t end = base.end_at;
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* reason;
  };
  auto patched = [](const ZipBuild& build, std::size_t at, std::string with) {
    return [&build, at, with] {
      std::string bytes = build.bytes;
      Patch(bytes, at, with);
      return bytes;
    };
  };
  const Case cases[] = {
      {"nothing of an archive", [] { return std::string(1000, 'z'); }, "no end record"},
      {"shorter than an end record", [] { return std::string("PK\5\6"); }, "no end record"},
      {"the end cut off", [&] { return base.bytes.substr(0, end + 10); }, "no end record"},
      {"a comment past the end of the file", patched(base, end + 20, Le16(50)),
       "comment runs past the end of the file"},
      {"a second disk", patched(base, end + 4, Le16(1)), "spans several disks"},
      {"entry counts that disagree", patched(base, end + 8, Le16(1)), "two entry counts disagree"},
      {"more entries than the directory can hold", patched(base, end + 8, Le16(9) + Le16(9)),
       "counts more entries than the central directory can hold"},
      {"fewer entries than the directory holds", patched(base, end + 8, Le16(1) + Le16(1)),
       "counts 1 entries, the central directory holds 2"},
      {"a directory larger than what precedes it", patched(base, end + 12, Le32(0x7FFFFFFF)),
       "larger than what comes before its end"},
      {"a directory offset past the directory",
       patched(base, end + 16, Le32(static_cast<std::uint32_t>(base.directory_at + 1))),
       "offset lies past where the directory is"},
      {"a directory whose start is cut out",
       [&] {
         std::string bytes = base.bytes;
         bytes.erase(base.directory_at, 4);
         return bytes;
       },
       "offset lies past where the directory is"},
      {"a directory that starts with no entry", patched(base, base.entry_at[0], "PK\1\1"),
       "no central directory where the end record puts it"},
      {"a last entry running past the directory", patched(base, base.entry_at[1] + 28, Le16(60)),
       "central directory cut short"},
      {"a second entry without its signature", patched(base, base.entry_at[1], "PK\1\1"),
       "central directory entry 2 has no signature"},
      {"a local header offset past the directory",
       patched(base, base.entry_at[1] + 42, Le32(0x00FFFFFF)),
       "\"two.txt\"'s local header lies past the central directory"},
      {"a compressed size of 4 GiB",
       patched(base, base.entry_at[0] + 20, Le32(0xFFFFFFF0) + Le32(0xFFFFFFF0)),
       "\"one.txt\"'s compressed size runs past the central directory"},
      {"two entries claiming the same bytes", patched(base, base.entry_at[1] + 42, Le32(0)),
       "entries \"one.txt\" and \"two.txt\" overlap"},
      {"an entry claiming the next one's header",
       patched(base, base.entry_at[0] + 20, Le32(40) + Le32(40)), "overlap"},
      {"ZIP64 marks without the extra field",
       patched(base, base.entry_at[0] + 24, Le32(0xFFFFFFFF)),
       "\"one.txt\" lacks the ZIP64 sizes its directory marks"},
      {"a ZIP64 locator pointing at nothing", patched(zip64, zip64.zip64_end_at, "PK\6\5"),
       "no ZIP64 end record where its locator points"},
      {"ZIP64 entry counts that disagree", patched(zip64, zip64.zip64_end_at + 24, Le64(1)),
       "ZIP64 end record's two entry counts disagree"},
      {"a ZIP64 archive on a second disk", patched(zip64, zip64.end_at - 20 + 16, Le32(2)),
       "spans several disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reason = Reason(Read(c.bytes()));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// The last end record whose fields hold is taken: one in data after the archive whose fields
// point nowhere is passed over.
TEST(ZipDirectoryTest, AnEndRecordInTrailingDataIsPassedOver) {
  const std::string fake =
      "PK\5\6" + Le16(0) + Le16(0) + Le16(3) + Le16(3) + Le32(500) + Le32(0) + Le16(0);
  const std::string bytes = Zip({Stored("real.txt", "x")}, {"", "", fake, false});
  Result<ZipDirectory, Damage> read = Read(bytes);
  ASSERT_TRUE(read) << read.Error().reason;
  EXPECT_EQ(Names(*read), std::vector<std::string>{"real.txt"});
  EXPECT_EQ(read->end, bytes.size() - fake.size());
}

// A directory of a million entries, made up as it is read: the reader keeps kMaxZipEntries of
// them and reads no more than kMaxZipDirectoryBytes of it.
class MillionEntries final : public SparseFile {
 public:
  static constexpr std::uint64_t kEntries = 1000000;
  static constexpr std::uint64_t kEntrySize = 46 + 8;
  static constexpr std::uint64_t kDirectoryAt = kEntries * 30;
  static constexpr std::uint64_t kEndAt = kDirectoryAt + kEntries * kEntrySize;

  MillionEntries() : SparseFile(kEndAt + 22) {}

 protected:
  void Fill(std::uint64_t offset, char* out, std::size_t n) const override {
    const std::string end = "PK\5\6" + Le16(0) + Le16(0) + Le16(kEntries % 65536) +
                            Le16(kEntries % 65536) +
                            Le32(static_cast<std::uint32_t>(kEndAt - kDirectoryAt)) +
                            Le32(static_cast<std::uint32_t>(kDirectoryAt)) + Le16(0);
    std::uint64_t built = kEntries;
    std::string entry;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t at = offset + i;
      if (at >= kEndAt) {
        out[i] = end[at - kEndAt];
      } else if (at < kDirectoryAt) {
        out[i] = '\0';
      } else {
        const std::uint64_t index = (at - kDirectoryAt) / kEntrySize;
        if (index != built) {
          entry = Entry(index);
          built = index;
        }
        out[i] = entry[(at - kDirectoryAt) % kEntrySize];
      }
    }
  }

 private:
  // Entry `index`: no data, its local header 30 bytes after the one before.
  static std::string Entry(std::uint64_t index) {
    char name[9];
    std::snprintf(name, sizeof name, "f%07u", static_cast<unsigned>(index));
    return "PK\1\2" + std::string(16, '\0') + Le32(0) + Le32(0) + Le16(8) + Le16(0) + Le16(0) +
           Le16(0) + Le16(0) + Le32(0) + Le32(static_cast<std::uint32_t>(index * 30)) + name;
  }
};

TEST(ZipDirectoryTest, AMillionEntriesCostAsMuchAsTheLimit) {
  MillionEntries file;
  Result<ZipDirectory, Damage> read = ReadZipDirectory(file);
  ASSERT_TRUE(read) << read.Error().reason;
  EXPECT_TRUE(read->entries_cut);
  ASSERT_EQ(read->entries.size(), kMaxZipEntries);
  EXPECT_EQ(read->entries.back().name, "f0065535");
  EXPECT_LE(file.BytesRead(), kMaxZipEntries * MillionEntries::kEntrySize + 2 * 65557 + 65536);
}

// --- One entry's bytes ---

TEST(ZipEntryTest, ReadsWithinTheLimitOrGivesTheDamage) {
  const std::string big(100000, 'b');
  const std::vector<ZipItem> items = {
      Stored("stored.txt", "plain bytes"),
      Deflated("deflated.txt", "inflated bytes"),
      Deflated("big.txt", big),
      ZipItem{"liar.txt", test::StoredDeflate(big), 8, 10, 0},
      ZipItem{"short.txt", test::StoredDeflate(big).substr(0, 5000), 8, big.size(), 0},
      ZipItem{"bad.txt", "\x07garbage", 8, 7, 0},
      ZipItem{"secret.txt", "xxxxxxxxxxxxxxxxxxxx", 0, 20, 1},
      ZipItem{"bzip2.txt", "BZh9", 12, 4, 0},
      ZipItem{"claims4g.txt", "", 8, 0xFFFFFFFE, 0},
      ZipItem{"sizes.txt", test::StoredDeflate("abcde"), 8, 6, 0},
      Stored("moved.txt", "header moved"),
      Stored("long_extra.txt", "extra"),
  };
  ZipBuild build = BuildZip(items);
  // A local header that is not where the directory says, and one whose extra field runs on past
  // the end of the file.
  Patch(build.bytes, build.local_at[10], "PK\3\5");
  Patch(build.bytes, build.local_at[11] + 28, Le16(0xFFFF));
  SparseFile file(build.bytes);
  Result<ZipDirectory, Damage> read = ReadZipDirectory(file);
  ASSERT_TRUE(read) << read.Error().reason;
  struct Case {
    std::size_t limit;
    const char* result;  // the bytes, or a part of the damage's reason
  };
  const std::map<std::string, Case> cases = {
      {"stored.txt", {100, "plain bytes"}},
      {"deflated.txt", {100, "inflated bytes"}},
      {"big.txt", {100000, nullptr}},
      {"liar.txt", {1000, "\"liar.txt\" inflates to more than 1000 bytes"}},
      {"short.txt", {200000, "the deflated data of \"short.txt\" ends early"}},
      {"bad.txt", {100, "the deflated data of \"bad.txt\" is damaged"}},
      {"secret.txt", {100, "\"secret.txt\" is encrypted"}},
      {"bzip2.txt", {100, "compressed by method 12"}},
      {"claims4g.txt", {1 << 20, "\"claims4g.txt\" is larger than 1048576 bytes"}},
      {"sizes.txt", {100, "\"sizes.txt\" inflates to 5 bytes, its directory says 6"}},
      {"moved.txt", {100, "no local header where the directory puts \"moved.txt\""}},
      {"long_extra.txt", {100, "the data of \"long_extra.txt\" runs past the end of the file"}},
  };
  for (const ZipEntry& entry : read->entries) {
    SCOPED_TRACE(entry.name);
    const Case& c = cases.at(entry.name);
    Result<std::string, Damage> data = ReadZipEntry(file, *read, entry, c.limit);
    if (c.result == nullptr) {
      ASSERT_TRUE(data) << data.Error().reason;
      EXPECT_EQ(*data, big);
    } else if (data) {
      EXPECT_EQ(*data, c.result);
    } else {
      EXPECT_NE(data.Error().reason.find(c.result), std::string::npos) << data.Error().reason;
    }
  }
  // An entry whose directory gives a size over the limit is refused before its data is read.
  const std::uint64_t reads = file.Reads();
  EXPECT_FALSE(ReadZipEntry(file, *read, read->entries[2], 99999));
  EXPECT_FALSE(ReadZipEntry(file, *read, read->entries[0], 10));
  EXPECT_EQ(file.Reads() - reads, 2u);  // the two local headers
}

}  // namespace
}  // namespace peruton
