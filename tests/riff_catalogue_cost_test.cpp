// The codec catalogue under hostile files and a hostile host: a bounded size, huge lines, memory
// that runs out, a codec library that cannot be loaded. Memory and time are measured in
// bench/catalogue.sh, not here.
#include <gtest/gtest.h>

#include <optional>

#include "avi_builder.h"
#include "platform/text.h"
#include "riff/avi_inspector.h"
#include "riff/driver_sources.h"
#include "riff/text_lines.h"
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "riff/ffmpeg_drivers.h"
#endif
#include "testutil.h"

namespace peruton {
namespace {

using Lines = std::vector<std::string>;

const std::string kNotInstalled = "; every codec counts as not installed";

// A catalogue of (limit - k) bytes, k > 0, loads; one byte over the limit is refused with a note
// that names the file, for the descriptions and for the driver list alike.
TEST(CatalogueBound, AFileOverTheLimitIsRefusedWithANoteNamingIt) {
  const std::size_t limit = static_cast<std::size_t>(kMaxCatalogueBytes);
  const std::string line = "XVID described\n";
  struct Case {
    const char* name;
    std::size_t fourcc_size;
    std::size_t drivers_size;
    bool described;
    bool installed;
    bool fourcc_refused;
    bool drivers_refused;
  } cases[] = {
      {"both at the limit", limit, limit, true, true, false, false},
      {"descriptions over it", limit + 1, limit, false, true, true, false},
      {"drivers over it", limit, limit + 1, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The line to find comes last, after a filling of newlines.
    const std::string fourcc =
        dir.Write("fourcc.txt", std::string(c.fourcc_size - line.size(), '\n') + line);
    const std::string drivers =
        dir.Write("drivers.txt", std::string(c.drivers_size - 14, '\n') + "vidc.xvid = x\n");
    FileDriverSource source(drivers);
    AviInspector riff(source, HostFileSystem(), dir.Path(""));
    const std::string path = dir.Write("a.avi", test::avi(8, 8, test::strl("vids", "XVID", 1, 1)));
    const std::optional<AviInfo> walked = riff.CheckAvi(path).Value();
    ASSERT_TRUE(walked);
    const AviInfo& info = *walked;
    EXPECT_EQ(info.video_name, c.described ? "described " : "");
    EXPECT_EQ(info.video_installed, c.installed);
    Lines notes;
    if (c.fourcc_refused) notes.push_back(fourcc + ": " + CatalogueTooLargeText(c.fourcc_size));
    if (c.drivers_refused) {
      notes.push_back(drivers + ": " + CatalogueTooLargeText(c.drivers_size) + kNotInstalled);
    }
    EXPECT_EQ(riff.Catalogue().LoadNotes(), notes);
  }
  EXPECT_EQ(CatalogueTooLargeText(limit + 1),
            "4,194,305 bytes, more than a codec catalogue may hold (4 MiB); not loaded");
}

// The first line holding a code, read by a plain scan of the lines: what the index must give.
std::string ScannedName(const Lines& lines, const std::string& code) {
  for (const std::string& line : lines) {
    if (UpperAscii(line).find(code) != std::string::npos) return line.substr(5) + " ";
  }
  return "";
}

TEST(CatalogueBound, HugeLinesGiveTheLookupsOfAPlainScan) {
  const std::string megabyte(1 << 20, 'a');
  struct Case {
    const char* name;
    std::string fourcc;
    std::string drivers;
    std::string code;
    bool installed;
  } cases[] = {
      {"code at the end of a long line", megabyte + "xvid", megabyte + "vidc.xvid", "XVID", true},
      {"code across the start of a long line", "XVIDa" + megabyte, "vidc.XVID" + megabyte, "XVID",
       true},
      {"code split by a line break", megabyte + "XV\nID", "vidc.XV\nID", "XVID", false},
      {"a long line before the code's own line", megabyte + "ABCD\nABCD own\n",
       megabyte + "VIDC.ABCD", "ABCD", true},
      {"many empty lines first", std::string(1 << 20, '\n') + "H264 own",
       std::string(1 << 20, '\n') + "vidc.h264", "H264", true},
      {"a line of one repeated code", std::string(1 << 20, 'A'), std::string(1 << 20, 'A'), "AAAA",
       false},
      {"a code that is nowhere", megabyte, megabyte, "ZZZZ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    FileDriverSource source(dir.Write("drivers.txt", c.drivers));
    AviInspector riff(source, HostFileSystem(), dir.Path(""));
    dir.Write("fourcc.txt", c.fourcc);
    riff.Catalogue().Load();
    EXPECT_EQ(riff.Catalogue().DescribeFourCC(c.code),
              ScannedName(SplitTextLines(c.fourcc), c.code));
    EXPECT_EQ(riff.Catalogue().IsCodecInstalled("VIDC." + c.code), c.installed);
    EXPECT_EQ(riff.Catalogue().LoadNotes(), Lines{});
  }
}

// A driver source that runs out of memory, as a driver list file of 1 GiB of newlines did.
class OutOfMemorySource final : public DriverListSource {
 public:
  mutable int calls = 0;
  Result<std::vector<std::string>> DriverLines() const override {
    ++calls;
    throw std::bad_alloc();
  }
};

TEST(CatalogueBound, AnAllocationFailureIsANoteOfTheRunNeverAFilesError) {
  test::TempDir dir;
  const std::string path = dir.Write("a.avi", test::avi(8, 8, test::strl("vids", "XVID", 1, 1)));
  OutOfMemorySource source;
  AviInspector riff(source, HostFileSystem(), dir.Path(""));
  for (int file = 0; file < 2; ++file) {
    const Result<std::optional<AviInfo>> walked = riff.CheckAvi(path);
    ASSERT_EQ(test::ErrorTextOf(walked), "");
    ASSERT_TRUE(*walked);
    const AviInfo& info = **walked;
    EXPECT_EQ(info.video_fourcc, "XVID");
    EXPECT_FALSE(info.video_installed);
  }
  EXPECT_EQ(source.calls, 1);
  EXPECT_EQ(riff.Catalogue().LoadNotes(),
            Lines{"installed codecs: not enough memory to load it" + kNotInstalled});
}

#ifndef _WIN32
// Lowers the soft limit of open files so that only `free` descriptors stay free while it lives.
class FewDescriptors {
 public:
  explicit FewDescriptors(int free) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // The lowest free descriptor; those above it up to the new limit are free too in a test
    // process that opens nothing else meanwhile.
    const int lowest = ::open("/dev/null", O_RDONLY);
    ::close(lowest);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest + free);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// A codec library that cannot be loaded, whether it is not there or too few descriptors are
// free to load it without risk, means every codec not installed, with one note naming it.
TEST(CatalogueBound, ACodecLibraryThatCannotBeLoadedMeansNotInstalled) {
  test::TempDir dir;
  const std::string path = dir.Write("a.avi", test::avi(8, 8, test::strl("vids", "XVID", 1, 1)));
  struct Case {
    const char* name;
    int free;  // descriptors left free; 0: the limit is left alone
    const char* avformat;
    std::string note;
  } cases[] = {
      {"library absent", 0, "libperuton-absent-avformat.so",
       "libperuton-absent-avformat.so: cannot open shared object file"},
      {"too few descriptors", 4, "libperuton-absent-avformat.so",
       "libperuton-absent-avformat.so: not loaded, as only 4 file descriptors are free and "
       "loading FFmpeg takes up to 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FfmpegDriverSource source(c.avformat, "libperuton-absent-avcodec.so");
    AviInspector riff(source, HostFileSystem(), dir.Path(""));
    std::optional<AviInfo> walked;
    {
      std::optional<FewDescriptors> few;
      if (c.free) few.emplace(c.free);
      walked = riff.CheckAvi(path).Value();
    }
    ASSERT_TRUE(walked);
    EXPECT_FALSE(walked->video_installed);
    const Lines notes = riff.Catalogue().LoadNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind(c.note, 0), 0u) << notes[0];
    EXPECT_EQ(notes[0].substr(notes[0].size() - kNotInstalled.size()), kNotInstalled);
  }
}
#endif

}  // namespace
}  // namespace peruton
