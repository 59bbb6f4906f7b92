// The AVI header walker and the rate text of its streams.
#include "riff/avi_inspector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace peruton {
namespace {

std::uint32_t LeU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t LeI32(const unsigned char* p) {
  return static_cast<std::int32_t>(LeU32(p));
}

// A chunk header is examined only while the position just past it is at most this offset.
constexpr std::uint64_t kWalkLimit = 2046;

// Bytes the walk keeps of a stream header body; the AVI stream header itself is 56 bytes, but
// nothing past byte 27 is examined.
constexpr std::size_t kStreamHeaderRecord = 52;

// The whole header area a walk can examine ends before 2046 + 52 bytes, so one read of this many
// bytes serves every record the walk keeps.
constexpr std::size_t kWalkWindow = 4096;

// Scientific form of N x 10^last: the significant digits of N without trailing zeros, the
// first one before the decimal point, then "E" and the exponent.
std::string ScientificText(std::int64_t n, int last, const std::string& decimal) {
  std::string digits = std::to_string(n);
  int exponent = static_cast<int>(digits.size()) - 1 + last;
  digits.erase(digits.find_last_not_of('0') + 1);
  std::string text = digits.substr(0, 1);
  if (digits.size() > 1) text.append(decimal).append(digits, 1);
  return text.append("E").append(std::to_string(exponent));
}

}  // namespace

// Sequential reads over a file for the walk. Bytes are fetched in windows of kWalkWindow, so a
// walk costs one read call; bytes that are only stepped over are checked against the file's
// length and never read, so a size field taken from the file never decides how much is read or
// allocated.
class WalkReader {
 public:
  explicit WalkReader(InputFile& file) : file_(file), size_(file.Size()) {}

  std::uint64_t Position() const { return position_; }

  // Copies the next n bytes to `out`; the read error when the file ends before them.
  [[nodiscard]] std::optional<FileError> Read(unsigned char* out, std::size_t n) {
    if (n > size_ - position_) return FileError(kReadErrorText);
    while (n > 0) {
      if (position_ >= window_start_ + window_length_) {
        if (std::optional<FileError> error = Fetch()) return error;
      }
      std::size_t offset = static_cast<std::size_t>(position_ - window_start_);
      std::size_t piece = std::min(n, window_length_ - offset);
      std::memcpy(out, window_ + offset, piece);
      out += piece;
      n -= piece;
      position_ += piece;
    }
    return std::nullopt;
  }

  // Steps over the next n bytes without looking at them; the read error when the file ends
  // before them.
  [[nodiscard]] std::optional<FileError> Skip(std::uint64_t n) {
    if (n > size_ - position_) return FileError(kReadErrorText);
    position_ += n;
    return std::nullopt;
  }

 private:
  // Loads the window that starts at the current position: after a short read, or after a
  // stretch stepped over past the window, whose bytes are then read and dropped since reads
  // only go forward.
  [[nodiscard]] std::optional<FileError> Fetch() {
    while (file_.Position() < position_) {
      std::size_t gap = static_cast<std::size_t>(
          std::min<std::uint64_t>(position_ - file_.Position(), kWalkWindow));
      if (std::optional<FileError> error = ReadExact(file_, window_, gap)) return error;
    }
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size_ - position_, kWalkWindow));
    window_length_ = file_.Read(window_, want);
    window_start_ = position_;
    if (window_length_ == 0) return FileError(kReadErrorText, file_.ReadError());
    return std::nullopt;
  }

  InputFile& file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  std::uint64_t window_start_ = 0;
  std::size_t window_length_ = 0;
  unsigned char window_[kWalkWindow];
};

std::string FourCCText(const unsigned char* bytes) {
  return std::string(reinterpret_cast<const char*>(bytes), 4);
}

bool IsChunkPair(const unsigned char* record, std::string_view id, std::string_view form) {
  return FourCCText(record) == id && FourCCText(record + 8) == form;
}

Result<std::string> RateText(std::int32_t rate, std::int32_t scale,
                             const NumberSeparators& separators) {
  if (scale == 0) return FileError(kZeroScaleErrorText);
  double quotient = static_cast<double>(rate) / static_cast<double>(scale);
  std::string sign = quotient < 0 ? "-" : "";  // never for zero, -0.0 included
  // The quotient is rounded in decimal as people write it: from its shortest decimal form, the
  // digits that read back as the same double (29985/1000 is 29.985, whose double lies just
  // below), not from the double's exact binary value.
  char shortest[64];
  const auto printed = std::to_chars(shortest, shortest + sizeof shortest, std::fabs(quotient),
                                     std::chars_format::scientific);
  const std::string_view text(shortest, static_cast<std::size_t>(printed.ptr - shortest));
  const std::size_t e = text.find('e');
  std::string digits(text.substr(0, 1));
  if (e > 1) digits.append(text.substr(2, e - 2));                    // the digits after "d."
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());  // power of ten of digit 1
  digits.resize(std::max<std::size_t>(digits.size(), 32), '0');

  // Keep digits down to the power `last`: four significant ones, but no more than two decimals.
  int last = std::max(exponent - 3, -2);
  int kept = exponent - last + 1;  // at most 4; 0 or less when the quotient is below 10^last
  std::int64_t n = 0;
  for (int i = 0; i < kept; ++i) n = n * 10 + (digits[static_cast<std::size_t>(i)] - '0');
  if (kept >= 0 && digits[static_cast<std::size_t>(kept)] >= '5') ++n;  // half away from zero

  // n x 10^last has five integer digits or more only from 10^4 on.
  bool scientific = last > 0 || (last == 0 && n >= 10000);
  if (scientific) return sign + ScientificText(n, last, separators.decimal);
  std::int64_t cents = n;
  for (int i = -2; i < last; ++i) cents *= 10;
  const char two_decimals[] = {static_cast<char>('0' + cents % 100 / 10),
                               static_cast<char>('0' + cents % 10), '\0'};
  return sign + GroupDigits(std::to_string(cents / 100), separators.thousands) +
         separators.decimal + two_decimals;
}

AviInspector::AviInspector(CodecCatalogue& catalogue, const FileSystem& files)
    : catalogue_(catalogue), files_(files), separators_(UserSeparators()) {}

AviInspector::AviInspector(const DriverListSource& drivers, const FileSystem& files,
                           std::string exe_dir)
    : own_catalogue_(std::make_unique<CodecCatalogue>(drivers, files, std::move(exe_dir))),
      catalogue_(*own_catalogue_),
      files_(files),
      separators_(UserSeparators()) {}

// Records of the walk, in the order they are read (offsets from the start of the record):
//
//   RIFF header   file 0, 12 bytes   0 "RIFF"  4 size (ignored)  8 form "AVI " or "WAVE"
//   list header   file 12, 12 bytes  0 "LIST"  4 size (ignored)  8 "hdrl"
//   main header   file 24, 64 bytes  0 "avih" chunk header (not compared)
//                                    40 width (int32)  44 height (int32)
//   chunk header  from 88 on, 8      0 id  4 body size (uint32, used for "strh" only)
//   list type     after "LIST", 4    read and not examined
//   stream header "strh" body        0 type  4 handler  20 scale (int32)  24 rate (int32);
//                                    the first 52 bytes are kept, missing ones count as zero
//   format record "strf", always 40  16 compression code (BITMAPINFOHEADER biCompression)
//
// The walk enters every LIST, consumes stream header bodies and 40 bytes after a format chunk
// header, and reads nothing else of a chunk: the next chunk header is taken from where it
// stands. It ends at a JUNK chunk header or once a chunk header ends past offset 2046.
Result<std::optional<AviInfo>> AviInspector::CheckAvi(const std::string& path) {
  catalogue_.LoadOnce();
  if (!files_.IsRegularFile(path)) return std::optional<AviInfo>();
  const Result<std::unique_ptr<InputFile>> file = files_.Open(path);
  if (!file) return file.Error();
  Result<AviInfo> walked = Walk(**file);
  if (!walked) return walked.Error();
  return std::optional<AviInfo>(*std::move(walked));
}

Result<AviInfo> AviInspector::CheckAvi(InputFile& file) {
  catalogue_.LoadOnce();
  const std::unique_ptr<InputFile> from_start = ReadFromStart(file);
  return Walk(*from_start);
}

Result<AviInfo> AviInspector::Walk(InputFile& file) {
  AviInfo info;
  info.file_size = static_cast<std::int64_t>(file.Size());
  WalkReader in(file);

  unsigned char record[12];
  if (std::optional<FileError> error = in.Read(record, sizeof record)) return *error;
  if (IsChunkPair(record, "RIFF", "AVI ")) {
    info.type_code = "AVI";
    if (std::optional<FileError> error = in.Read(record, sizeof record)) return *error;
    if (IsChunkPair(record, "LIST", "hdrl")) {
      if (std::optional<FileError> error = WalkHeaderList(in, info)) return *error;
    }
  }
  if (IsChunkPair(record, "RIFF", "WAVE")) info.type_code = "WAV";
  return info;
}

std::optional<FileError> AviInspector::WalkHeaderList(WalkReader& in, AviInfo& info) {
  unsigned char main_header[64];
  if (std::optional<FileError> error = in.Read(main_header, sizeof main_header)) return error;
  std::int32_t width = LeI32(main_header + 40);
  std::int32_t height = LeI32(main_header + 44);
  bool video = true;

  unsigned char chunk[8];
  for (;;) {
    // A chunk header that ends past the limit is never examined, so only its presence is
    // checked.
    if (in.Position() + sizeof chunk > kWalkLimit) return in.Skip(sizeof chunk);
    if (std::optional<FileError> error = in.Read(chunk, sizeof chunk)) return error;
    std::string id = FourCCText(chunk);
    if (id == "JUNK") return std::nullopt;
    if (id == "LIST") {
      if (std::optional<FileError> error = in.Skip(4)) return error;
    } else if (id == "strh") {
      std::uint32_t size = LeU32(chunk + 4);
      unsigned char strh[kStreamHeaderRecord] = {};
      std::size_t keep = std::min<std::size_t>(size, sizeof strh);
      if (std::optional<FileError> error = in.Read(strh, keep)) return error;
      if (std::optional<FileError> error = in.Skip(size - keep)) return error;
      std::string type = FourCCText(strh);
      std::string handler = FourCCText(strh + 4);
      if (type == "vids") {
        video = true;
        info.video_fourcc = handler;
        info.video_installed = catalogue_.IsCodecInstalled(UpperAscii("VIDC." + info.video_fourcc));
        info.video_name += catalogue_.DescribeFourCC(UpperAscii(info.video_fourcc));
        const Result<std::string> rate = RateText(LeI32(strh + 24), LeI32(strh + 20), separators_);
        if (!rate) return rate.Error();
        info.stream_info +=
            std::to_string(width) + "x" + std::to_string(height) + " fps：" + *rate + "  ";
      } else if (type == "auds") {
        video = false;
        info.audio_fourcc = handler;
        info.audio_installed =
            catalogue_.IsCodecInstalled(UpperAscii("MSACM." + info.audio_fourcc));
        info.audio_name += catalogue_.DescribeFourCC(UpperAscii(info.audio_fourcc));
      } else if (type == "mids") {
        info.stream_info += "Midi Stream  ";
      } else if (type == "txts") {
        info.stream_info += "Text Stream  ";
      }
    } else if (id == "strf") {
      unsigned char format[40];
      if (std::optional<FileError> error = in.Read(format, sizeof format)) return error;
      if (video && info.video_fourcc.empty()) {
        info.video_fourcc = FourCCText(format + 16);
        info.video_installed = catalogue_.IsCodecInstalled(UpperAscii("VIDC." + info.video_fourcc));
      }
    }
  }
}

}  // namespace peruton
