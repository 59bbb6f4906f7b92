// AviInspector: the AVI header walker, which names the codes it meets from a CodecCatalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/numfmt.h"
#include "riff/codec_catalogue.h"

namespace peruton {

// What one CheckAvi call reports.
struct [[nodiscard]] AviInfo {
  bool video_installed = false;  // a driver for the video codec is installed
  bool audio_installed = false;  // a driver for the audio codec is installed
  std::string video_fourcc{};    // handler of the last "vids" stream, or a format record's code
  std::string audio_fourcc{};    // handler of the last "auds" stream
  std::string video_name{};      // catalogue descriptions of the video codes, each + " "
  std::string audio_name{};      // the same for the audio codes
  std::int64_t file_size = 0;    // length of the file in bytes
  std::string type_code{};       // "AVI" or "WAV" when the walk says so
  std::string stream_info{};     // frame size and rate per video stream, MIDI and text notes

  friend bool operator==(const AviInfo&, const AviInfo&) = default;
};

// Four bytes as a text of exactly four characters, in file order, zero bytes kept.
std::string FourCCText(const unsigned char* bytes);

// True when bytes 0-3 of the 12-byte `record` equal `id` and bytes 8-11 equal `form`; bytes 4-7
// are not looked at. Exact, case-sensitive comparison.
bool IsChunkPair(const unsigned char* record, std::string_view id, std::string_view form);

// The text of a frame rate that a zero scale leaves undefined.
inline constexpr const char* kZeroScaleErrorText = "ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です";

// rate / scale in floating point, its shortest decimal form rounded half away from zero to at most
// four significant digits and at most two decimals (29985 / 1000 gives 29.99). Up to four integer
// digits it is written with grouped digits and exactly two decimals ("29.97", "1,000.00"); from
// five on in scientific form without trailing zeros ("1.235E4", "1E5").
// FileError(kZeroScaleErrorText) when scale is 0.
Result<std::string> RateText(std::int32_t rate, std::int32_t scale,
                             const NumberSeparators& separators = UserSeparators());

// The walk's forward reader of a file's first bytes.
class WalkReader;

class AviInspector {
 public:
  // A walker that names codes with `catalogue`, which must outlive it, and opens paths through
  // `files`.
  explicit AviInspector(CodecCatalogue& catalogue, const FileSystem& files = HostFileSystem());
  // A walker with a catalogue of its own, over `drivers`, `files` and the program's folder
  // `exe_dir`.
  explicit AviInspector(const DriverListSource& drivers = HostDriverListSource(),
                        const FileSystem& files = HostFileSystem(), std::string exe_dir = ExeDir());

  // Loads the catalogue on the first call (also for a missing path), then walks the start of the
  // file at `path`: what the walk found, with file_size from the file. Nothing for a missing path
  // (or one that is no regular file). A FileError when the file cannot be opened or ends
  // inside a record the walk reads, and for a video stream whose scale is 0; the header reader
  // above makes it its error. Several threads may walk at once.
  Result<std::optional<AviInfo>> CheckAvi(const std::string& path);
  // The same for a file already open, walked from its start by positioned reads, so its own
  // position stays where it stands: the header, the walk and a digest then all come from one
  // open.
  Result<AviInfo> CheckAvi(InputFile& file);

  CodecCatalogue& Catalogue() { return catalogue_; }
  const CodecCatalogue& Catalogue() const { return catalogue_; }

  // Separators of the rate text; the user's locale unless set.
  void SetSeparators(NumberSeparators separators) { separators_ = std::move(separators); }

 private:
  // Walks the header list of `file` from its position 0.
  Result<AviInfo> Walk(InputFile& file);
  // Walks the chunks of the "hdrl" list from its main header on, into `info`.
  [[nodiscard]] std::optional<FileError> WalkHeaderList(WalkReader& in, AviInfo& info);

  std::unique_ptr<CodecCatalogue> own_catalogue_;  // when made with one of its own
  CodecCatalogue& catalogue_;
  const FileSystem& files_;
  NumberSeparators separators_;
};

}  // namespace peruton
