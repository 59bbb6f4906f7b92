// The RIFF description of WAVE and AVI files.
#include <gtest/gtest.h>

#include "avi_builder.h"
#include "inspect/header.h"
#include "riff/driver_sources.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::avi;
using test::chunk;
using test::strl;
using namespace std::string_literals;

// The header of the file at `path`, which is to be read without an error.
HeaderRead Inspect(HeaderInspector& inspector, const std::string& path) {
  // EXPECT is used here because gtest's fatal ASSERT macros do not compile in a function that
  // returns a value. The error text in the message is evaluated only when the check fails, so a
  // read without an error does not touch the empty optional.
  HeaderRead read = inspector.ReadHeader(path);
  EXPECT_FALSE(read.error) << path << ": " << read.error->what();
  return read;
}

class Describe : public ::testing::Test {
 protected:
  Describe()
      : drivers_(dir_.Write("drivers.txt", "vidc.xvid = mpeg4\n")),
        riff_(drivers_, HostFileSystem(), dir_.Path("")),
        inspector_(riff_) {
    // The file is written after riff_ is constructed, which is early enough because the catalogue
    // is read at the first walk. One blank after the four-byte code is the separator and the rest
    // is the name, so LEAD keeps two leading blanks.
    dir_.Write("fourcc.txt",
               "XVID Xvid\n"
               "BLNK    \n"
               "LEAD   spaced\n"
               "mp4a AAC\n");
  }

  // The declaration order matters: drivers_ is initialised from a file written into dir_, riff_
  // takes drivers_, and inspector_ takes riff_.
  test::TempDir dir_;
  FileDriverSource drivers_;
  AviInspector riff_;
  HeaderInspector inspector_;
};

// The s suffix on the headers keeps the zero bytes of the size field, where a plain literal would
// stop at the first one.
TEST_F(Describe, WaveAndUnrefinedRiffHeaders) {
  struct Case {
    const char* name;
    std::string header;
    bool refined;
    const char* code;
    const char* description;
  } cases[] = {
      {"WAVE wins over AVI ", "RIFF\0\0\0\0AVI LIST WAVE"s, true, "WAV", "WAVEファイル"},
      {"WAVE anywhere", "RIFF\0\0\0\0xxxxyyWAVE"s, true, "WAV", "WAVEファイル"},
      {"AVI without its blank", "RIFF\0\0\0\0AVIX"s, false, "-", "-"},
      {"lower-case wave", "RIFF\0\0\0\0wave"s, false, "-", "-"},
  };
  for (const Case& c : cases) {
    // The path names no file, so a result can come from the header bytes alone.
    const std::optional<HeaderKind> kind =
        inspector_.DescribeRiff(dir_.Path("none.avi"), c.header).Value();
    EXPECT_EQ(kind.has_value(), c.refined) << c.name;
    EXPECT_EQ(kind ? kind->code : "-", c.code) << c.name;
    EXPECT_EQ(kind ? kind->description : "-", c.description) << c.name;
  }
  // A walk loads the catalogue even for a missing path, so an unloaded catalogue shows that no
  // walk took place.
  EXPECT_FALSE(riff_.Catalogue().Loaded()) << "the walker was called";
}

// Names go in brackets, and a blank or missing video name gives way to the bare code. The ending
// 再生可 needs a driver for the video code: drivers.txt lists xvid but not H264.
TEST_F(Describe, AviDescriptionPieceByPiece) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* description;
  } cases[] = {
      {"described and installed video, no audio", avi(640, 480, strl("vids", "XVID", 1001, 30000)),
       "AVI動画ファイル (Xvid )  640x480 fps：29.97    再生可 "},
      {"video code without a description, not installed",
       avi(640, 480, strl("vids", "H264", 1, 25)), "AVI動画ファイル H264  640x480 fps：25.00    "},
      {"described audio", avi(320, 240, strl("vids", "H264", 1, 25) + strl("auds", "mp4a", 1, 1)),
       "AVI動画ファイル H264 (AAC ) 320x240 fps：25.00    "},
      {"a name of blanks counts as blank", avi(320, 240, strl("vids", "BLNK", 1, 25)),
       "AVI動画ファイル BLNK  320x240 fps：25.00    "},
      {"a name with surrounding blanks keeps them", avi(320, 240, strl("vids", "LEAD", 1, 25)),
       "AVI動画ファイル (  spaced )  320x240 fps：25.00    "},
      {"no stream at all", avi(320, 240, ""), "AVI動画ファイル     "},
  };
  for (const Case& c : cases) {
    const HeaderRead r = Inspect(inspector_, dir_.Write("case.avi", c.bytes));
    EXPECT_TRUE(r.recognised) << c.name;
    EXPECT_EQ(r.type_code, "AVI") << c.name;
    EXPECT_EQ(r.description, c.description) << c.name;
  }
}

TEST_F(Describe, WalkerResultAndErrorsReachTheCaller) {
  // No file: the walker says false and the classifier keeps its own verdict.
  std::string header = "RIFF\0\0\0\0AVI "s;
  EXPECT_FALSE(inspector_.DescribeRiff(dir_.Path("gone.avi"), header).Value());
  const std::optional<HeaderKind> kind =
      inspector_.IdentifyHeader(dir_.Path("gone.avi"), header).Value();
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->code, "AVI");
  EXPECT_EQ(kind->description, "Windows汎用動画ファイル");

  std::string zero_scale = dir_.Write("zero.avi", avi(8, 8, strl("vids", "XVID", 0, 25)));
  // ReadHeader is called directly because Inspect would report the expected error as a test
  // failure.
  const HeaderRead zero = inspector_.ReadHeader(zero_scale);
  ASSERT_TRUE(zero.error);
  EXPECT_STREQ(zero.error->what(), kZeroScaleErrorText);
}

TEST(DescribeWithFfmpeg, XvidVideoIsPlayableWhereFfmpegDecodesIt) {
#ifdef _WIN32
  GTEST_SKIP() << "FFmpeg is the Linux driver source; on Windows the registry and SYSTEM.INI "
                  "give the driver list (windows_test)";
#else
  if (!test::FfmpegInstalled()) GTEST_SKIP() << "FFmpeg libraries are not installed";

  test::TempDir dir;
  std::string path = dir.Write("xvid.avi", avi(640, 480, strl("vids", "XVID", 1001, 30000)));
  AviInspector riff;  // FFmpeg's decoders and the shipped catalogue beside this binary
  HeaderInspector inspector(riff);
  const HeaderRead r = Inspect(inspector, path);
  EXPECT_EQ(r.type_code, "AVI");
  // Start and end are compared apart because the shipped catalogue decides how the name goes on
  // after "Xvid ".
  EXPECT_TRUE(r.description.starts_with("AVI動画ファイル (Xvid ")) << r.description;
  EXPECT_TRUE(r.description.ends_with("640x480 fps：29.97    再生可 ")) << r.description;
#endif
}

}  // namespace
}  // namespace peruton
