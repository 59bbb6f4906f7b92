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

Result<std::optional<HeaderKind>> HeaderInspector::IdentifyHeader(const std::string& path,
                                                                  std::string_view header,
                                                                  InputFile* file) {
  for (const Signature& s : kChain) {
    if (SliceIs(header, s.offset, s.bytes)) return HeaderKind{s.type_code, s.type_description};
  }
  if (SliceIs(header, 0, "MZ")) {
    HeaderKind kind{"EXE", "DOSアプリケーションファイル"};
    for (const ExeMarker& m : kExeMarkers) {
      if (Contains(header, m.text)) {
        kind.description = m.type_description;
        break;
      }
    }
    return kind;
  }

  // Tests 10 to 12 all run, but they compare bytes 0-3 with different values: at most one passes.
  std::optional<HeaderKind> kind;
  if (SliceIs(header, 0, "RIFF")) {
    Result<std::optional<HeaderKind>> riff = DescribeRiff(path, header, file);
    if (!riff) return riff.Error();
    kind = *std::move(riff);
    if (!kind) kind = HeaderKind{"AVI", "Windows汎用動画ファイル"};
  }
  if (SliceIs(header, 0, std::string_view("\x30\x26\xB2\x75", 4))) {
    kind = HeaderKind{"WMV", "Windows Media ファイル"};
  }
  if (SliceIs(header, 0, "OggS")) kind = HeaderKind{"OGG", "OGG vorbis サウンドファイル"};
  return kind;
}

namespace {

// Blank: nothing left once every character of code 20 hex or below is removed from both ends.
bool IsBlankName(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

}  // namespace

Result<std::optional<HeaderKind>> HeaderInspector::DescribeRiff(const std::string& path,
                                                                std::string_view header,
                                                                InputFile* file) {
  if (Contains(header, "WAVE")) return HeaderKind{"WAV", "WAVEファイル"};
  if (!Contains(header, "AVI ")) return std::nullopt;

  std::optional<AviInfo> walked;
  if (file) {
    Result<AviInfo> from_file = riff_.CheckAvi(*file);
    if (!from_file) return from_file.Error();
    walked = *std::move(from_file);
  } else {
    Result<std::optional<AviInfo>> from_path = riff_.CheckAvi(path);
    if (!from_path) return from_path.Error();
    walked = *std::move(from_path);
  }
  if (!walked) return std::nullopt;
  const AviInfo& avi = *walked;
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
  return HeaderKind{"AVI", std::move(description)};
}

}  // namespace peruton
