// Writes seed inputs for every fuzz target into DIR/<target>/: AVI files from the tests' builder,
// so the header walk has lists to follow, and for each other target the inputs that reach its
// branches (every signature, CP932 text of each byte class, CRC lengths around the kernels' block
// edges, MD5 lane streams around the padding edges, catalogue and driver lines).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "tests/avi_builder.h"
#include "tests/structure/container_builders.h"

namespace {

class SeedWriter {
 public:
  SeedWriter(const std::filesystem::path& root, const char* target) : dir_(root / target) {
    std::filesystem::create_directories(dir_);
  }

  void operator()(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path dir_;
};

// `n` bytes of a cycle of prime length 251, so no two blocks of a long input are alike.
std::string Cycle(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// `bytes` placed at `offset` after `prefix`, zero-filled between.
std::string At(std::size_t offset, const std::string& bytes, const std::string& prefix = "") {
  std::string s = prefix;
  s.resize(offset, '\0');
  return s + bytes;
}

void WriteHeaderSeeds(const std::filesystem::path& root) {
  using namespace peruton::test;
  SeedWriter write(root, "fuzz_header");
  write("avi_video_audio", avi(640, 480,
                               strl("vids", "XVID", 1001, 30000, "XVID") +
                                   strl("auds", std::string(4, '\0'), 1, 48000)));
  write("avi_dv", avi(720, 576, strl("iavs", "dvsd", 1, 25, "dvsd")));
  write("avi_notes", avi(320, 240, strl("mids", "none", 1, 1) + strl("txts", "none", 1, 1)));
  write("avi_long_strh",
        avi(320, 240, list("strl", chunk("strh", strh_body("vids", "H264", 1, 25, 64)))));
  write("avi_zero_scale", avi(320, 240, strl("vids", "XVID", 0, 25, "XVID")));
  write("wave", chunk("RIFF", "WAVE" + chunk("fmt ", std::string(16, '\0'))));
  write("empty", "");
  write("zip", "PK\x03\x04" + Cycle(60));
  write("lha", At(2, "-lh5-"));
  write("rar", "Rar!\x1A\x07");
  write("cab", "MSCF");
  write("bmp", "BM" + Cycle(100));
  write("jpeg", At(6, "JFIF", "\xFF\xD8\xFF\xE0"));
  write("gif", "GIF89a");
  write("png", std::string("\x89PNG\r\n\x1A\n", 8));
  write("windows_exe", At(80, "This program cannot be run in DOS mode.", "MZ"));
  write("lha_sfx", At(40, "LHA's SFX", "MZ"));
  write("asf", std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16));
  write("ogg", std::string("OggS\0\x02", 6));
  write("longer_than_header", Cycle(1500));
}

void WriteCp932Seeds(const std::filesystem::path& root) {
  SeedWriter write(root, "fuzz_cp932");
  write("ascii", "peruton 0123456789 ~!@#$%^&*()\r\n\t");
  // "ぺるとん" and "解析" as double-byte CP932, then half-width katakana.
  write("double_byte", "\x82\xD8\x82\xE9\x82\xC6\x82\xF1\x89\xF0\x90\xCD");
  write("half_width_katakana", "\xCC\xA7\xB2\xD9\xCA\xDE\xB2\xC4");
  write("lead_byte_at_end", "abc\x82");
  write("bad_trail_byte", "\x82\x20\x81\x7F\xFC\xFD");
  write("unassigned_bytes", "\x80\xA0\xFD\xFE\xFF");
  write("control_bytes", std::string("\0\x01\x1B\x7F", 4));
  write("every_byte", Cycle(256));
}

void WriteCrcSeeds(const std::filesystem::path& root) {
  SeedWriter write(root, "fuzz_crc");
  // The kernels fold 64 and 256 bytes per step and handle the remainder apart.
  for (std::size_t n : {0,   1,   3,   4,   15,  16,  17,  63,  64,  65,  127,  128,
                        129, 255, 256, 257, 319, 320, 321, 511, 512, 513, 1024, 4099}) {
    write("cycle_" + std::to_string(n), Cycle(n));
  }
  write("ones_256", std::string(256, '\xFF'));
  write("zero_register", std::string(4, '\0') + Cycle(300));
}

void WriteChecksumLineSeeds(const std::filesystem::path& root) {
  SeedWriter write(root, "fuzz_checksum_lines");
  const std::string sha256(64, 'a');
  write("gnu", "\x02" + sha256 + "  a.txt\n" + sha256 + " *b c\r\n# comment\n\n");
  write("one_blank", "\x02" + sha256 + " a\n" + sha256 + "  b\n");
  write("escaped",
        "\x02\\" + sha256 + "  a\\nb\\\\c\n\\SHA1 (x\\ry) = " + std::string(40, 'b') + "\n");
  write("bsd", "\x02MD5 (a (1)) = " + std::string(32, 'C') +
                   "\nSHA512(x) = " + std::string(128, 'd') + "\n");
  write("sfv", "\x02; cksfv\nb c.txt CBF43926\n");
  write("stdin_dash", "\x01" + sha256 + "  -\n");
}

// The 16-bit big-endian values fuzz_md5_lanes reads: the stream count, then for each stream its
// length (below 200, or a multiple of 4 when the top bit is set) and its piece length.
std::string Values16(std::initializer_list<std::uint16_t> values) {
  std::string s;
  for (std::uint16_t v : values) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
  }
  return s;
}

void WriteMd5LaneSeeds(const std::filesystem::path& root) {
  SeedWriter write(root, "fuzz_md5_lanes");
  write("empty", "");
  write("one_stream", Values16({0, 3, 1}));
  // A block holds 64 bytes and the padding needs 9: lengths 55 and 56 split one block from two.
  write("padding_edges", Values16({5, 55, 64, 56, 1, 63, 7, 64, 8191, 119, 3}));
  write("uneven_lanes", Values16({8, 0, 1, 199, 2, 0x8000 | 40, 100, 1, 9000, 120, 17, 65, 64,
                                  0x8000 | 2100, 4096, 5, 5}));
  write("many_streams", Values16({39}) + Cycle(400));
}

void WriteFourccSeeds(const std::filesystem::path& root) {
  SeedWriter write(root, "fuzz_fourcc");
  write("catalogue",
        "XVID Xvid MPEG-4 Part 2\nDIVX DivX 4\nDX50 DivX 5\nMP42 Microsoft MPEG-4 v2\n");
  write("catalogue_crlf", "XVID Xvid\r\nH264 H.264\r\n\r\ndvsd DV\r\n");
  write("drivers",
        "vidc.xvid = mpeg4\nvidc.divx = mpeg4\nvidc.mp42 = msmpeg4v2\nvidc.h264 = h264\n");
  write("mixed", "XVID Xvid\nvidc.XVID = mpeg4\nDX50 DivX 5\nvidc.divx = mpeg4\nMP43 v3\n");
  write("short_lines", "X\nXV\nXVI\nXVID\nXVID \n");
  write("no_final_newline", "XVID Xvid");
  write("nul_bytes", std::string("XVID\0Xvid\n\0\0\0\0", 14));
}

// A big-endian 32-bit number, as a mime.cache holds them.
std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A small mime.cache of version 1.2: two rules, one with a masked matchlet and a child; a
// literal, a glob and a suffix tree of "*.sd"; every other list empty (at 252).
std::string MimeCache() {
  std::string cache = std::string("\0\x01\0\x02", 4) + std::string(36, '\0');
  for (std::uint32_t at = 4; at < 40; at += 4) cache.replace(at, 4, Be32(252));
  cache.replace(24, 4, Be32(40));                       // the magic list follows the header
  cache += Be32(2) + Be32(64) + Be32(52);               // two rules from 52
  cache += Be32(80) + Be32(200) + Be32(1) + Be32(84);   // rule 1 at 52: one matchlet at 84
  cache += Be32(50) + Be32(220) + Be32(1) + Be32(116);  // rule 2 at 68: one matchlet at 116
  cache.resize(84, '\0');
  cache += Be32(0) + Be32(1) + Be32(1) + Be32(4) + Be32(240) + Be32(0) + Be32(1) + Be32(148);
  cache += Be32(0) + Be32(8) + Be32(1) + Be32(2) + Be32(244) + Be32(246) + Be32(0) + Be32(0);
  cache += Be32(4) + Be32(4) + Be32(1) + Be32(2) + Be32(248) + Be32(0) + Be32(0) + Be32(0);
  cache.resize(200, '\0');
  cache += std::string("image/x-seed\0", 13);
  cache.resize(220, '\0');
  cache += std::string("text/x-seed\0", 12);
  cache.resize(240, '\0');
  cache += "SEED" + std::string("AB") + std::string("\xDF\xDF", 2) + "OK";
  cache.resize(252, '\0');
  cache += Be32(0);                                        // 252: the empty list
  cache += Be32(1) + Be32(320) + Be32(200) + Be32(50);     // 256: literal list
  cache += Be32(1) + Be32(330) + Be32(220) + Be32(0x132);  // 272: glob list, case-sensitive
  cache += Be32(1) + Be32(296);                            // 288: suffix tree, one root
  cache += Be32('d') + Be32(1) + Be32(308);                // 296: 'd'
  cache += Be32('s') + Be32(1) + Be32(340);                // 308: 's'
  cache.resize(320, '\0');
  cache += std::string("Seedfile\0", 9);
  cache.resize(330, '\0');
  cache += std::string("*.s[0-9]*\0", 10);
  cache.resize(340, '\0');
  cache += Be32('.') + Be32(1) + Be32(352);  // 340: '.'
  cache += Be32(0) + Be32(200) + Be32(50);   // 352: leaf
  cache.replace(12, 4, Be32(256));
  cache.replace(20, 4, Be32(272));
  cache.replace(16, 4, Be32(288));
  return cache;
}

// A cache whose one magic rule shares its two children over `levels` levels.
std::string SharedChildrenCache(int levels) {
  std::string cache = std::string("\0\x01\0\x02", 4) + std::string(36, '\0');
  for (std::uint32_t at = 4; at < 40; at += 4) cache.replace(at, 4, Be32(40));
  cache += Be32(0) + std::string("x/y\0A", 5);
  std::uint32_t children = 0, count = 0;
  for (int level = 0; level < levels; ++level) {
    const auto at = static_cast<std::uint32_t>(cache.size());
    for (int k = 0; k < 2; ++k) {
      cache +=
          Be32(0) + Be32(1) + Be32(1) + Be32(1) + Be32(48) + Be32(0) + Be32(count) + Be32(children);
    }
    children = at;
    count = 2;
  }
  const auto rules = static_cast<std::uint32_t>(cache.size());
  cache += Be32(50) + Be32(44) + Be32(count) + Be32(children);
  cache.replace(24, 4, Be32(static_cast<std::uint32_t>(cache.size())));
  cache += Be32(1) + Be32(0) + Be32(rules);
  return cache;
}

void WriteMimeCacheSeeds(const std::filesystem::path& root) {
  SeedWriter write(root, "fuzz_mime_cache");
  write("small_cache", MimeCache());
  std::string looped = MimeCache();
  looped.replace(84 + 28, 4, Be32(84));  // a child that is its own parent
  write("looped_children", looped);
  write("old_version", std::string("\0\x01\0\x01", 4) + MimeCache().substr(4));
  for (std::size_t cut : {39, 64, 100, 260, 300, 350}) {
    write("cut_" + std::to_string(cut), MimeCache().substr(0, cut));
  }
  write("shared_children_4", SharedChildrenCache(4));
  write("shared_children_24", SharedChildrenCache(24));
}

}  // namespace

// Containers the tests' builders make, beside the real files the replays also read: an ODF
// package, a JAR, an unmended archive after other bytes, ZIP64; compound files of Word and MSI,
// with 512- and 4096-byte sectors.
void WriteContainerSeeds(const std::filesystem::path& root) {
  using namespace peruton::test;
  SeedWriter zip(root, "fuzz_zip_directory");
  const std::vector<ZipItem> odf = {Stored("mimetype", "application/vnd.oasis.opendocument.text"),
                                    Deflated("content.xml", "<office:document-content/>"),
                                    Deflated("META-INF/manifest.xml", "<manifest:manifest/>")};
  zip("odf", Zip(odf));
  zip("jar", Zip({Deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"),
                  Stored("Main.class", "\xca\xfe\xba\xbe")}));
  zip("before_unmended", Zip(odf, {"\x89PNG\r\n\x1a\n", "a comment", "", false}));
  zip("zip64", Zip(odf, Zip64Options()));
  SeedWriter ole(root, "fuzz_ole_directory");
  ole("word", BuildOle(RootWith({OleNode{u"WordDocument", 2}, OleNode{u"1Table", 2}})).bytes);
  ole("msi_4096", BuildOle(RootWith({OleNode{u"SummaryInformation", 2}},
                                    Clsid(0x000C1084, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46})),
                           kSectors4096)
                      .bytes);
}

// The formats whose ends are found, each clean and with bytes after its end that do not close
// it, so that the walks past the closing bytes are fuzzed too.
void WriteFormatEndSeeds(const std::filesystem::path& root) {
  using namespace std::string_literals;
  SeedWriter write(root, "fuzz_format_end");
  const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\0IEND\xae\x42\x60\x82"s;
  write("png", png);
  write("png_then_data", png + "PK\x03\x04 data");
  write("jpeg_then_data",
        "\xff\xd8\xff\xe0\0\x04"
        "ab\xff\xda\0\x02\x12\x34\xff\xd9tail"s);
  write("gif_then_data", "GIF89a\x01\0\x01\0\0\0\0;tail"s);
  write("riff_then_data", "RIFF\x04\0\0\0WAVEtail"s);
  write("pdf_then_data", "%PDF-1.4\n%%EOF\ntail"s);
  write("elf_then_data", At(64, "tail",
                            "\x7f"
                            "ELF\x02\x01\x01"s));
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::filesystem::path root(argv[1]);
  WriteHeaderSeeds(root);
  WriteCp932Seeds(root);
  WriteCrcSeeds(root);
  WriteFourccSeeds(root);
  WriteMimeCacheSeeds(root);
  WriteMd5LaneSeeds(root);
  WriteChecksumLineSeeds(root);
  WriteContainerSeeds(root);
  WriteFormatEndSeeds(root);
  return 0;
}
