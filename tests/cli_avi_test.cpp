// peruton-cli as a whole process on AVI files: descriptions in every output, the catalogue
// options, the walker's errors, the catalogue's notes, and FFmpeg loaded only when an AVI file is
// met. The catalogue options are parsed alone in cli_units_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "avi_builder.h"
#include "cli_run.h"
#include "riff/text_lines.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::avi;
using test::strl;

using test::CliResult;
using test::Quote;
using test::RunCli;

class CliAvi : public ::testing::Test {
 protected:
  CliAvi()
      : fourcc_(dir_.Write("codes.txt", "XVID Xvid MPEG-4\n")),
        drivers_(dir_.Write("drivers.txt", "vidc.xvid = mpeg4\n")),
        avi_(dir_.Write("movie.avi", avi(640, 480, strl("vids", "XVID", 1001, 30000)))),
        catalogue_("--fourcc " + Quote(fourcc_) + " --drivers " + Quote(drivers_) + " ") {}

  test::TempDir dir_;
  std::string fourcc_, drivers_, avi_, catalogue_;
  const std::string description_ = "AVI動画ファイル (Xvid MPEG-4 )  640x480 fps：29.97    再生可 ";
};

TEST_F(CliAvi, DescriptionInEveryOutput) {
  CliResult text = RunCli(dir_, catalogue_ + Quote(avi_));
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, avi_ + "\n  種類: " + description_ +
                          "\n  拡張子の一致: 一致\n  内容: AVI 動画 (video/x-msvideo) 一致\n"
                          "  Size：236\n  拡張子：.avi\n");

  CliResult json = RunCli(dir_, "--json " + catalogue_ + Quote(avi_));
  EXPECT_NE(json.out.find("\"type_code\":\"AVI\",\"description\":\"" + description_ + "\""),
            std::string::npos)
      << json.out;

  CliResult csv = RunCli(dir_, "--csv " + catalogue_ + Quote(avi_));
  EXPECT_NE(csv.out.find("\r\nmovie.avi,236,.avi," + description_ + ", ,一致," + avi_ + "\r\n"),
            std::string::npos)
      << csv.out;

  CliResult summary = RunCli(dir_, "--summary " + catalogue_ + Quote(avi_));
  EXPECT_EQ(summary.out, "ファイルチェック完了\r\n" + avi_ + "\r\n\r\n" + description_ + "\r\n");
}

TEST_F(CliAvi, CatalogueOptionsReplaceBothLists) {
  std::string no_drivers = dir_.Write("none.txt", "");
  std::string other_codes = dir_.Write("other.txt", "XVID another description\n");
  CliResult r = RunCli(dir_, "--fourcc=" + Quote(other_codes) + " --drivers=" + Quote(no_drivers) +
                                 " " + Quote(avi_));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("種類: AVI動画ファイル (another description )  640x480 fps：29.97    \n"),
            std::string::npos)
      << r.out;

  // Without --fourcc the catalogue shipped beside the program describes the code.
  r = RunCli(dir_, "--drivers " + Quote(no_drivers) + " " + Quote(avi_));
  EXPECT_NE(r.out.find("種類: AVI動画ファイル (Xvid "), std::string::npos) << r.out;
}

TEST_F(CliAvi, CatalogueOptionErrors) {
  CliResult r = RunCli(dir_, "--fourcc " + Quote(dir_.Path("gone.txt")) + " " + Quote(avi_));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "peruton-cli: " + OpenErrorText(dir_.Path("gone.txt")) + "\n");

  r = RunCli(dir_, "--drivers " + Quote(dir_.Path("")) + " " + Quote(avi_));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: " + OpenErrorText(dir_.Path("")) + "\n");
}

// What the codec catalogue could not load is said once per run, after the rows, and is no
// error of the run: the rows just go without it.
TEST_F(CliAvi, CatalogueNotesAreSaidOnce) {
  const std::string big = dir_.Write("big.txt", std::string(kMaxCatalogueBytes + 1, '\n'));
  const std::string second = dir_.Write("second.avi", test::Slurp(avi_));
  const std::string files = Quote(avi_) + " " + Quote(second);
  const std::string refused = "peruton-cli: " + big + ": " +
                              CatalogueTooLargeText(kMaxCatalogueBytes + 1) +
                              "; every codec counts as not installed\n";
  struct Case {
    const char* name;
    std::string prefix;  // shell commands before the program
    std::string args;
    std::string err_start;  // the one line on standard error starts so
  } cases[] = {
      {"driver list over the bound", "", "--drivers " + Quote(big) + " " + files, refused},
      {"the same in the summary", "", "--summary --drivers " + Quote(big) + " " + Quote(avi_),
       refused},
#ifndef _WIN32
      // The codec library is not loaded with so few descriptors free; loading it could abort.
      {"16 open files at most", "ulimit -n 16;", files, "peruton-cli: libavformat.so."},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    CliResult r = RunCli(dir_, c.args);
#else
    CliResult r = RunCli(dir_, c.args, c.prefix);
#endif
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("; every codec counts as not installed\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("再生可"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("640x480"), std::string::npos) << r.out;
  }
}

TEST_F(CliAvi, WalkerErrorsAreReportedLikeReadErrors) {
  std::string zero = dir_.Write("zero.avi", avi(8, 8, strl("vids", "XVID", 0, 25)));
  std::string full = avi(8, 8, strl("vids", "XVID", 1, 25));
  std::string cut = dir_.Write("cut.avi", full.substr(0, full.find("strf") + 8));
  std::string zip = dir_.Write("a.zip", "PK");
  CliResult r =
      RunCli(dir_, "--json " + catalogue_ + Quote(zero) + " " + Quote(cut) + " " + Quote(zip));
  EXPECT_EQ(r.status, 1);
  // Each line names its file, as a walk of many files would not tell them apart otherwise.
  EXPECT_EQ(r.err, "peruton-cli: " + zero + ": ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です\nperuton-cli: " + cut +
                       ": ｽﾄﾘｰﾑからの読み込みｴﾗｰ\n");
  EXPECT_NE(
      r.out.find("\"recognised\":false,\"type_code\":\"\",\"description\":\"\","
                 "\"ext_matches\":null,\"error\":\"ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です\",\"errno_name\":null,"
                 "\"content_type\":\"video/x-msvideo\",\"content_name\":\"AVI 動画\","
                 "\"disguised\":false,"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"error\":\"ｽﾄﾘｰﾑからの読み込みｴﾗｰ\",\"errno_name\":null,"
                       "\"content_type\":\"video/x-msvideo\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"description\":\"ZIP書庫ファイル\""), std::string::npos) << r.out;
}

TEST_F(CliAvi, FfmpegIsLoadedOnlyWhenAnAviFileIsMet) {
#ifdef _WIN32
  GTEST_SKIP() << "FFmpeg is the Linux driver source; on Windows the registry and SYSTEM.INI "
                  "give the driver list (windows_test)";
#else
  // The dynamic loader lists every library it opens under LD_DEBUG=files.
  std::string zip = dir_.Write("a.zip", "PK");
  CliResult plain = RunCli(dir_, Quote(zip), "LD_DEBUG=files");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err.find("libavformat"), std::string::npos);
  EXPECT_EQ(plain.err.find("libavcodec"), std::string::npos);

  CliResult ldd = RunCli(dir_, "", "ldd");
  EXPECT_EQ(ldd.status, 0);
  EXPECT_NE(ldd.out.find("libc.so"), std::string::npos) << ldd.out;
  EXPECT_EQ(ldd.out.find("libav"), std::string::npos) << ldd.out;

  if (!test::FfmpegInstalled()) GTEST_SKIP() << "FFmpeg libraries are not installed";
  CliResult walked = RunCli(dir_, "--json " + Quote(avi_), "LD_DEBUG=files");
  EXPECT_NE(walked.err.find("libavformat"), std::string::npos);
  EXPECT_NE(walked.out.find("再生可"), std::string::npos) << walked.out;
#endif
}

}  // namespace
}  // namespace peruton
