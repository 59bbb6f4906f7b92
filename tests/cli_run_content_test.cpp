// peruton-cli's run (RunCli) called in-process on content types and the name's judgement:
// --only/--fail-on disguised, the JSON keys, the text line, the CSV check column, error rows,
// standard input, and lists of paths. Their options are parsed alone in cli_units_test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "avi_builder.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/sink.h"
#include "platform/error_text.h"
#include "testutil.h"

namespace peruton {
namespace {

// Exercises the command-line run without starting a process. Argument strings go through the real
// option parser, the run writes into two string sinks, and the exit status comes back with both
// texts for comparison. The fixture supplies four small files whose names and contents agree,
// clash or give no extension to judge, and the tests feed them through text, JSON and CSV output.
// Standard input is replaced by an in-memory stream handed over through the run's hooks.
struct RunResult {
  int status;
  std::string out, err;
};

// Standard input holding `bytes`.
class BytesInput final : public InputFile {
 public:
  // Takes its own copy of the bytes, so the stream does not depend on the caller's string once it
  // is built.
  explicit BytesInput(std::string bytes) : bytes_(std::move(bytes)) {}
  // Reports what has been read so far, not the total, so a caller cannot learn the length before
  // reaching the end. After one 10-byte read of a 29-byte input it says 10.
  std::uint64_t Size() const override { return position_; }
  // Clamps the request to what is left. With 29 bytes held, reads of 20 return 20, then 9, then 0,
  // and that 0 marks the end. The position never passes the end, so the subtraction cannot wrap.
  std::size_t Read(void* buffer, std::size_t n) override {
    n = std::min(n, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::uint64_t Position() const override { return position_; }
  // Gives nothing at any offset: this input can only be read forwards through Read.
  std::size_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Parses and runs `args` as if typed after the program name. `input`, when given, must stay alive
// until the call returns, because the hook keeps only the pointer.
RunResult RunIn(std::vector<std::string> args, const std::string* input = nullptr) {
  std::vector<const char*> argv{"peruton-cli"};
#ifdef _WIN32
  // One job: QtCore used from worker threads can hang this test program's exit under Wine
  // (peruton-cli itself ends without the libraries' exit code); the jobs are tested on Linux.
  argv.push_back("--jobs=1");
#endif
  // The pointers refer to the strings in `args`, which is a by-value parameter and so outlives
  // both the parse and the run. It must not be changed after this loop.
  for (const std::string& a : args) argv.push_back(a.c_str());
  const auto options = ParseCliOptions(static_cast<int>(argv.size()), argv.data());
  // A rejected command line marks the test as failed but still returns, with status 0 and empty
  // texts. A test that expects a parse error therefore has to call ParseCliOptions itself.
  if (!options) {
    ADD_FAILURE() << options.Error().text;
    return {};
  }
  RunHooks hooks;
  // Each call of the hook builds a new stream from the start of the text. Without `input` the hook
  // stays unset.
  if (input) hooks.standard_input = [input] { return std::make_unique<BytesInput>(*input); };
  StringSink out, err;
  const int status = RunCli(*options, out, err, hooks);
  return {status, out.Text(), err.Text()};
}

// The length is passed explicitly because the bytes contain NULs, at which a plain literal
// conversion would stop. 29 is the 8-byte signature, 8 bytes of chunk length and name, and 13
// bytes of header data.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
// Also 29 bytes long, so the size shown in the expected output is the same for the PNG and the PDF
// files.
const std::string kPdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";

// The directory must be declared before the file members: their initialisers write into it, and
// members are initialised in declaration order. Every test gets a new fixture, hence fresh files.
class RunCliContent : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::string png_ = dir_.Write("photo.png", kPng);
  std::string pdf_as_png_ = dir_.Write("invoice.png", kPdf);
  std::string png_as_pdf_ = dir_.Write("report.pdf", kPng);
  std::string plain_ = dir_.Write("notes", "just some words\n");
};

// Running with and without --content against the same expectations shows that content keys are on
// by default.
TEST_F(RunCliContent, JsonKeysFollowTheOtherKeysByDefault) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json"}, std::vector<std::string>{"--json", "--content"}}) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {png_, pdf_as_png_, plain_});
    const RunResult r = RunIn(all);
    EXPECT_EQ(r.status, 0);
    // Starting each expected piece with the errno_name key, and ending it with the closing brace,
    // pins the content keys to the end of the object.
    const std::string tail = ",\"errno_name\":null";
    EXPECT_NE(r.out.find(tail + ",\"content_type\":\"image/png\",\"content_name\":\"PNG 画像\","
                                "\"disguised\":false,\"expected_extensions\":[\".png\"],\"trailing\":null}\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(tail +
                         ",\"content_type\":\"application/pdf\",\"content_name\":\"PDF "
                         "ドキュメント\",\"disguised\":true,\"expected_extensions\":[\".pdf\"],\"trailing\":null}\n"),
              std::string::npos)
        << r.out;
    // No extension: the content is known, the name says nothing.
    EXPECT_NE(r.out.find(tail + ",\"content_type\":\"text/plain\",\"content_name\":\"平文テキス"
                                "トドキュメント\",\"disguised\":null,\"expected_extensions\":"
                                "[\".txt\",\".asc\"],\"trailing\":null}\n"),
              std::string::npos)
        << r.out;
  }
  // Left out: no content keys.
  EXPECT_EQ(RunIn({"--json", "--no-content", png_}).out.find("content_type"), std::string::npos);
}

TEST_F(RunCliContent, ExplainSaysWhy) {
  // The literal is split after \x7f because E is a hex digit and would be taken into the escape.
  // 20 written bytes and 44 zeros make 64, the size of a 64-bit ELF header.
  const std::string lib =
      dir_.Write("libz.so.1", std::string("\x7f"
                                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0",
                                          20) +
                                  std::string(44, '\0'));
  const RunResult text = RunIn({"--explain", lib, pdf_as_png_, plain_});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("  名前の型: application/x-sharedlib\n  内容の根拠: 署名\n"
                          "  一致の理由: 同じ種類 (ELF): application/x-sharedlib\n"),
            std::string::npos)
      << text.out;
  // The basis line is followed directly by the size: a file whose content does not fit its name
  // gets no line giving a reason for a match.
  EXPECT_NE(
      text.out.find("  内容: PDF ドキュメント (application/pdf) 偽装の疑い、本来の拡張子 .pdf\n"
                    "  名前の型: image/png\n  内容の根拠: 署名\n  Size"),
      std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  名前の型: なし\n  内容の根拠: テキストから推定\n  Size"),
            std::string::npos)
      << text.out;
  const RunResult json = RunIn({"--json", "--explain", png_, pdf_as_png_});
  EXPECT_NE(json.out.find("\"name_types\":[\"image/png\"],\"content_source\":\"signature\","
                          "\"container_evidence\":[],\"container_damage\":null,"
                          "\"link\":\"same\",\"link_type\":\"image/png\",\"family\":null}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"name_types\":[\"image/png\"],\"content_source\":\"signature\","
                          "\"container_evidence\":[],\"container_damage\":null,"
                          "\"link\":null,\"link_type\":null,\"family\":null}"),
            std::string::npos)
      << json.out;
  // The conflict must be found whichever option comes first, and all four pairs give the same
  // message.
  for (std::vector<const char*> args :
       {std::vector<const char*>{"--no-content", "--explain"},
        std::vector<const char*>{"--no-content", "--only", "disguised"},
        std::vector<const char*>{"--fail-on=disguised", "--no-content"},
        std::vector<const char*>{"--no-content", "--only", "trailing"}}) {
    args.insert(args.begin(), "peruton-cli");
    args.push_back(png_.c_str());
    const auto options = ParseCliOptions(static_cast<int>(args.size()), args.data());
    ASSERT_FALSE(options);
    EXPECT_EQ(options.Error().text,
              "--no-content cannot be combined with disguised, trailing or --explain");
  }
}

TEST_F(RunCliContent, OnlyAndFailOnDisguised) {
  // --only drops the genuine PNG and the file without an extension from the output, while
  // --fail-on turns the two remaining files into status 3.
  const RunResult r = RunIn(
      {"--only", "disguised", "--fail-on", "disguised", png_, pdf_as_png_, png_as_pdf_, plain_});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, pdf_as_png_ +
                       "\n  種類: 判別できませんでした\n"
                       "  内容: PDF ドキュメント (application/pdf) 偽装の疑い、本来の拡張子 .pdf\n"
                       "  Size：29\n  拡張子：.png\n" +
                       png_as_pdf_ +
                       "\n  種類: PNG画像ァイル\n  拡張子の一致: 不一致\n"
                       "  内容: PNG 画像 (image/png) 偽装の疑い、本来の拡張子 .png\n"
                       "  Size：29\n  拡張子：.pdf\n");
  // A disguised file is also of its twelve-kind kind.
  EXPECT_NE(RunIn({"--only", "mismatch", "--json", "--content", png_as_pdf_}).out, "");
  // A file without an extension has no verdict, and that does not count as disguised.
  EXPECT_EQ(RunIn({"--fail-on", "disguised", png_, plain_}).status, 0);
}

TEST_F(RunCliContent, CsvFillsTheCheckColumn) {
  // The three rows cover the three outcomes in the check column: a match, a suspicion naming the
  // real content, and an empty cell where there is no extension. The single space before it is the
  // digest cell when no digest was asked for.
  const RunResult r = RunIn({"--csv", "--content", png_, png_as_pdf_, plain_});
  EXPECT_EQ(r.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
            "photo.png,29,.png,PNG画像ァイル, ,一致," +
                png_ + "\r\nreport.pdf,29,.pdf,PNG画像ァイル, ,偽装の疑い：PNG 画像," +
                png_as_pdf_ + "\r\nnotes,16,,, ,," + plain_ + "\r\n");
}

TEST_F(RunCliContent, SortedRowsKeepTheirContent) {
  // The arguments are given against name order, so photo.png can only come first if the sort took
  // place.
  const RunResult r = RunIn({"--json", "--content", "--sort", "name", png_as_pdf_, png_});
  EXPECT_LT(r.out.find("photo.png"), r.out.find("report.pdf")) << r.out;
  EXPECT_NE(r.out.find("\"content_type\":\"image/png\",\"content_name\":\"PNG 画像\","
                       "\"disguised\":true,\"expected_extensions\":[\".png\"],\"trailing\":null}"),
            std::string::npos)
      << r.out;
}

// An AVI whose walk fails is an error row, and still disguised when so named.
TEST_F(RunCliContent, ErrorRowsKeepTheirContent) {
  using namespace test;
  // The zero passed for the stream leads to the frame-rate scale error expected below, while the
  // content is still recognised as AVI under a .jpg name.
  const std::string zero = dir_.Write("holiday.jpg", avi(8, 8, strl("vids", "XVID", 0, 25)));
  const RunResult r = RunIn({"--json", "--only", "disguised", zero});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"error\":\"ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"content_type\":\"video/x-msvideo\""), std::string::npos) << r.out;
  // The text stops after the first extension and its comma, so further entries may follow without
  // being checked.
  EXPECT_NE(r.out.find("\"disguised\":true,\"expected_extensions\":[\".avi\","), std::string::npos)
      << r.out;
}

TEST_F(RunCliContent, StandardInputHasContentButNoName) {
  const std::string input = kPdf;
  // The same bytes named invoice.png are judged disguised; here there is no name to compare, so
  // the verdict is null.
  const RunResult r = RunIn({"--json", "--content", "-"}, &input);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"content_type\":\"application/pdf\",\"content_name\":\"PDF ドキュメン"
                       "ト\",\"disguised\":null,\"expected_extensions\":[\".pdf\"],\"trailing\":null}"),
            std::string::npos)
      << r.out;
}

TEST_F(RunCliContent, PathsFromLists) {
  const std::string missing = dir_.Path("gone.pdf");
  struct Case {
    const char* name;
    std::string option;
    std::string list;
    bool on_stdin;
  };
  // The first list holds an empty line, which must yield no row. The NULs are added as characters,
  // since adding the literal "\0" would append nothing. Two lists lack the final terminator, and
  // their last path must still count.
  const std::vector<Case> cases = {
      {"lines", "--files-from", png_ + "\n" + missing + "\n\n" + png_as_pdf_ + "\n", false},
      {"last line without its end", "--files-from", png_ + "\n" + missing + "\n" + png_as_pdf_,
       false},
      {"NUL-ended", "--files0-from", png_ + '\0' + missing + '\0' + png_as_pdf_ + '\0', false},
      {"standard input", "--files0-from", png_ + '\0' + missing + '\0' + png_as_pdf_, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = dir_.Write("list", c.list);
    // The list is passed as standard input in every case, but only the case that names "-" asks
    // for it.
    const RunResult r = RunIn({"--csv", c.option, c.on_stdin ? "-" : list}, &c.list);
    EXPECT_EQ(r.status, 1);  // gone.pdf is not there
    EXPECT_EQ(r.err, "peruton-cli: " + missing + ": " + ErrorReason(2) + "\n");
    // The missing file keeps its row in list order, with size 0 and no verdict, and the path after
    // it is still processed.
    EXPECT_EQ(r.out,
              "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
              "photo.png,29,.png,PNG画像ァイル, ,一致," +
                  png_ + "\r\ngone.pdf,0,.pdf,, ,," + missing +
                  "\r\nreport.pdf,29,.pdf,PNG画像ァイル, ,偽装の疑い：PNG 画像," + png_as_pdf_ +
                  "\r\n");
  }
  // The arguments come first, then the list.
  const std::string list = dir_.Write("list", png_as_pdf_ + "\n");
  // The option is written before the file argument, yet photo.png from the argument precedes
  // report.pdf from the list.
  const RunResult both = RunIn({"--csv", "--files-from", list, png_});
  EXPECT_EQ(both.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
            "photo.png,29,.png,PNG画像ァイル, ,一致," +
                png_ + "\r\nreport.pdf,29,.pdf,PNG画像ァイル, ,偽装の疑い：PNG 画像," +
                png_as_pdf_ + "\r\n");
  // A list that cannot be opened fails the run with the system's reason.
  const RunResult gone = RunIn({"--files-from", dir_.Path("no-list")});
  EXPECT_EQ(gone.status, 1);
  // Only the start of the message is compared, because the reason after the colon is the system's
  // own text.
  EXPECT_EQ(gone.err.rfind("peruton-cli: ﾌｧｲﾙ " + dir_.Path("no-list") + " は開けません: ", 0), 0u)
      << gone.err;
}

}  // namespace
}  // namespace peruton
