// The AVI header walker over files built chunk by chunk, damaged ones included.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "alloc_probe.h"
#include "avi_builder.h"
#include "riff/avi_inspector.h"
#include "riff/driver_sources.h"
#include "testutil.h"

namespace peruton {

// gtest finds this overload by argument-dependent lookup, so it has to stand in the namespace of
// AviInfo and not in the unnamed one below. PrintToString quotes and escapes the strings, which
// makes zero bytes and trailing blanks visible in a failure message.
void PrintTo(const AviInfo& i, std::ostream* os) {
  using ::testing::PrintToString;
  *os << "{video_installed=" << i.video_installed << " audio_installed=" << i.audio_installed
      << " video_fourcc=" << PrintToString(i.video_fourcc)
      << " audio_fourcc=" << PrintToString(i.audio_fourcc)
      << " video_name=" << PrintToString(i.video_name)
      << " audio_name=" << PrintToString(i.audio_name) << " file_size=" << i.file_size
      << " type_code=" << PrintToString(i.type_code)
      << " stream_info=" << PrintToString(i.stream_info) << "}";
}

namespace {

using test::avi;
using test::avih;
using test::bitmap_info;
using test::chunk;
using test::chunk_header;
using test::le32;
using test::list;
using test::strh_body;
using test::strl;

const std::string kZero4(4, '\0');

// MissingPathGivesNothingButLoadsTheCatalogue expects four entries here and three in kDrivers, so
// a line added to either list changes its counts.
constexpr const char* kFourCC =
    "XVID Xvid MPEG-4\n"
    "H264 H.264\n"
    "DVSD DV ビデオ\n"
    "mp4a AAC 音声\n";
// The prefix separates video (vidc) from audio (msacm) drivers, and the codes are in lower case.
// H264 is left out on purpose of the tests that need a codec with a name but no driver.
constexpr const char* kDrivers =
    "vidc.xvid = mpeg4\n"
    "vidc.dvsd = dvvideo\n"
    "msacm.mp4a = aac\n";

// What a walk gives for one XVID video stream, with the catalogue above.
AviInfo XvidVideo(std::string stream_info) {
  // The trailing blank belongs to the name: one is added after each stream's name, so two video
  // streams give "Xvid MPEG-4 H.264 ". The fields not named here keep their defaults, and
  // file_size is set by the test.
  return {.video_installed = true,
          .video_fourcc = "XVID",
          .video_name = "Xvid MPEG-4 ",
          .type_code = "AVI",
          .stream_info = std::move(stream_info)};
}

// The same video stream followed by an AAC audio stream.
AviInfo XvidVideoAacAudio(std::string stream_info) {
  AviInfo info = XvidVideo(std::move(stream_info));
  info.audio_installed = true;
  info.audio_fourcc = "mp4a";
  info.audio_name = "AAC 音声 ";
  return info;
}

// A checker whose catalogue comes from files in a temporary folder.
class Walk : public ::testing::Test {
 protected:
  // fourcc.txt is written in the body, after riff_ exists. That works because the catalogue is
  // read at the first CheckAvi and not in the constructor.
  Walk() : drivers_(dir_.Write("drivers.txt", kDrivers)), riff_(drivers_, fs_, dir_.Path("")) {
    dir_.Write("fourcc.txt", kFourCC);
  }

  test::TempDir dir_;
  // Declared before riff_, which receives it in the initialiser list. Tests plant faults by path
  // through fail_open and fail_read_at.
  test::FaultyFileSystem fs_;
  FileDriverSource drivers_;
  AviInspector riff_;
};

struct WalkCase {
  const char* name;
  std::string bytes;
  AviInfo want;  // file_size is filled in from the bytes
};

TEST_F(Walk, Table) {
  // The hdrl list up to offset 2038: avih ends at 88, a 6-byte stream header of no known type
  // moves the walk to 102, then 242 empty chunk headers of 8 bytes each.
  std::string to_2038 = chunk("avih", avih(320, 240)) + chunk("strh", "none\1\1") + [] {
    std::string s;
    // 242 headers of 8 bytes are 1936 bytes, and 102 + 1936 = 2038. The next chunk header then
    // ends at exactly 2046, the last end offset that is still examined; one more filler pushes the
    // following header to 2054.
    for (int i = 0; i < 242; ++i) s += chunk_header("fill", 0);
    return s;
  }();
  std::string video = chunk("strh", strh_body("vids", "XVID", 1, 25));

  // The size in each video piece comes from avih, and the frame rate is rate / scale from the
  // stream header: 60000 / 1001 gives 59.94. A later video stream replaces the code and the flag
  // but appends to the name and the pieces. In the 24-byte header the scale at offset 20 is
  // present and the rate at offset 24 is not, so 0 / 1 gives 0.00. Sizes and rates are read as
  // signed 32-bit values, hence -2147483648 for 0x80000000.
  const WalkCase cases[] = {
      {"video then audio stream lists",
       avi(640, 480, strl("vids", "XVID", 1001, 30000, "XVID") + strl("auds", "mp4a", 1, 48000)),
       XvidVideoAacAudio("640x480 fps：29.97  ")},
      {"two video streams: code and flag from the second, names and pieces from both",
       avi(320, 240, strl("vids", "XVID", 1, 25) + strl("vids", "H264", 1001, 60000)),
       {.video_fourcc = "H264",
        .video_name = "Xvid MPEG-4 H.264 ",
        .type_code = "AVI",
        .stream_info = "320x240 fps：25.00  320x240 fps：59.94  "}},
      {"first stream neither video nor audio takes the code from its format chunk",
       avi(720, 576, strl("iavs", "hndl", 1, 25, "dvsd")),
       {.video_installed = true, .video_fourcc = "dvsd", .type_code = "AVI"}},
      {"four zero bytes as handler are kept and the format chunk does not replace them",
       avi(320, 240, strl("vids", kZero4, 1, 25, "XVID")),
       {.video_fourcc = kZero4, .type_code = "AVI", .stream_info = "320x240 fps：25.00  "}},
      {"lower-case handler is kept, looked up upper-cased",
       avi(320, 240, strl("vids", "xvid", 1, 25)),
       {.video_installed = true,
        .video_fourcc = "xvid",
        .video_name = "Xvid MPEG-4 ",
        .type_code = "AVI",
        .stream_info = "320x240 fps：25.00  "}},
      {"JUNK before any stream header ends the walk",
       test::chunk("RIFF", "AVI " + list("hdrl", chunk("avih", avih(320, 240)) + chunk("JUNK", "") +
                                                     strl("vids", "XVID", 1, 25))),
       {.type_code = "AVI"}},
      {"JUNK inside a stream list ends the walk",
       avi(320, 240,
           strl("vids", "XVID", 1, 25) +
               list("strl", chunk("JUNK", "") + chunk("strh", strh_body("auds", "mp4a", 1, 1)))),
       XvidVideo("320x240 fps：25.00  ")},
      {"MIDI and text streams add their notes after the video piece",
       avi(320, 240,
           strl("vids", "XVID", 1, 25) + strl("mids", kZero4, 1, 1) + strl("txts", kZero4, 1, 1)),
       XvidVideo("320x240 fps：25.00  Midi Stream  Text Stream  ")},
      {"a 64-byte stream header is consumed whole and the walk stays in step",
       avi(320, 240,
           list("strl", chunk("strh", strh_body("vids", "XVID", 1, 25, 64)) +
                            chunk("strf", bitmap_info("XVID"))) +
               strl("auds", "mp4a", 1, 1)),
       XvidVideoAacAudio("320x240 fps：25.00  ")},
      {"an odd-sized stream header is followed by no pad byte",
       avi(320, 240,
           list("strl", chunk("strh", strh_body("vids", "XVID", 1, 25, 57)) +
                            chunk("strf", bitmap_info("XVID"))) +
               strl("auds", "mp4a", 1, 1)),
       XvidVideoAacAudio("320x240 fps：25.00  ")},
      {"stream headers shorter than 28 bytes: missing bytes count as zero",
       avi(320, 240,
           list("strl", chunk("strh", strh_body("vids", "XVID", 1, 25, 24))) +
               list("strl", chunk("strh", strh_body("auds", "mp4a", 1, 1, 8)))),
       XvidVideoAacAudio("320x240 fps：0.00  ")},
      {"values of 2^31 and more are negative",
       avi(static_cast<std::uint32_t>(-640), 0x80000000u,
           strl("vids", "H264", 1001, static_cast<std::uint32_t>(-30000))),
       {.video_fourcc = "H264",
        .video_name = "H.264 ",
        .type_code = "AVI",
        .stream_info = "-640x-2147483648 fps：-29.97  "}},
      {"RIFF/WAVE is not walked",
       chunk("RIFF", "WAVE" + chunk("fmt ", std::string(16, '\0'))),
       {.type_code = "WAV"}},
      {"a file that is not RIFF leaves the type code alone", "not a RIFF file at all", {}},
      {"RIFF/AVI without the hdrl list gets the type code only",
       chunk("RIFF", "AVI " + list("movi", chunk("00dc", std::string(64, 'x')))),
       {.type_code = "AVI"}},
      {"the WAVE test reads bytes 12-23 of a RIFF/AVI file",
       chunk("RIFF", "AVI " + chunk("RIFF", "WAVE")),
       {.type_code = "WAV"}},
      {"a chunk header that ends at offset 2046 is examined",
       chunk("RIFF", "AVI " + list("hdrl", to_2038 + video) + chunk_header("idx1", 0)),
       XvidVideo("320x240 fps：25.00  ")},
      {"a chunk header that ends past offset 2046 is read but not examined",
       chunk("RIFF", "AVI " + list("hdrl", to_2038 + chunk_header("fill", 0) + video)),
       {.type_code = "AVI"}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is const, so the expected size goes into a copy.
    AviInfo want = c.want;
    want.file_size = static_cast<std::int64_t>(c.bytes.size());
    // Every round overwrites the same file and shares one riff_, so the catalogue loaded in the
    // first round serves the others too.
    const std::optional<AviInfo> got = riff_.CheckAvi(dir_.Write("case.avi", c.bytes)).Value();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want);
  }
}

struct FailureCase {
  const char* name;
  std::string bytes;
  std::string error;
};

TEST_F(Walk, FailureTable) {
  // This is the content of a RIFF chunk without its header. The hdrl list closes right after avih,
  // so each case can put its own stream bytes behind it.
  std::string main_header = "AVI " + chunk("LIST", "hdrl" + chunk("avih", avih(320, 240)));
  std::string full = avi(320, 240, strl("vids", "XVID", 1, 25));
  // The cut at "strf" plus 20 keeps the 8-byte chunk header and 12 bytes of its body. The size of
  // 57 is one more than the 56 bytes strh_body writes by default, so the body ends one byte past
  // the file.
  const FailureCase cases[] = {
      {"a file shorter than 12 bytes", std::string("RIFF\4\0\0\0AVI", 11), kReadErrorText},
      {"a file cut inside a format chunk", full.substr(0, full.find("strf") + 20), kReadErrorText},
      {"a small AVI file without JUNK runs into its end",
       chunk("RIFF", main_header + strl("vids", "XVID", 1, 25)), kReadErrorText},
      {"a stream header size of almost 4 GiB",
       chunk("RIFF",
             main_header + chunk_header("strh", 0xFFFFFFF0u) + strh_body("vids", "XVID", 1, 25)),
       kReadErrorText},
      {"a stream header body one byte longer than the file",
       "RIFF" + le32(0) + main_header + chunk_header("strh", 57) + strh_body("vids", "XVID", 1, 25),
       kReadErrorText},
      {"a zero scale", avi(320, 240, strl("vids", "XVID", 0, 25)), kZeroScaleErrorText},
  };
  // Loads the catalogue before tracking starts.
  EXPECT_FALSE(riff_.CheckAvi(dir_.Path("missing")).Value());
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Building the path and writing the file come before the probe starts, so their allocations
    // are not measured.
    std::string path = dir_.Write("case.avi", c.bytes);
    test::StartAllocationProbe();
    const std::string error = test::ErrorTextOf(riff_.CheckAvi(path));
    // The probe stops before the checks below, whose failure messages could allocate as well.
    std::size_t largest = test::StopAllocationProbe();
    EXPECT_EQ(error, c.error);
    // A buffer sized from the 0xFFFFFFF0 header would ask for almost 4 GiB, far over this limit of
    // 64 KiB.
    EXPECT_LT(largest, 64u * 1024u);  // never sized from the chunk's size field
  }
}

TEST_F(Walk, MissingPathGivesNothingButLoadsTheCatalogue) {
  // An absent file is an empty result and not an error: Value() can be taken, and the optional in
  // it is empty.
  EXPECT_FALSE(riff_.CheckAvi(dir_.Path("missing.avi")).Value());
  EXPECT_FALSE(riff_.CheckAvi(dir_.Path("")).Value());  // a directory is no file
  EXPECT_TRUE(riff_.Catalogue().Loaded());
  EXPECT_EQ(riff_.Catalogue().FourCCList().size(), 4u);
  EXPECT_EQ(riff_.Catalogue().DriverList().size(), 3u);
}

TEST_F(Walk, AFileThatIsNoRiffGivesItsSizeAlone) {
  const std::optional<AviInfo> got =
      riff_.CheckAvi(dir_.Write("plain.txt", "0123456789abcdef")).Value();
  ASSERT_TRUE(got);
  // The values are positional and follow the member order of AviInfo; 16 is the length of the text
  // written above. The empty type code is what sets a file that is not RIFF apart from one that
  // is.
  EXPECT_EQ(*got, (AviInfo{false, false, "", "", "", "", 16, "", ""}));

  // A video stream header of a code with no driver installed sets neither flag.
  const std::optional<AviInfo> h264 =
      riff_.CheckAvi(dir_.Write("a.avi", avi(8, 8, strl("vids", "H264", 1, 1)))).Value();
  ASSERT_TRUE(h264);
  EXPECT_FALSE(h264->video_installed);
  EXPECT_FALSE(h264->audio_installed);
}

TEST_F(Walk, OpenAndReadFailuresCarryTheSystemTexts) {
  std::string bytes = avi(320, 240, strl("vids", "XVID", 1, 25));
  std::string locked = dir_.Write("locked.avi", bytes);
  std::string failing = dir_.Write("failing.avi", bytes);
  fs_.fail_open[locked] = 0;  // no error number
  // Offset 100 lies among the bytes the walk has to read, so the failure surfaces, with the same
  // text as a file that is cut short.
  fs_.fail_read_at[failing] = 100;

  EXPECT_EQ(test::ErrorTextOf(riff_.CheckAvi(locked)), OpenErrorText(locked));
  EXPECT_EQ(test::ErrorTextOf(riff_.CheckAvi(failing)), kReadErrorText);

  // A failure past the bytes the walk reads goes unnoticed.
  std::string long_file = dir_.Write("long.avi", bytes + std::string(8000, 'x'));
  // The file is longer than 6000 bytes, but chunk headers are examined only up to offset 2046, so
  // the walk ends before it gets to the fault.
  fs_.fail_read_at[long_file] = 6000;
  const std::optional<AviInfo> got = riff_.CheckAvi(long_file).Value();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->stream_info, "320x240 fps：25.00  ");
}

// One file, "huge.avi", whose length is given, not stored: the bytes past `prefix` read as
// zero. No other path exists.
class SparseFileSystem final : public FileSystem {
 public:
  // `size` may be far larger than the prefix; no memory is set aside for the difference.
  SparseFileSystem(std::string prefix, std::uint64_t size)
      : prefix_(std::move(prefix)), size_(size) {}
  PathLookup Lookup(const std::string& path) const override {
    PathLookup found;
    found.regular_file = path == "huge.avi";
    if (found.regular_file) found.size = size_;
    return found;
  }
  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override {
    if (path != "huge.avi") return FileError(OpenErrorText(path));
    // The File keeps a reference to this object, so it must not outlive the file system that
    // opened it.
    return std::make_unique<File>(*this);
  }
  // Counts the bytes handed out over all files opened from this object. It is mutable because Open
  // is const and its files see the file system through a const reference.
  mutable std::uint64_t bytes_read = 0;

 private:
  class File final : public InputFile {
   public:
    explicit File(const SparseFileSystem& fs) : fs_(fs) {}
    std::uint64_t Size() const override { return fs_.size_; }
    std::uint64_t Position() const override { return position_; }
    std::size_t Read(void* buffer, std::size_t n) override {
      // The position moves by the count ReadAt returns, so a short read at the end leaves it at
      // the file's size.
      n = ReadAt(position_, buffer, n);
      position_ += n;
      return n;
    }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
      // The inner min keeps the unsigned subtraction from wrapping. An offset of 7 GiB in a 6 GiB
      // file leaves 0 bytes to read instead of a huge count, and a read across the end is cut to
      // what remains.
      n = static_cast<std::size_t>(
          std::min<std::uint64_t>(n, fs_.size_ - std::min(offset, fs_.size_)));
      auto* out = static_cast<char*>(buffer);
      for (std::size_t i = 0; i < n; ++i) {
        // With a 200-byte prefix, offset 199 gives its last byte and offset 200 gives zero.
        out[i] = offset + i < fs_.prefix_.size() ? fs_.prefix_[offset + i] : '\0';
      }
      fs_.bytes_read += n;
      return n;
    }

   private:
    const SparseFileSystem& fs_;
    std::uint64_t position_ = 0;
  };
  std::string prefix_;
  std::uint64_t size_;
};

TEST(WalkBounds, AHugeStreamHeaderInAHugeFileIsSteppedOverWithoutReadingIt) {
  // The stream header claims 0xF0000000 bytes, which is 3.75 GiB, though only the usual body
  // follows it. The fields at its start are enough for the video piece.
  std::string prefix = chunk("RIFF", "AVI " + list("hdrl", chunk("avih", avih(320, 240)) +
                                                               chunk_header("strh", 0xF0000000u) +
                                                               strh_body("vids", "XVID", 1, 25)));
  // At 6 GiB the file is longer than the claimed header, so stepping over it stays inside the file
  // and is no read error. The size also exceeds 32 bits, which the file_size check relies on.
  SparseFileSystem fs(prefix, 6ull << 30);
  FileDriverSource no_drivers("/nonexistent/drivers.txt");
  AviInspector riff(no_drivers, fs, "/nonexistent/");
  const std::optional<AviInfo> got = riff.CheckAvi("huge.avi").Value();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->file_size, static_cast<std::int64_t>(6ull << 30));
  EXPECT_EQ(got->stream_info, "320x240 fps：25.00  ");
  // Reading the body through, even in small blocks, would push the count to billions.
  EXPECT_LE(fs.bytes_read, 4096u);
}

// A driver source that counts its calls and can fail.
class CountingSource final : public DriverListSource {
 public:
  // Mutable because DriverLines is const.
  mutable int calls = 0;
  bool fail = false;
  Result<std::vector<std::string>> DriverLines() const override {
    ++calls;
    if (fail) return FileError("driver list failed");
    return std::vector<std::string>{"vidc.xvid = mpeg4"};
  }
};

TEST(WalkCatalogue, LoadedOnceByTheFirstCallWhetherItLoadsOrFails) {
  test::TempDir dir;
  std::string path = dir.Write("a.avi", avi(8, 8, strl("vids", "XVID", 1, 1)));
  // Each round needs a new source and a new inspector, since an inspector keeps the outcome of its
  // first load, failure included.
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing source" : "working source");
    CountingSource source;
    source.fail = fail;
    AviInspector riff(source, HostFileSystem(), dir.Path(""));
    std::optional<AviInfo> got;
    for (int i = 0; i < 3; ++i) {
      // A failed driver list does not fail the walk: the file is still described, and only the
      // installed flag is lost.
      got = riff.CheckAvi(path).Value();
      EXPECT_TRUE(got);
    }
    EXPECT_EQ(source.calls, 1);
    EXPECT_TRUE(riff.Catalogue().Loaded());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->video_installed, !fail);
    // The folder has no fourcc.txt, and the empty list for the working source shows that its
    // absence leaves no note.
    EXPECT_EQ(riff.Catalogue().LoadNotes(),
              fail ? std::vector<std::string>{"driver list failed; every codec counts as not "
                                              "installed"}
                   : std::vector<std::string>{});
  }
}

// A source slow enough that other threads arrive while it loads.
class SlowSource final : public DriverListSource {
 public:
  // Atomic because, if the single load were broken, several threads would be in DriverLines at
  // once, and the count must still be right to show it.
  mutable std::atomic<int> calls = 0;
  Result<std::vector<std::string>> DriverLines() const override {
    ++calls;
    // The delay keeps the first load open long enough for the other threads to reach CheckAvi in
    // the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::vector<std::string>{"vidc.xvid = mpeg4"};
  }
};

TEST(WalkCatalogue, ThreadsSharingOneCheckerLoadItOnce) {
  test::TempDir dir;
  std::string path = dir.Write("a.avi", avi(8, 8, strl("vids", "XVID", 1, 1)));
  SlowSource source;
  AviInspector riff(source, HostFileSystem(), dir.Path(""));
  std::atomic<int> installed = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Capturing by reference is sound because the threads are joined before any of the captured
    // locals goes away.
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        const std::optional<AviInfo> got = riff.CheckAvi(path).Value();
        // gtest checks stay out of the threads; they only count, and the total is compared after
        // the join.
        if (got && got->video_installed) ++installed;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(source.calls, 1);
  // Four threads with ten calls each make 40. A thread that went ahead with a catalogue still
  // being loaded would find no driver and lower the count.
  EXPECT_EQ(installed, 40);
}

struct RateCase {
  std::int32_t rate;
  std::int32_t scale;
  const char* text;
};

TEST(RateText, Table) {
  // Passed explicitly so that the expected texts do not depend on default separators.
  const NumberSeparators japanese{",", "."};
  // The quotient is first rounded to four significant digits and then written with two decimals:
  // 11988 / 100 is 119.88, becomes 119.9 and prints as 119.90. If the rounded value reaches 10000,
  // the E form is used, without trailing zeros. The lowest 32-bit value is written as -2147483647
  // - 1 because 2147483648 does not fit an int literal; divided by itself it must give 1.00,
  // although its negation would overflow.
  const RateCase cases[] = {
      {30000, 1001, "29.97"},
      {25, 1, "25.00"},
      {2997, 100, "29.97"},
      {1, 3, "0.33"},
      {1000, 1, "1,000.00"},
      {11988, 100, "119.90"},
      {12345, 1, "1.235E4"},
      {100000, 1, "1E5"},
      {19999, 2, "1E4"},  // 9999.5 rounds to 10000
      {12000, 1, "1.2E4"},
      {99999, 1, "1E5"},
      {1234567, 100, "1.235E4"},
      {999995, 1000, "1,000.00"},  // 999.995 rounds up to four integer digits
      {125, 1000, "0.13"},         // half away from zero, not to even
      {1, 8, "0.13"},
      // Rounded from the quotient's shortest decimal form (29.985, 100.05), not from the
      // double's binary value just below it.
      {29985, 1000, "29.99"},
      {10005, 100, "100.10"},
      {-29985, 1000, "-29.99"},
      {2997, 1000, "3.00"},
      {5, 1000, "0.01"},
      {1, 1000, "0.00"},
      {0, 7, "0.00"},
      {0, -7, "0.00"},
      {-30000, 1001, "-29.97"},
      {30000, -1001, "-29.97"},
      {-30000, -1001, "29.97"},
      {-1, 1000, "-0.00"},
      {2147483647, 1, "2.147E9"},
      {-2147483647 - 1, 1, "-2.147E9"},
      {-2147483647 - 1, -2147483647 - 1, "1.00"},
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(RateText(c.rate, c.scale, japanese).Value(), c.text) << c.rate << " / " << c.scale;
  }
}

TEST(RateText, UsesTheGivenSeparators) {
  // The grouping separator comes first and the decimal one second. 1000 uses both, while the E
  // form has no grouping and uses the decimal one alone.
  const NumberSeparators german{".", ","};
  EXPECT_EQ(RateText(1000, 1, german).Value(), "1.000,00");
  EXPECT_EQ(RateText(12345, 1, german).Value(), "1,235E4");
}

TEST(RateText, ZeroScaleIsAnError) {
  // Only the scale is refused at zero; a zero rate is valid and gives 0.00 in the table above.
  EXPECT_EQ(test::ErrorTextOf(RateText(25, 0)), kZeroScaleErrorText);
}

TEST(ChunkHelpers, FourCCKeepsEveryByteAndChunkPairIgnoresTheSize) {
  const unsigned char zeros[4] = {0, 0, 0, 0};
  // The result has four characters, not none, which is how a handler of four zero bytes differs
  // from an empty code in the walk.
  EXPECT_EQ(FourCCText(zeros), kZero4);
  // The literal is split because a hex escape takes every hex digit that follows, so "\xffAVI " in
  // one piece would read the A as part of the escape. The record is four bytes of id, four of size
  // and four of type.
  const auto* record = reinterpret_cast<const unsigned char*>(
      "RIFF\xff\xff\xff\xff"
      "AVI ");
  EXPECT_TRUE(IsChunkPair(record, "RIFF", "AVI "));
  EXPECT_FALSE(IsChunkPair(record, "riff", "AVI "));
  // The blank is part of the type: the shorter literal has its terminating zero in that place and
  // does not match.
  EXPECT_FALSE(IsChunkPair(record, "RIFF", "AVI"));
  EXPECT_FALSE(IsChunkPair(record, "RIFF", "WAVE"));
}

}  // namespace
}  // namespace peruton
