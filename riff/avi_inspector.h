// AviInspector: the AVI header walker and the codec catalogue it consults.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/numfmt.h"
#include "riff/catalogue_index.h"

namespace peruton {

// Where the list of installed codec drivers comes from. Each line names one driver, with a key
// such as "VIDC.XVID" or "MSACM.xxxx" somewhere in it; letter case does not matter.
class DriverListSource {
 public:
  virtual ~DriverListSource() = default;
  // Brings the source's lines into `list` by the source's own rules; a source that has nothing
  // to give leaves `list` untouched. Raises FileError, with a text that names what failed, when
  // its drivers cannot be had; the catalogue then has no drivers and keeps the text as a note.
  virtual void FillDriverList(std::vector<std::string>& list) const = 0;
};

// The host's source: the Windows driver lists under _WIN32, FFmpeg's decoders elsewhere.
const DriverListSource& HostDriverListSource();

// What one CheckAvi call reports.
struct AviInfo {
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
std::string FourCCToStr(const unsigned char* bytes);

// True when bytes 0-3 of the 12-byte `record` equal `id` and bytes 8-11 equal `form`; bytes 4-7
// are not looked at. Exact, case-sensitive comparison.
bool IsChunkPair(const unsigned char* record, std::string_view id, std::string_view form);

// The text of a frame rate that a zero scale leaves undefined.
inline constexpr const char* kZeroScaleErrorText = "ﾌﾚｰﾑﾚｰﾄのｽｹｰﾙが 0 です";

// rate / scale in floating point, its shortest decimal form rounded half away from zero to at most
// four significant digits and at most two decimals (29985 / 1000 gives 29.99). Up to four integer
// digits it is written with grouped digits and exactly two decimals ("29.97", "1,000.00"); from
// five on in scientific form without trailing zeros ("1.235E4", "1E5"). Raises
// FileError(kZeroScaleErrorText) when scale is 0.
std::string RateText(std::int32_t rate, std::int32_t scale,
                     const NumberSeparators& separators = UserSeparators());

// Where an installed tree keeps the catalogue, relative to the program's folder:
// <prefix>/share/peruton/ beside <prefix>/bin/. Read only when there is none beside the program.
inline constexpr const char* kInstalledFourCCFile = "../share/peruton/fourcc.txt";

class AviInspector {
 public:
  // `exe_dir` is the program's folder, where fourcc.txt is looked for first; a "/" is appended
  // when it does not end in one. Nothing is loaded yet.
  explicit AviInspector(const DriverListSource& drivers = HostDriverListSource(),
                        const FileSystem& files = HostFileSystem(), std::string exe_dir = ExeDir());

  // Loads the catalogue on the first call (also for a missing path), then walks the start of the
  // file at `path`. A missing path (or one that is no regular file) gives false and leaves `info`
  // as it was. Otherwise the five texts are cleared, the two flags and the type code are left as
  // passed until the walk sets them, file_size is set from the file, and the result is true.
  // Raises FileError when the file cannot be opened or ends inside a record the walk reads, and
  // for a video stream whose scale is 0; `info` then keeps what was set so far. Several threads
  // may walk at once: the first load is done by one of them while the others wait for it. The
  // catalogue is loaded once whatever happens: a part that fails to load is left empty and its
  // failure kept in LoadNotes, never raised here.
  bool CheckAvi(const std::string& path, AviInfo& info);
  // The same for a file already open, walked from its start by positioned reads, so its own
  // position stays where it stands: the header, the walk and a digest then all come from one
  // open. Always true unless it raises.
  bool CheckAvi(InputFile& file, AviInfo& info);

  // Loads the catalogue again. The FourCC list is replaced by the catalogue file's lines when the
  // file can be read; a file that is not there is no failure, while one that cannot be read, is
  // larger than kMaxCatalogueBytes or cannot be held in memory leaves the list as it was and
  // adds a note naming the file. Then the driver source fills the driver list; its failure,
  // memory included, leaves no driver installed and adds a note. The notes of an earlier load
  // are dropped first.
  void LoadCodecLists();

  // Why parts of the catalogue could not be loaded, one line each, each naming the file or
  // library: for the front end to say once.
  std::vector<std::string> LoadNotes() const;

  // The catalogue file that LoadCodecLists reads now: the one set by SetFourCCPath; else
  // fourcc.txt beside the program when that is a regular file; else the installed tree's
  // (kInstalledFourCCFile) when that is one; else the path beside the program.
  std::string FourCCPath() const;

  // True when some driver line, upper-cased, contains `key`: "VIDC." or "MSACM." and a four-byte
  // code, upper-cased by the caller. "VIDC.DX50" is looked up as "VIDC.DIVX", "VIDC.MP43" as
  // "VIDC.MP42". A key of another form, the empty one included, never matches.
  bool IsCodecInstalled(std::string_view key) const;

  // At the first FourCC line that contains the upper-cased four-byte `code` anywhere, in any
  // letter case, appends that line from its 6th character on and one blank to `name`. No match,
  // or a code of another length, leaves `name` unchanged.
  void DescribeFourCC(std::string_view code, std::string& name) const;

  // Reads the catalogue from `path` instead of looking for fourcc.txt.
  void SetFourCCPath(std::string path) { fourcc_path_ = std::move(path); }
  // Separators of the rate text; the user's locale unless set.
  void SetSeparators(NumberSeparators separators) { separators_ = std::move(separators); }

  // Copies of the loaded lists.
  std::vector<std::string> FourCCList() const;
  std::vector<std::string> DriverList() const;
  // True once CheckAvi has loaded the catalogue.
  bool ListsLoaded() const;
  const std::string& ExeDirectory() const { return exe_dir_; }

 private:
  // Loads the catalogue unless it was loaded before.
  void LoadOnce();
  // Clears the five texts of `info` that a walk sets.
  static void ClearTexts(AviInfo& info);
  // Walks the header list of `file` from its position 0 into `info`.
  void Walk(InputFile& file, AviInfo& info);
  void LoadLocked();
  void LoadFourCCLocked();
  void LoadDriversLocked();

  // The catalogue: loaded and looked up under catalogue_mutex_ alone.
  mutable std::mutex catalogue_mutex_;
  FourCCIndex fourcc_list_;               // lines of fourcc.txt in file order, indexed
  std::vector<std::string> driver_list_;  // one line per installed driver
  DriverKeyIndex driver_keys_;            // the keys driver_list_ holds
  std::vector<std::string> notes_;        // failures of the last load
  bool lists_loaded_ = false;             // set once CheckAvi has loaded the catalogue

  std::string exe_dir_;  // folder of the program, ending in a separator

  const DriverListSource& drivers_;
  const FileSystem& files_;
  std::string fourcc_path_;  // set by SetFourCCPath; empty: looked for at each load
  NumberSeparators separators_;
};

}  // namespace peruton
