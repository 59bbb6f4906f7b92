// The signature classifier over a table of headers of every kind.
#include <gtest/gtest.h>

#include "inspect/header.h"
#include "testutil.h"

namespace peruton {
namespace {

// The header is a std::string so that it can hold NUL bytes, but one built from a bare literal
// ends at the first NUL. Headers that need padding go through At.
struct Case {
  const char* name;
  std::string header;
  const char* type_code;  // nullptr: nothing recognised
  const char* type_description;
};

// Places `bytes` at `offset`, filling the gap after `prefix` with NULs: At(6, "JFIF", "BM") is BM,
// four NULs, then JFIF. A prefix longer than `offset` is cut to it.
std::string At(std::size_t offset, const std::string& bytes, const std::string& prefix = "") {
  std::string s = prefix;
  s.resize(offset, '\0');
  return s + bytes;
}

// The explicit length keeps the GUID's 00 bytes; without it the string would end after ten bytes.
const std::string kAsfGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

TEST(IdentifyHeader, SignatureTable) {
  // The near misses fix how much of a signature is needed: -lh5 without its closing hyphen fails,
  // and FF D8 FF needs JFIF at offset 6, while four bytes of the ASF GUID are enough.
  const Case cases[] = {
      {"empty", "", nullptr, nullptr},
      {"one byte", "P", nullptr, nullptr},
      {"zip", "PK\x03\x04", "ZIP", "ZIP書庫ファイル"},
      {"lh0", At(2, "-lh0-"), "LZH", "LHA書庫ファイル"},
      {"lh4", At(2, "-lh4-"), "LZH", "LHA書庫ファイル"},
      {"lh5", At(2, "-lh5-"), "LZH", "LHA書庫ファイル"},
      {"lh6", At(2, "-lh6-"), "LZH", "LHA書庫ファイル"},
      {"lh7 is not listed", At(2, "-lh7-"), nullptr, nullptr},
      {"lh5 cut short", At(2, "-lh5"), nullptr, nullptr},
      {"rar", "Rar!\x1A\x07", "RAR", "RAR書庫ファイル"},
      {"cab", "MSCF", "CAB", "CAB書庫ファイル"},
      {"bmp", "BM", "BMP", "ビットマップ画像ァイル"},
      {"jpeg", At(6, "JFIF", "\xFF\xD8\xFF\xE0"), "JPG", "JPEG画像ァイル"},
      {"jpeg without JFIF", At(6, "Exif", "\xFF\xD8\xFF\xE1"), nullptr, nullptr},
      {"gif89a", "GIF89a", "GIF", "GIF画像ァイル"},
      {"gif87a", "GIF87a", "GIF", "GIF画像ァイル"},
      {"lower-case gif", "gif89a", nullptr, nullptr},
      {"png", "\x89PNG\r\n\x1A\n", "PNG", "PNG画像ァイル"},
      {"png's first three bytes", "\x89PN", nullptr, nullptr},
      {"dos", "MZ", "EXE", "DOSアプリケーションファイル"},
      {"windows", "MZ....This program cannot be run in DOS mode.", "EXE",
       "Windowsアプリケーションファイル"},
      {"win32", "MZ....This program must be run under Win32", "EXE",
       "Windowsアプリケーションファイル(win32)"},
      {"sfx wins over windows", "MZ..This program cannot be run in DOS mode..LHA's SFX", "EXE",
       "LHA 自己解凍書庫ファイル(SFX形式)"},
      {"riff", "RIFF\0\0\0\0XXXX", "AVI", "Windows汎用動画ファイル"},
      {"asf guid", kAsfGuid, "WMV", "Windows Media ファイル"},
      {"asf first four bytes", "\x30\x26\xB2\x75", "WMV", "Windows Media ファイル"},
      {"ogg", "OggS\0\x02", "OGG", "OGG vorbis サウンドファイル"},
      {"ogg lower case", "oggs", nullptr, nullptr},
      {"text", "hello, world\n", nullptr, nullptr},
  };
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  for (const Case& c : cases) {
    // The name is the same for every row, so only the header bytes can decide. An unrecognised
    // header is an empty optional, not an error.
    const std::optional<HeaderKind> kind = inspector.IdentifyHeader("x", c.header).Value();
    if (c.type_code == nullptr) {
      EXPECT_FALSE(kind) << c.name;
    } else {
      // An assertion, since reading through an empty optional below would be undefined; it ends
      // the test at the first such row.
      ASSERT_TRUE(kind) << c.name;
      EXPECT_EQ(kind->code, c.type_code) << c.name;
      EXPECT_EQ(kind->description, c.type_description) << c.name;
    }
  }
}

TEST(IdentifyHeader, FirstMatchOfTheChainWins) {
  // These headers carry the marks of more than one kind, so the answer depends on the order of the
  // tests. "MZ-lh5-" has MZ at 0 and -lh5- at 2 and must be LZH; moving the MZ test ahead would
  // make it an EXE.
  const Case cases[] = {
      {"PK before lh5", "PK-lh5-", "ZIP", "ZIP書庫ファイル"},
      {"BM before JFIF", At(6, "JFIF", "BM"), "BMP", "ビットマップ画像ァイル"},
      {"JFIF before MZ", At(6, "JFIF", "MZ"), "JPG", "JPEG画像ァイル"},
      {"lh5 before MZ", At(2, "-lh5-", "MZ"), "LZH", "LHA書庫ファイル"},
      {"MZ before RIFF tests", "MZ RIFF", "EXE", "DOSアプリケーションファイル"},
      {"rar before bmp", "Rar!BM", "RAR", "RAR書庫ファイル"},
  };
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  for (const Case& c : cases) {
    const std::optional<HeaderKind> kind = inspector.IdentifyHeader("x", c.header).Value();
    ASSERT_TRUE(kind) << c.name;
    EXPECT_EQ(kind->code, c.type_code) << c.name;
    EXPECT_EQ(kind->description, c.type_description) << c.name;
  }
}

TEST(IdentifyHeader, ExecutableMarkersAreSearchedInTheWholeHeaderText) {
  std::string header = "MZ";
  // The marker starts at offset 1000, behind 998 NULs. A search that stopped at the first NUL
  // would see only MZ and give the DOS description.
  header.resize(1000, '\0');
  header += "This program must be run under Win32";
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  const std::optional<HeaderKind> kind = inspector.IdentifyHeader("x", header).Value();
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->description, "Windowsアプリケーションファイル(win32)");
}

}  // namespace
}  // namespace peruton
