// Where formats end and what follows them: small files real tools made, and byte builders that
// pad, extend or damage them.
//
// The fixtures in fixtures/end/ were made with ImageMagick 6.9.11, exiftool 12.57, libjpeg-turbo
// 2.1.5, FFmpeg 5.1, Info-ZIP zip 3.0, qpdf 11.3, mingw-w64 gcc 12 with binutils 2.40,
// osslsigncode 2.9 and gcc 12:
//   clean.png             convert -size 16x16 gradient:red-blue clean.png
//   exif_thumbnail.jpg    convert -size 48x32 gradient:white-navy -quality 85 base.jpg; an 8x8
//                         thumb.jpg; exiftool -o exif_thumbnail.jpg "-ThumbnailImage<=thumb.jpg"
//                         base.jpg (the thumbnail's own EOI lies inside APP1)
//   progressive.jpg       convert -size 32x32 plasma:fractal -seed 7 -interlace Plane -quality 60
//   restart.jpg           convert -size 32x32 plasma:fractal -seed 3 ppm:- | cjpeg -restart 1
//   clean.gif             convert -size 16x16 gradient:red-blue clean.gif
//   animated.gif          convert -delay 10 -size 8x8 xc:red xc:blue -loop 0 animated.gif
//   v3.bmp, v5.bmp        convert -size 8x6 gradient:red-blue BMP3:v3.bmp (40-byte header),
//                         BMP:v5.bmp (124-byte header)
//   v5_profile.bmp        convert -size 8x6 gradient:red-blue -profile sRGB2014.icc BMP:x.bmp
//                         (Qt's sRGB2014.icc, stored after the pixels)
//   os2.bmp               the same as BMP2:os2.bmp (12-byte OS/2 header)
//   rle8.bmp              convert -size 16x16 gradient:red-blue -colors 8 -type Palette
//                         -compress RLE BMP3:rle8.bmp
//   clean.wav             ffmpeg -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.050125
//                         -ac 1 -c:a pcm_u8 clean.wav (401 bytes of samples: a pad byte)
//   clean.avi             ffmpeg -f lavfi -i testsrc=size=16x16:rate=1 -frames:v 1 -c:v mjpeg
//   clean.zip             zip -X clean.zip hello.txt second.txt
//   clean.pdf             qpdf on a one-page PDF written by hand; linearized.pdf with
//                         qpdf --linearize (two %%EOF)
//   program_symbols.exe   x86_64-w64-mingw32-gcc -Os -nostdlib -e start (PE32+ with a COFF
//                         symbol table); program_stripped.exe the same with -s
//   program32.exe         x86_64-w64-mingw32-gcc -m32 -c, then i686-w64-mingw32-ld (PE32)
//   program_signed.exe    osslsigncode sign on program_stripped.exe (a certificate table)
//   program.elf           gcc -Os -nostdlib -static -Wl,--build-id=none
//                         -Wl,-z,max-page-size=64; program_stripped.elf by strip
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "container_builders.h"
#include "platform/file.h"
#include "structure/format_end.h"

namespace peruton {
namespace {

std::string Fixture(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(__FILE__).parent_path() / "fixtures" / "end" / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << path << " cannot be read";
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The n-byte number `value`, little- or big-endian, written at `at` of `bytes`.
void Put(std::string& bytes, std::size_t at, std::uint64_t value, int n, bool big = false) {
  for (int i = 0; i < n; ++i) {
    const int shift = 8 * (big ? n - 1 - i : i);
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> shift & 0xff);
  }
}
std::string Number(std::uint64_t value, int n, bool big = false) {
  std::string bytes(static_cast<std::size_t>(n), '\0');
  Put(bytes, 0, value, n, big);
  return bytes;
}
std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Bytes that are data from the first one on, the same on every run.
std::string RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xff);
  bytes[0] = 'R';
  return bytes;
}

std::optional<FormatEnd> EndOf(const std::string& bytes, std::size_t head_bytes = 4096) {
  const std::unique_ptr<InputFile> file = HeldBytesFile(bytes, bytes.size());
  return FindFormatEnd(std::string_view(bytes).substr(0, std::min(head_bytes, bytes.size())),
                       *file);
}
std::optional<TrailingData> TrailingOf(const std::string& bytes, std::size_t head_bytes = 4096) {
  const std::unique_ptr<InputFile> file = HeldBytesFile(bytes, bytes.size());
  return FindTrailingData(std::string_view(bytes).substr(0, std::min(head_bytes, bytes.size())),
                          *file);
}

// ---- Builders

// `pdf` followed by an incremental update that replaces object 4 and has its own
// cross-reference section and trailer, closed by a second %%EOF.
std::string WithIncrementalUpdate(const std::string& pdf) {
  const std::size_t startxref = pdf.rfind("startxref");
  const std::size_t number_at = pdf.find_first_of("0123456789", startxref);
  const std::string previous =
      pdf.substr(number_at, pdf.find_first_not_of("0123456789", number_at) - number_at);
  std::string update =
      "4 0 obj\n<< /Length 24 >>\nstream\n1 0 0 rg 9 9 54 54 re f\nendstream\nendobj\n";
  std::string offset = std::to_string(pdf.size());
  const std::string xref_at = std::to_string(pdf.size() + update.size());
  update += "xref\n4 1\n" + std::string(10 - offset.size(), '0') + offset + " 00000 n\r\n" +
            "trailer\n<< /Size 5 /Root 1 0 R /Prev " + previous + " >>\nstartxref\n" + xref_at +
            "\n%%EOF\n";
  return pdf + update;
}

// A multi-picture JPEG as cameras and gain-map writers store one: `first` with an APP2 "MPF"
// segment after its SOI whose MPEntry list names `second`, stored after the first image's EOI.
std::string MultiPicture(const std::string& first, const std::string& second) {
  // A little-endian TIFF header, an IFD of one entry (MPEntry: tag B002, UNDEFINED, 32 bytes at
  // offset 26 of the TIFF header), no next IFD, then the two 16-byte entries.
  std::string tiff = std::string("II*\0", 4) + Number(8, 4) + Number(1, 2) + Number(0xb002, 2) +
                     Number(7, 2) + Number(32, 4) + Number(26, 4) + Number(0, 4);
  const std::size_t segment = 2 + 2 + 4 + tiff.size() + 32;
  const std::size_t tiff_at = 2 + 2 + 2 + 4;  // SOI, marker, length, "MPF\0"
  const std::size_t first_size = first.size() + segment;
  tiff += Number(0x20030000, 4) + Number(first_size, 4) + Number(0, 4) + Number(0, 4);
  tiff += Number(0x00020000, 4) + Number(second.size(), 4) + Number(first_size - tiff_at, 4) +
          Number(0, 4);
  return first.substr(0, 2) + "\xff\xe2" + Number(segment - 2, 2, true) + std::string("MPF\0", 4) +
         tiff + first.substr(2) + second;
}

// A small ELF file laid out as a linker lays one out: the file header, one PT_LOAD program
// header over the header and 16 bytes of code, then the section header table (null, .text,
// .bss) at the file's end. With `extended_counts` the counts live in section 0 (e_shnum 0,
// e_phnum 0xFFFF); with `comment_after_table`, a .comment section no segment covers follows
// the table.
struct ElfLayout {
  bool wide = true;
  bool big = false;
  bool extended_counts = false;
  bool comment_after_table = false;
};
std::string ElfFile(const ElfLayout& layout) {
  const bool w = layout.wide, big = layout.big;
  const int word = w ? 8 : 4;
  const std::size_t header = w ? 64 : 52, ph = w ? 56 : 32, sh = w ? 64 : 40;
  const std::size_t code_at = header + ph, table_at = code_at + 16;
  const std::size_t sections = layout.comment_after_table ? 4 : 3;
  const std::size_t comment_at = table_at + sections * sh;
  const std::string comment("GCC: (peruton) 12\0", 18);
  std::string elf(comment_at + (layout.comment_after_table ? comment.size() : 0), '\0');
  elf.replace(0, 4, "\177ELF");
  elf[4] = w ? 2 : 1;
  elf[5] = big ? 2 : 1;
  elf[6] = 1;
  auto put = [&](std::size_t at, std::uint64_t value, int n) { Put(elf, at, value, n, big); };
  put(16, 2, 2);                      // e_type: executable
  put(18, w ? 62 : 3, 2);             // e_machine
  put(20, 1, 4);                      // e_version
  put(24, 0x400000 + code_at, word);  // e_entry
  put(w ? 32 : 28, header, word);     // e_phoff
  put(w ? 40 : 32, table_at, word);   // e_shoff
  const std::size_t sizes = w ? 52 : 40;
  put(sizes, header, 2);                                     // e_ehsize
  put(sizes + 2, ph, 2);                                     // e_phentsize
  put(sizes + 4, layout.extended_counts ? 0xffff : 1, 2);    // e_phnum
  put(sizes + 6, sh, 2);                                     // e_shentsize
  put(sizes + 8, layout.extended_counts ? 0 : sections, 2);  // e_shnum
  // The program header: PT_LOAD from 0 over the header and the code.
  put(header, 1, 4);
  put(header + (w ? 8 : 4), 0, word);
  put(header + (w ? 32 : 16), table_at, word);
  put(header + (w ? 40 : 20), table_at + 0x100, word);
  elf.replace(code_at, 16, std::string(16, '\x90'));
  // The sections: type at 4, offset and size where the class puts them.
  auto section = [&](std::size_t i, std::uint64_t type, std::uint64_t offset, std::uint64_t size) {
    const std::size_t at = table_at + i * sh;
    put(at + 4, type, 4);
    put(at + (w ? 24 : 16), offset, word);
    put(at + (w ? 32 : 20), size, word);
  };
  if (layout.extended_counts) {
    section(0, 0, 0, sections);
    put(table_at + (w ? 44 : 28), 1, 4);  // sh_info: the program header count
  }
  section(1, 1, code_at, 16);      // .text, PROGBITS
  section(2, 8, table_at, 0x100);  // .bss, NOBITS: takes no room in the file
  if (layout.comment_after_table) {
    section(3, 1, comment_at, comment.size());
    elf.replace(comment_at, comment.size(), comment);
  }
  return elf;
}

// A RIFF 'AVIX' chunk as an OpenDML AVI over 1 GB continues in, holding a 'movi' list of `n`
// bytes.
std::string AvixChunk(std::size_t n) {
  return "RIFF" + Number(4 + 12 + n, 4) + "AVIX" + "LIST" + Number(4 + n, 4) + "movi" +
         std::string(n, '\x01');
}

// `bytes` with the n-byte little-endian number at `at` replaced.
std::string Patched(std::string bytes, std::size_t at, std::uint64_t value, int n) {
  Put(bytes, at, value, n);
  return bytes;
}

// The offset of the PE section table and of the section header `i` in it.
std::size_t PeSection(const std::string& pe, std::size_t i) {
  const std::size_t coff = Le32At(pe, 0x3c) + 4;
  const std::size_t optional_size =
      static_cast<unsigned char>(pe[coff + 16]) | static_cast<std::size_t>(pe[coff + 17]) << 8;
  return coff + 20 + optional_size + 40 * i;
}

// ---- Clean files

struct CleanCase {
  std::string name;
  std::string bytes;
  const char* format;
};

std::vector<CleanCase> CleanFiles() {
  std::vector<CleanCase> cases = {
      {"clean.png", Fixture("clean.png"), "PNG"},
      {"exif_thumbnail.jpg", Fixture("exif_thumbnail.jpg"), "JPEG"},
      {"progressive.jpg", Fixture("progressive.jpg"), "JPEG"},
      {"restart.jpg", Fixture("restart.jpg"), "JPEG"},
      {"clean.gif", Fixture("clean.gif"), "GIF"},
      {"animated.gif", Fixture("animated.gif"), "GIF"},
      {"v3.bmp", Fixture("v3.bmp"), "BMP"},
      {"v5.bmp", Fixture("v5.bmp"), "BMP"},
      {"v5_profile.bmp", Fixture("v5_profile.bmp"), "BMP"},
      {"os2.bmp", Fixture("os2.bmp"), "BMP"},
      {"rle8.bmp", Fixture("rle8.bmp"), "BMP"},
      {"clean.wav", Fixture("clean.wav"), "RIFF"},
      {"clean.avi", Fixture("clean.avi"), "RIFF"},
      {"clean.zip", Fixture("clean.zip"), "ZIP"},
      {"clean.pdf", Fixture("clean.pdf"), "PDF"},
      {"linearized.pdf", Fixture("linearized.pdf"), "PDF"},
      {"program_symbols.exe", Fixture("program_symbols.exe"), "PE"},
      {"program_stripped.exe", Fixture("program_stripped.exe"), "PE"},
      {"program32.exe", Fixture("program32.exe"), "PE"},
      {"program_signed.exe", Fixture("program_signed.exe"), "PE"},
      {"program.elf", Fixture("program.elf"), "ELF"},
      {"program_stripped.elf", Fixture("program_stripped.elf"), "ELF"},
  };
  const std::string v3 = Fixture("v3.bmp");
  cases.push_back({"incremental update.pdf", WithIncrementalUpdate(Fixture("clean.pdf")), "PDF"});
  cases.push_back({"multi-picture.jpg",
                   MultiPicture(Fixture("exif_thumbnail.jpg"), Fixture("restart.jpg")), "JPEG"});
  cases.push_back({"AVI going on in an AVIX chunk", Fixture("clean.avi") + AvixChunk(300), "RIFF"});
  // A fill byte before a stuffed zero in the scan (FF FF 00), which decoders read as data.
  std::string fill = Fixture("restart.jpg");
  fill.insert(fill.find(std::string("\xff\0", 2), fill.find("\xff\xda")), "\xff");
  cases.push_back({"JPEG with fill before a stuffed byte", fill, "JPEG"});
  // An odd RIFF size and the pad byte after it.
  const std::string wav = Fixture("clean.wav");
  cases.push_back({"RIFF of odd size", Patched(wav, 4, wav.size() - 9, 4), "RIFF"});
  cases.push_back({"BMP with a size field of 0", Patched(v3, 2, 0, 4), "BMP"});
  cases.push_back({"BMP with a size field short of its pixels", Patched(v3, 2, 100, 4), "BMP"});
  cases.push_back({"top-down BMP", Patched(v3, 22, 0x100000000 - 6, 4), "BMP"});
  // Where the size field fails, an image size the rows do not fill counts, as far as the file
  // goes; and the ICC profile after the pixels counts.
  cases.push_back({"BMP with a size field of 0 and a stated image size of two more bytes",
                   Patched(Patched(v3, 2, 0, 4), 34, 146, 4) + "\x01\x02", "BMP"});
  cases.push_back({"BMP with a size field of 0 and a stated image size past the file",
                   Patched(Patched(v3, 2, 0, 4), 34, 0x10000000, 4), "BMP"});
  cases.push_back({"BMP with a size field of 0 and a profile after its pixels",
                   Patched(Fixture("v5_profile.bmp"), 2, 0, 4), "BMP"});
  cases.push_back({"PDF with blank lines after %%EOF",
                   Fixture("clean.pdf") + std::string("\r\n \n\0\n", 6), "PDF"});
  for (bool wide : {false, true}) {
    for (bool big : {false, true}) {
      for (bool extended : {false, true}) {
        for (bool comment : {false, true}) {
          const std::string name = std::string("ELF") + (wide ? "64" : "32") +
                                   (big ? " BE" : " LE") +
                                   (extended ? ", counts in section 0" : "") +
                                   (comment ? ", a section after the table" : "");
          cases.push_back({name, ElfFile({wide, big, extended, comment}), "ELF"});
        }
      }
    }
  }
  return cases;
}

TEST(FormatEnd, CleanFilesEndAtTheirSize) {
  for (const CleanCase& c : CleanFiles()) {
    SCOPED_TRACE(c.name);
    const std::optional<FormatEnd> end = EndOf(c.bytes);
    ASSERT_TRUE(end);
    EXPECT_STREQ(end->format, c.format);
    EXPECT_EQ(end->end, c.bytes.size());
    EXPECT_FALSE(TrailingOf(c.bytes));
  }
}

// ---- Data appended to clean files

TEST(TrailingData, AppendedDataStartsWhereTheFormatEnds) {
  const std::vector<std::pair<const char*, std::string>> payloads = {
      {"a ZIP archive", Fixture("clean.zip")},
      {"a program", Fixture("program_stripped.exe")},
      {"random bytes", RandomBytes(300, 1)},
      // After a PDF, the %%EOF then straddles the start of the last KiB.
      {"1020 random bytes", RandomBytes(1020, 6)},
      // More than a PDF's last KiB and than one block: the search goes back block by block.
      {"100 KiB of random bytes", RandomBytes(100 << 10, 2)},
  };
  for (const CleanCase& carrier : CleanFiles()) {
    for (const auto& [payload_name, payload] : payloads) {
      // A ZIP archive's end is found from its end record, searched for in the last 64 KiB: after
      // more data than that, or after a second archive, it is not its own.
      if (std::string_view(carrier.format) == "ZIP" &&
          (payload.starts_with("PK") || payload.size() > 65535)) {
        continue;
      }
      SCOPED_TRACE(carrier.name + " + " + payload_name);
      const std::string bytes = carrier.bytes + payload;
      // However much of the start the caller holds, the answer is the same.
      for (std::size_t head_bytes : {std::size_t{0}, std::size_t{10}, std::size_t{4096}}) {
        const std::optional<TrailingData> trailing = TrailingOf(bytes, head_bytes);
        ASSERT_TRUE(trailing) << "head of " << head_bytes;
        EXPECT_STREQ(trailing->format, carrier.format);
        EXPECT_EQ(trailing->offset, carrier.bytes.size());
        EXPECT_EQ(trailing->size, payload.size());
        EXPECT_EQ(trailing->head_offset, carrier.bytes.size());
        EXPECT_TRUE(trailing->head == payload.substr(0, kTrailingHeadBytes));
      }
    }
  }
}

// Some writers leave out the pad byte after an odd chunk, and give the RIFF chunk an odd size
// that ends with the file.
TEST(FormatEnd, RiffPadByteMayBeMissingAtTheFilesEnd) {
  const std::string wav = Fixture("clean.wav");
  const std::string unpadded = Patched(wav.substr(0, wav.size() - 1), 4, wav.size() - 9, 4);
  const std::optional<FormatEnd> end = EndOf(unpadded);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->end, unpadded.size());
}

TEST(TrailingData, SecondRiffFileIsDataUnlessItContinuesAnAvi) {
  const std::string wav = Fixture("clean.wav");
  const std::optional<TrailingData> trailing = TrailingOf(wav + wav);
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->offset, wav.size());
  EXPECT_EQ(trailing->size, wav.size());
}

// ---- Zero padding

TEST(TrailingData, ZeroPaddingIsPassedOver) {
  const std::string png = Fixture("clean.png");
  const std::string jpeg = Fixture("progressive.jpg");
  const std::string data = RandomBytes(5000, 3);
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::uint64_t> head_offset;  // none: no trailing data
  };
  const std::vector<Case> cases = {
      {"JPEG filled out with zeros to a block", jpeg + std::string(4096 - jpeg.size(), '\0'),
       std::nullopt},
      {"PNG and one zero", png + std::string(1, '\0'), std::nullopt},
      {"PNG, zeros over a block, then data", png + std::string(70000, '\0') + data,
       png.size() + 70000},
      {"PNG, one zero, then data", png + std::string(1, '\0') + data, png.size() + 1},
      // Past kMaxPaddingBytes the zeros are no longer passed over.
      {"PNG and more zeros than padding may have, then data",
       png + std::string(kMaxPaddingBytes + 10, '\0') + data, png.size() + kMaxPaddingBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TrailingData> trailing = TrailingOf(c.bytes);
    ASSERT_EQ(trailing.has_value(), c.head_offset.has_value());
    if (!trailing) continue;
    EXPECT_EQ(trailing->offset, png.size());
    EXPECT_EQ(trailing->size, c.bytes.size() - png.size());
    EXPECT_EQ(trailing->head_offset, *c.head_offset);
    EXPECT_TRUE(trailing->head == c.bytes.substr(*c.head_offset, kTrailingHeadBytes));
  }
}

// ---- Unsure, damaged and unknown files

TEST(FormatEnd, UnsureOrDamagedFilesGiveNone) {
  const std::string tail = RandomBytes(300, 4);  // puts the walks to work
  const std::string png = Fixture("clean.png");
  const std::string jpeg = Fixture("exif_thumbnail.jpg");
  const std::string gif = Fixture("clean.gif");
  const std::string v3 = Fixture("v3.bmp");
  const std::string wav = Fixture("clean.wav");
  const std::string pe = Fixture("program_stripped.exe");
  const std::string symbols = Fixture("program_symbols.exe");
  const std::string signed_pe = Fixture("program_signed.exe");
  const std::string zip = Fixture("clean.zip");
  const std::size_t pe_header = Le32At(pe, 0x3c);
  const std::size_t last_section = PeSection(pe, 5);
  const std::size_t certificates = pe_header + 24 + 112 + 32;  // PE32+ data directory 4
  std::string elf_huge_table = ElfFile({});
  Put(elf_huge_table, 40, 0xfffffffffffffff0u, 8);  // e_shoff: table_at + size overflows
  std::string elf_segment_past_end = ElfFile({});
  Put(elf_segment_past_end, 64 + 32, 0x100000, 8);  // p_filesz
  std::string elf_extended_without_table = ElfFile({.extended_counts = true});
  Put(elf_extended_without_table, 40, 0, 8);  // e_shoff 0: section 0 cannot hold the counts
  std::string bmp_huge = v3;
  Put(bmp_huge, 18, 0x7fffffff, 4);  // width and height: rows of 2^31 pixels
  Put(bmp_huge, 22, 0x7fffffff, 4);
  Put(bmp_huge, 28, 32, 2);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"text", "Hello, this is no format we end.\n"},
      {"PNG chunk length past the end", Patched(png, 33, 0x7ffffff0, 4) + tail},
      {"PNG chunk length over 2^31", Patched(png, 33, 0x80000000, 4) + tail},
      {"PNG chunk of no letters", Patched(png, 37, 0x01020304, 4) + tail},
      {"PNG cut short", png.substr(0, png.size() - 20)},
      {"PNG without its image header first", std::string(png).replace(12, 4, "IDAT") + tail},
      {"JPEG cut short", jpeg.substr(0, jpeg.size() / 2)},
      {"JPEG segment length past the end", Patched(jpeg, 4, 0xffff, 2) + tail},
      {"JPEG listing a further image past the end",
       MultiPicture(jpeg, Fixture("restart.jpg")).substr(0, jpeg.size() + 200) + tail},
      {"GIF cut short", gif.substr(0, gif.size() - 1)},
      {"GIF with an unknown block", Patched(gif, gif.size() - 1, '!' + 1, 1) + tail},
      {"BMP size field past the file", Patched(v3, 2, 100000, 4)},
      {"BMP of two planes", Patched(v3, 26, 2, 2)},
      {"BMP of 2^31 x 2^31 pixels", bmp_huge},
      {"RIFF size 0xFFFFFFFF of a streaming writer", Patched(wav, 4, 0xffffffff, 4)},
      {"RIFF size 0", Patched(wav, 4, 0, 4)},
      {"RIFF size past the file", Patched(wav, 4, wav.size(), 4)},
      {"PE section past the end", Patched(pe, last_section + 20, 0x2000, 4)},
      {"PE section of 4 GiB", Patched(pe, last_section + 16, 0xffffffff, 4)},
      {"PE symbol table past the end", Patched(symbols, pe_header + 12, 0xfffffff0, 4)},
      {"PE certificate table past the end",
       Patched(signed_pe, certificates + 4, signed_pe.size(), 4)},
      {"MZ without a PE header", Patched(pe, 0x3c, 0x40, 4)},
      {"ELF section table past 2^64", elf_huge_table},
      {"ELF segment past the end", elf_segment_past_end},
      {"ELF counts in a section 0 that is not there", elf_extended_without_table},
      {"ZIP cut short", zip.substr(0, zip.size() - 30)},
      {"PDF without %%EOF", "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(EndOf(bytes));
    EXPECT_FALSE(TrailingOf(bytes));
  }
}

// ---- Reads that fail

TEST(TrailingData, FailedReadsGiveNone) {
  // A BMP's end is read from the head alone, so the reads after it are the ones that fail.
  const std::string bmp = Fixture("v3.bmp");
  const std::string png = Fixture("clean.png");
  const std::string jpeg = Fixture("progressive.jpg");
  const std::string avi = Fixture("clean.avi") + AvixChunk(300);
  const std::string payload = RandomBytes(3000, 5);
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t held;  // the reads deliver no more than this many bytes
    std::uint64_t size;
    bool end_found;  // the failure comes after the format's end
  };
  const std::vector<Case> cases = {
      {"the zero padding", bmp + std::string(100000, '\0') + payload, bmp.size() + 70000,
       bmp.size() + 100000 + payload.size(), true},
      {"the trailing data's head, after a block of padding",
       bmp + std::string(65536 - 10, '\0') + payload, bmp.size() + 65536 + 5,
       bmp.size() + 65536 - 10 + payload.size(), true},
      {"a JPEG's walk", jpeg + payload, 300, jpeg.size() + payload.size(), false},
      {"an AVI's continuation", avi, Fixture("clean.avi").size() + 2, avi.size(), false},
      {"a PNG that claims 5 GiB", png, png.size(), std::uint64_t{5} << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view head = std::string_view(c.bytes).substr(0, 64);
    const std::unique_ptr<InputFile> file =
        HeldBytesFile(std::string_view(c.bytes).substr(0, c.held), c.size);
    EXPECT_EQ(FindFormatEnd(head, *file).has_value(), c.end_found);
    EXPECT_FALSE(FindTrailingData(head, *file));
  }
}

// ---- Cost

TEST(FormatEnd, FilesClosedAtTheirEndAreReadOnlyThere) {
  constexpr std::size_t kBulk = 1 << 20;
  const std::string png = Fixture("clean.png");
  const std::string jpeg = Fixture("exif_thumbnail.jpg");
  const std::string pdf = Fixture("clean.pdf");
  const std::string gif = Fixture("animated.gif");
  // 1 MiB of 8 KiB IDAT chunks between the image header and the end.
  std::string idats;
  for (std::size_t i = 0; i < kBulk / 8192; ++i) {
    idats += Number(8192 - 12, 4, true) + "IDAT" + std::string(8192 - 12, '\x55') + "CRC!";
  }
  const std::size_t after_header = 8 + 25;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"PNG", png.substr(0, after_header) + idats + png.substr(after_header)},
      {"JPEG", jpeg.substr(0, jpeg.size() - 2) + std::string(kBulk, '\x11') + "\xff\xd9"},
      {"PDF", pdf.substr(0, 9) + "%" + std::string(kBulk, 'x') + "\n" + pdf.substr(9)},
      {"GIF",
       gif.substr(0, gif.size() - 2) + std::string(kBulk, '\x22') + gif.substr(gif.size() - 2)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    test::SparseFile file{std::string(bytes)};
    const std::optional<TrailingData> trailing =
        FindTrailingData(std::string_view(bytes).substr(0, 4096), file);
    EXPECT_FALSE(trailing);
    EXPECT_LE(file.BytesRead(), 1024u);
  }
}

// sign-file appends a kernel module's signature after the ELF file: a signature of 4 bytes, a
// signer of 2 and a key id of 3 here, then the description and the marker. The signature is the
// module's; a description whose lengths do not meet the ELF's end leaves it data.
TEST(FormatEnd, KernelModuleSignatureBelongsToTheModule) {
  const std::string elf = Fixture("program.elf");
  auto signed_module = [&](char signature_length) {
    return elf + "SIGNERKEY" + std::string("\0\0\2\2\3\0\0\0\0\0\0", 11) + signature_length +
           "~Module signature appended~\n";
  };
  const std::string good = signed_module('\4');
  const std::optional<FormatEnd> end = EndOf(good);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->end, good.size());
  const std::optional<TrailingData> trailing = TrailingOf(signed_module('\5'));
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->offset, elf.size());
}

}  // namespace
}  // namespace peruton
