// The signature classifier: a fixed, ordered table of byte tests over the header text.
#include "inspect/header.h"

#include <algorithm>

namespace peruton {
namespace {

// The L bytes at offset o equal `value`; a header shorter than o + L never passes.
bool SliceIs(std::string_view header, std::size_t offset, std::string_view value) {
  return header.size() >= offset + value.size() && header.substr(offset, value.size()) == value;
}

bool Contains(std::string_view header, std::string_view value) {
  return header.find(value) != std::string_view::npos;
}

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  const char* type_code;
  const char* type_description;
};

// Tests 1 to 8 of the chain, in order; alternatives of one kind stand in consecutive rows.
constexpr Signature kChain[] = {
    {0, "PK", "ZIP", "ZIP書庫ファイル"},    {2, "-lh0-", "LZH", "LHA書庫ファイル"},
    {2, "-lh4-", "LZH", "LHA書庫ファイル"}, {2, "-lh5-", "LZH", "LHA書庫ファイル"},
    {2, "-lh6-", "LZH", "LHA書庫ファイル"}, {0, "Rar!", "RAR", "RAR書庫ファイル"},
    {0, "MSCF", "CAB", "CAB書庫ファイル"},  {0, "BM", "BMP", "ビットマップ画像ァイル"},
    {6, "JFIF", "JPG", "JPEG画像ァイル"},   {0, "GIF89a", "GIF", "GIF画像ァイル"},
    {0, "GIF87a", "GIF", "GIF画像ァイル"},  {0, "\x89PNG", "PNG", "PNG画像ァイル"},
};

// The executable sub-decision: the first text found anywhere in the header decides.
struct ExeMarker {
  std::string_view text;
  const char* type_description;
};
constexpr ExeMarker kExeMarkers[] = {
    {"LHA's SFX", "LHA 自己解凍書庫ファイル(SFX形式)"},
    {"This program cannot be run in DOS mode", "Windowsアプリケーションファイル"},
    {"This program must be run under Win32", "Windowsアプリケーションファイル(win32)"},
};

}  // namespace

bool HeaderInspector::IdentifyHeader(const std::string& path, std::string_view header,
                                     std::string& type_code, std::string& type_description,
                                     InputFile* file) {
  for (const Signature& s : kChain) {
    if (SliceIs(header, s.offset, s.bytes)) {
      type_code = s.type_code;
      type_description = s.type_description;
      return true;
    }
  }
  if (SliceIs(header, 0, "MZ")) {
    type_code = "EXE";
    type_description = "DOSアプリケーションファイル";
    for (const ExeMarker& m : kExeMarkers) {
      if (Contains(header, m.text)) {
        type_description = m.type_description;
        break;
      }
    }
    return true;
  }

  // Tests 10 to 12 all run, but they compare bytes 0-3 with different values: at most one passes.
  bool matched = false;
  if (SliceIs(header, 0, "RIFF")) {
    type_code = "AVI";
    type_description = "Windows汎用動画ファイル";
    std::string code, description;
    if (DescribeRiff(path, header, code, description, file)) {
      type_code = std::move(code);
      type_description = std::move(description);
    }
    matched = true;
  }
  if (SliceIs(header, 0, std::string_view("\x30\x26\xB2\x75", 4))) {
    type_code = "WMV";
    type_description = "Windows Media ファイル";
    matched = true;
  }
  if (SliceIs(header, 0, "OggS")) {
    type_code = "OGG";
    type_description = "OGG vorbis サウンドファイル";
    matched = true;
  }
  return matched;
}

namespace {

// Blank: nothing left once every character of code 20 hex or below is removed from both ends.
bool IsBlankName(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

}  // namespace

bool HeaderInspector::DescribeRiff(const std::string& path, std::string_view header,
                                   std::string& type_code, std::string& type_description,
                                   InputFile* file) {
  if (Contains(header, "WAVE")) {
    type_code = "WAV";
    type_description = "WAVEファイル";
    return true;
  }
  if (!Contains(header, "AVI ")) return false;

  AviInfo avi;
  bool walked = file ? riff_.CheckAvi(*file, avi) : riff_.CheckAvi(path, avi);
  std::string description = "AVI動画ファイル ";
  if (IsBlankName(avi.video_name)) {
    description += avi.video_fourcc + " ";
  } else {
    description += "(" + avi.video_name + ") ";
  }
  if (IsBlankName(avi.audio_name)) {
    description += " ";
  } else {
    description += "(" + avi.audio_name + ") ";
  }
  description += avi.stream_info + "  ";
  if (avi.video_installed) description += "再生可 ";
  type_description = std::move(description);
  type_code = "AVI";
  return walked;
}

}  // namespace peruton
