// The OLE2 directory reader against python3-olefile over compound files real tools made and
// files built here, and over forged files whose chains and trees loop or leave the file.
#include "structure/ole_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "container_builders.h"

namespace peruton {
namespace {

using test::BuildOle;
using test::Le16;
using test::Le32;
using test::Le64;
using test::OleBuild;
using test::OleNode;
using test::OleOptions;
using test::Patch;
using test::RootWith;
using test::SparseFile;

// Tests ReadOleDirectory over fixture files on disk, over compound files BuildOle makes in memory,
// and over copies of those with a few bytes overwritten. Bytes go through Read, which wraps them
// in a SparseFile; the test of the entry limit makes its own SparseFile because it also asks how
// many bytes were read. BuiltCases feeds two tests. Outside Windows, Listing puts a directory into
// the same lines that a Python script prints from olefile, and the two must be equal; the other
// test needs no Python and compares entry counts. Forged files must fail with a reason that
// contains the expected words.
Result<OleDirectory, Damage> Read(const std::string& bytes) {
  SparseFile file(bytes);
  return ReadOleDirectory(file);
}

// The fixtures in fixtures/ole: an MSI package made by wixl (msitools 0.101), a Word and an
// Excel 97-2003 file saved by LibreOffice 7.4 headless, and compound files written by libgsf's
// `gsf createole` from folders named as Word, Excel, Excel 95, PowerPoint, Visio, Publisher and
// Outlook files name their streams, and one of 40 streams whose directory takes several sectors.
std::vector<std::filesystem::path> OleFixtures() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(test::FixtureFolder("ole"))) {
    files.push_back(entry.path());
  }
  // directory_iterator promises no order, so sorting keeps the order of the files, and of any
  // failures, the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

#ifndef _WIN32
// One line for each entry but the root, sorted: its name's bytes, type, size (streams only) and
// whether it is a child of the root; then the root's CLSID.
std::vector<std::string> Listing(const OleDirectory& directory) {
  std::vector<std::string> lines;
  for (const OleEntry& entry : directory.entries) {
    // olefile's listdir does not name the root, so it gets no line here either; its CLSID stands
    // for it at the end.
    if (entry.type == OleEntry::Type::kRoot) continue;
    std::ostringstream line;
    // The name goes out in hex so that control characters and non-ASCII names cannot break a line
    // or depend on a locale. The stream Inner of the nested case, 7 bytes long and inside Folder,
    // gives "496e6e6572 2 7 0".
    line << test::Hex(entry.name) << ' ' << static_cast<int>(entry.type) << ' '
         << (entry.type == OleEntry::Type::kStream ? entry.size : 0) << ' ' << entry.in_root;
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  // The CLSID is added after the sort so that it stays last, where the script prints it.
  lines.push_back(ClsidText(directory.root_clsid));
  return lines;
}
#endif

TEST(OleDirectoryTest, FixturesAreRead) {
  const std::vector<std::filesystem::path> files = OleFixtures();
  // Without a minimum, an empty fixture folder would let the loop below pass without reading
  // anything.
  ASSERT_GE(files.size(), 11u);
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    Result<OleDirectory, Damage> read = Read(test::ReadWholeFile(path));
    ASSERT_TRUE(read) << read.Error().reason;
    ASSERT_FALSE(read->entries.empty());
    // The root's children come first, then the rest, the root among them.
    const auto first_other = std::find_if(read->entries.begin(), read->entries.end(),
                                          [](const OleEntry& e) { return !e.in_root; });
    // Starting at the first entry outside the root, no later one may be in the root. Together with
    // the search above this proves that the two groups are not mixed.
    EXPECT_TRUE(std::none_of(first_other, read->entries.end(),
                             [](const OleEntry& e) { return e.in_root; }));
    EXPECT_EQ(std::count_if(read->entries.begin(), read->entries.end(),
                            [](const OleEntry& e) { return e.type == OleEntry::Type::kRoot; }),
              1);
  }
}

// The built files the tests compare with olefile: 512- and 4096-byte sectors, a directory over
// several sectors, a FAT long enough to need DIFAT sectors, names beyond ASCII, sizes whose high
// half a 512-byte file ignores, nested storages.
struct BuiltCase {
  // Names the case in a failure's trace and in the comparison with olefile.
  const char* what;
  std::vector<OleNode> nodes;
  // Left as {}, the options give 512-byte sectors.
  OleOptions options;
};

// RootWith puts the root at index 0 and the given nodes after it from index 1, so the links and
// sizes set below use those indexes.
std::vector<BuiltCase> BuiltCases() {
  std::vector<OleNode> many;
  // Thirty streams and the root make 31 entries of 128 bytes. At four entries to a 512-byte
  // sector, the directory takes eight sectors.
  for (int i = 0; i < 30; ++i) {
    const std::string name = "Stream" + std::to_string(i);
    many.push_back(OleNode{std::u16string(name.begin(), name.end()), 2});
    // Sizes run from 0 to 2900, so an empty stream is covered and a size given to the wrong entry
    // shows.
    many.back().size = static_cast<std::uint64_t>(i) * 100;
  }
  std::vector<OleNode> nested = RootWith({OleNode{u"Top", 2}, OleNode{u"Folder", 1}});
  // Folder is index 2 and Inner, appended next, becomes index 3. The link has to match that
  // position, so a node added in between would break it.
  nested[2].child = 3;
  nested.push_back(OleNode{u"Inner", 2});
  nested.back().size = 7;
  std::vector<OleNode> big_sizes = RootWith({OleNode{u"Big", 2}});
  // This is 2^32 + 5: the low half is 5 and the high half is 1, so a reader that drops the high
  // half gives 5.
  big_sizes[1].size = 0x100000005ull;
  // The DIFAT case counts on the header having room for 109 FAT sectors. Each holds 128 entries in
  // a 512-byte file, so the header alone covers 13952 sectors, and 14100 goes past that.
  return {
      {"512-byte sectors", RootWith({OleNode{u"WordDocument", 2}, OleNode{u"1Table", 2}}), {}},
      {"4096-byte sectors", RootWith({OleNode{u"Workbook", 2}}), test::kSectors4096},
      {"a directory of several sectors", RootWith(many), {}},
      {"a directory of several 4096-byte sectors", RootWith(many), test::kSectors4096},
      {"a FAT that needs the DIFAT", RootWith({OleNode{u"Far", 2}}), test::Padded(14100)},
      {"names beyond ASCII",
       RootWith({OleNode{std::u16string(1, char16_t{5}) + u"SummaryInformation", 2},
                 OleNode{u"\u6587\u66f8", 2}, OleNode{u"\U0001F600", 2}}),
       {}},
      {"a size with a high half", big_sizes, {}},
      {"a size with a high half in 4096-byte sectors", big_sizes, test::kSectors4096},
      {"nested storages", nested, {}},
  };
}

#ifndef _WIN32
// Must print exactly what Listing builds: the last part of the path in hex, type, size for streams
// or 0, and 1 when the path has a single part. A root without a CLSID is printed as zeros in
// braces, as ClsidText would write it.
constexpr const char* kOlefileScript = R"(
import sys, olefile
o = olefile.OleFileIO(sys.argv[1])
lines = []
for path in o.listdir(streams=True, storages=True):
    t = o.get_type('/'.join(path))
    size = o.get_size('/'.join(path)) if t == olefile.STGTY_STREAM else 0
    lines.append('%s %d %d %d' % (path[-1].encode('utf-8').hex(), t, size, len(path) == 1))
print('\n'.join(sorted(lines)))
print('{%s}' % (o.root.clsid or '00000000-0000-0000-0000-000000000000'))
)";

bool HaveOlefile() {
  // The interpreter is looked for first, so that no command is run where it is missing. The import
  // then tells whether the module is installed.
  return std::filesystem::exists("/usr/bin/python3") &&
         test::Output("/usr/bin/python3 -c 'import olefile' 2>/dev/null").has_value();
}

TEST(OleDirectoryTest, AgreesWithOlefile) {
  if (!HaveOlefile()) GTEST_SKIP() << "no python3-olefile";
  test::ScratchFolder scratch;
  const std::filesystem::path script = scratch.Write("read.py", kOlefileScript);
  std::vector<std::pair<std::string, std::filesystem::path>> files;
  for (const std::filesystem::path& path : OleFixtures()) {
    files.emplace_back(path.filename().string(), path);
  }
  int built = 0;
  for (const BuiltCase& c : BuiltCases()) {
    // Each built file is written to the scratch folder, since olefile runs in another process and
    // needs a path. The counter keeps the file names distinct.
    files.emplace_back(c.what, scratch.Write("built" + std::to_string(built++) + ".ole",
                                             BuildOle(c.nodes, c.options).bytes));
  }
  for (const auto& [what, path] : files) {
    SCOPED_TRACE(what);
    std::optional<std::string> olefile =
        test::Output("/usr/bin/python3 " + test::ShellQuoted(script.string()) + " " +
                     test::ShellQuoted(path.string()));
    // Has to stop the test on failure, because the output is dereferenced below.
    ASSERT_TRUE(olefile);
    Result<OleDirectory, Damage> read = Read(test::ReadWholeFile(path));
    ASSERT_TRUE(read) << read.Error().reason;
    EXPECT_EQ(Listing(*read), test::Lines(*olefile));
  }
  EXPECT_EQ(files.size(), OleFixtures().size() + BuiltCases().size());
}
#endif

TEST(OleDirectoryTest, BuiltFilesRead) {
  for (const BuiltCase& c : BuiltCases()) {
    SCOPED_TRACE(c.what);
    Result<OleDirectory, Damage> read = Read(BuildOle(c.nodes, c.options).bytes);
    ASSERT_TRUE(read) << read.Error().reason;
    std::size_t used = 0;
    // Adds one for each node in use, the root included, since the reader lists the root as an
    // entry too. Type 0 marks an unused slot.
    for (const OleNode& node : c.nodes) used += node.type != 0;
    EXPECT_EQ(read->entries.size(), used);
  }
}

TEST(OleDirectoryTest, EntriesAsRead) {
  std::vector<OleNode> nodes =
      RootWith({OleNode{u"Folder", 1}, OleNode{u"WordDocument", 2}, OleNode{u"\U0001F600x", 2}},
               test::Clsid(0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}));
  // Indexes so far are root 0, Folder 1, WordDocument 2 and the emoji name 3. Inner is appended as
  // 4 and the surrogate name as 5, so the order of the two push_back calls matters to the links.
  nodes[1].child = 4;
  nodes.push_back(OleNode{u"Inner", 2});
  nodes[2].size = 0x100000005ull;
  // A high surrogate with no low one after it is not valid UTF-16. The reader is expected to put
  // U+FFFD, bytes EF BF BD, in its place and to keep the "a".
  nodes.push_back(OleNode{std::u16string(1, char16_t{0xD800}) + u"a", 2});
  nodes[3].right = 5;  // the lone surrogate's entry is a child of the root too
  // Shifts 9 and 12 give sectors of 512 and 4096 bytes; only the size checked at the end may
  // differ between them.
  for (unsigned shift : {9u, 12u}) {
    SCOPED_TRACE(shift);
    Result<OleDirectory, Damage> read = Read(BuildOle(nodes, {shift, 0}).bytes);
    ASSERT_TRUE(read) << read.Error().reason;
    EXPECT_EQ(ClsidText(read->root_clsid), "{00020906-0000-0000-C000-000000000046}");
    std::vector<std::string> seen;
    for (const OleEntry& e : read->entries) {
      seen.push_back(e.name + (e.in_root ? " in root" : ""));
    }
    // Entries 1, 2, 3 and 5 come first as children of the root, then the root and Inner. The
    // literal is split before "a" because \xBD would otherwise take the letter as another hex
    // digit.
    EXPECT_EQ(seen, (std::vector<std::string>{"Folder in root", "WordDocument in root",
                                              "\xF0\x9F\x98\x80x in root",
                                              "\xEF\xBF\xBD"
                                              "a in root",
                                              "Root Entry", "Inner"}));
    // These indexes count in the reader's output, not in the file: the root is entry 0 on disk but
    // number 4 here.
    EXPECT_EQ(read->entries[0].type, OleEntry::Type::kStorage);
    EXPECT_EQ(read->entries[4].type, OleEntry::Type::kRoot);
    // A file of 512-byte sectors keeps sizes of 32 bits, whatever the high half holds.
    EXPECT_EQ(read->entries[1].size, shift == 9 ? 5u : 0x100000005ull);
  }
}

TEST(OleDirectoryTest, ClsidText) {
  // The leading zeros check that the first field is padded to eight digits.
  const OleClsid msi = test::Clsid(0x000C1084, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
  EXPECT_EQ(ClsidText(msi), "{000C1084-0000-0000-C000-000000000046}");
  // All fields differ here, so swapped bytes would show. The eight last bytes are written in the
  // order given, two before the last dash and six after it.
  const OleClsid mixed =
      test::Clsid(0x64818D10, 0x4F9B, 0x11CF, {0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8});
  EXPECT_EQ(ClsidText(mixed), "{64818D10-4F9B-11CF-86EA-00AA00B929E8}");
}

// Forged and damaged files: each gives the damage that names what is wrong.
TEST(OleDirectoryTest, ForgedFilesGiveTheirDamage) {
  const OleBuild two = BuildOle(RootWith({OleNode{u"A", 2}, OleNode{u"B", 2}}));
  std::vector<OleNode> many_nodes;
  // Ten streams and the root are 11 entries, which need three sectors of four.
  for (int i = 0; i < 10; ++i) many_nodes.push_back(OleNode{u"S" + std::u16string(1, u'0' + i), 2});
  const OleBuild many = BuildOle(RootWith(many_nodes));  // three directory sectors
  // Past 109 + 127 FAT sectors: two DIFAT sectors.
  const OleBuild difat = BuildOle(RootWith({OleNode{u"X", 2}}), test::Padded(30300));
  const OleBuild big = BuildOle(RootWith({OleNode{u"A", 2}}), test::kSectors4096);
  // The cases below index into these lists, so a builder that laid out fewer sectors must stop the
  // test here.
  ASSERT_EQ(many.directory_sectors.size(), 3u);
  ASSERT_EQ(difat.difat_sectors.size(), 2u);
  // Finds entry i in a file of 512-byte sectors, four entries of 128 bytes to each. Entry 2 is 256
  // bytes into the first directory sector. It does not hold for 4096-byte sectors.
  auto entry_at = [](const OleBuild& b, std::size_t i) {
    return b.At(b.directory_sectors[i / 4]) + i % 4 * 128;
  };
  auto patched = [](const OleBuild& build, std::vector<std::pair<std::size_t, std::string>> at) {
    // The build is captured by reference and must outlive the cases, while the patches are copied.
    // Each call patches a fresh copy of the bytes, so one case cannot affect another.
    return [&build, at] {
      std::string bytes = build.bytes;
      for (const auto& [offset, with] : at) Patch(bytes, offset, with);
      return bytes;
    };
  };
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* reason;
  };
  // Small fixed offsets patch the header; those from entry_at patch a directory entry, with the
  // name length at 64, the type at 66 and the sibling links at 68 and 72. The two cases of a
  // second root differ in what finds it: linked from entry 1, the tree walk rejects it, but with
  // that link cut it is reported as a second root although nothing reaches it. Entry 3 is unused
  // because root, A and B fill three of the sector's four slots.
  const Case cases[] = {
      {"shorter than a header", [&] { return two.bytes.substr(0, 300); },
       "shorter than a compound file header"},
      {"no signature", patched(two, {{0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE2"}}),
       "no compound file signature"},
      {"a huge sector shift", patched(two, {{30, Le16(30)}}), "sectors of 2^30 bytes"},
      {"a sector shift of 7", patched(two, {{30, Le16(7)}}), "sectors of 2^7 bytes"},
      {"more FAT sectors than the file", patched(two, {{44, Le32(1000)}}),
       "counts more FAT sectors than the file holds"},
      {"a directory sector beyond the file", patched(two, {{48, Le32(100000)}}),
       "directory sector 100000 lies past the end of the file"},
      {"no directory", patched(two, {{48, Le32(0xFFFFFFFE)}}), "the directory is empty"},
      {"a directory chain into a free sector",
       patched(two, {{two.FatEntryAt(two.directory_sectors[0]), Le32(0xFFFFFFFF)}}),
       "the directory's chain breaks off"},
      {"a directory chain that loops on itself",
       patched(two, {{two.FatEntryAt(two.directory_sectors[0]), Le32(two.directory_sectors[0])}}),
       "the directory's chain loops"},
      {"a directory chain that loops back",
       patched(many,
               {{many.FatEntryAt(many.directory_sectors[2]), Le32(many.directory_sectors[0])}}),
       "the directory's chain loops"},
      {"a directory chain past the FAT",
       patched(two, {{two.FatEntryAt(two.directory_sectors[0]), Le32(5000)}}),
       "directory sector 5000 lies past the end of the file"},
      {"a FAT sector beyond the file", patched(two, {{76, Le32(90000)}}),
       "FAT sector 0 lies past the end of the file"},
      {"a DIFAT that loops",
       patched(difat, {{difat.At(difat.difat_sectors[0]) + 508, Le32(difat.difat_sectors[0])}}),
       "the DIFAT's chain loops"},
      {"a DIFAT that ends early", patched(difat, {{68, Le32(0xFFFFFFFE)}}),
       "the DIFAT ends before it lists every FAT sector"},
      {"a DIFAT sector beyond the file", patched(difat, {{68, Le32(70000)}}),
       "DIFAT sector 70000 lies past the end of the file"},
      {"a file cut inside the directory",
       [&] { return many.bytes.substr(0, many.bytes.size() - 100); },
       "lies past the end of the file"},
      {"a first entry that is no root", patched(two, {{entry_at(two, 0) + 66, "\x01"}}),
       "the first directory entry is not the root"},
      {"a second root", patched(two, {{entry_at(two, 2) + 66, "\x05"}}), "no stream or storage"},
      {"an orphan second root",
       patched(two, {{entry_at(two, 1) + 72, Le32(0xFFFFFFFF)}, {entry_at(two, 2) + 66, "\x05"}}),
       "directory entry 2 is a second root"},
      {"an entry of an unknown type", patched(two, {{entry_at(two, 1) + 66, "\x03"}}),
       "directory entry 1 is of unknown type 3"},
      {"a name length past the name", patched(two, {{entry_at(two, 1) + 64, Le16(66)}}),
       "name length 66"},
      {"an odd name length", patched(two, {{entry_at(two, 1) + 64, Le16(5)}}), "name length 5"},
      {"siblings that point at each other", patched(two, {{entry_at(two, 2) + 68, Le32(1)}}),
       "the root's tree loops at entry 1"},
      {"a child that points back at the root", patched(two, {{entry_at(two, 2) + 72, Le32(0)}}),
       "the root's tree loops at entry 0"},
      {"a sibling past the directory", patched(two, {{entry_at(two, 2) + 72, Le32(77)}}),
       "points at entry 77, past the directory's end"},
      {"a sibling that is an unused entry", patched(two, {{entry_at(two, 2) + 72, Le32(3)}}),
       "reaches entry 3, which is no stream or storage"},
      {"4096-byte sectors, a directory sector beyond the file", patched(big, {{48, Le32(3)}}),
       "directory sector 3 lies past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<OleDirectory, Damage> read = Read(c.bytes());
    // Ends the whole test at the first forged file that reads without damage, since there is no
    // error to look into.
    ASSERT_FALSE(read);
    // Looks for a part of the reason, so a case may give just the words that tell its damage from
    // others.
    EXPECT_NE(read.Error().reason.find(c.reason), std::string::npos) << read.Error().reason;
  }
}

// A directory chain of more sectors than kMaxOleEntries fills: the reader stops there.
TEST(OleDirectoryTest, ALongDirectoryIsReadUpToTheLimit) {
  std::vector<OleNode> nodes = RootWith({OleNode{u"First", 2}});
  nodes.resize(kMaxOleEntries + 8, OleNode{u"", 0});
  nodes.back() = OleNode{u"Last", 2};
  // Links First to the last node, whose index is kMaxOleEntries + 7 and so beyond what the reader
  // keeps. Unlike a sibling past the end of a short directory, this link must not count as damage.
  nodes[1].right = static_cast<std::uint32_t>(nodes.size() - 1);
  SparseFile file(BuildOle(nodes).bytes);
  Result<OleDirectory, Damage> read = ReadOleDirectory(file);
  ASSERT_TRUE(read) << read.Error().reason;
  // First and the root remain; Last is dropped along with the slots past the limit.
  ASSERT_EQ(read->entries.size(), 2u);
  EXPECT_EQ(read->entries[0].name, "First");
  // At 128 bytes an entry, this allows twice the size of the kept directory, which leaves room for
  // the header and the FAT but not for reading without bound.
  EXPECT_LE(file.BytesRead(), (kMaxOleEntries * 128) * 2);
}

}  // namespace
}  // namespace peruton
