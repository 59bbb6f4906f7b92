// CodecCatalogue: what the AVI walker names codes with and asks about installed codecs: the FourCC
// descriptions of fourcc.txt and the list of installed codec drivers.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/result.h"
#include "riff/catalogue_index.h"

namespace peruton {

// Where the list of installed codec drivers comes from. Each line names one driver, with a key
// such as "VIDC.XVID" or "MSACM.xxxx" somewhere in it; letter case does not matter.
class DriverListSource {
 public:
  virtual ~DriverListSource() = default;
  // The source's lines by the source's own rules, none when it has nothing to give; or the
  // error, with a text that names what failed, when its drivers cannot be had: the catalogue
  // then has no drivers and keeps the text as a note.
  virtual Result<std::vector<std::string>> DriverLines() const = 0;
};

// The host's source: the Windows driver lists under _WIN32, FFmpeg's decoders elsewhere.
const DriverListSource& HostDriverListSource();

// Where an installed tree keeps the catalogue, relative to the program's folder:
// <prefix>/share/peruton/ beside <prefix>/bin/. Read only when there is none beside the program.
inline constexpr const char* kInstalledFourCCFile = "../share/peruton/fourcc.txt";

class CodecCatalogue {
 public:
  // `exe_dir` is the program's folder, where fourcc.txt is looked for first; a "/" is appended
  // when it does not end in one. Nothing is loaded yet.
  explicit CodecCatalogue(const DriverListSource& drivers = HostDriverListSource(),
                          const FileSystem& files = HostFileSystem(),
                          std::string exe_dir = ExeDir());

  // Loads the catalogue unless it was loaded before. Several threads may ask at once: the first
  // load is done by one of them while the others wait for it. The catalogue is loaded once
  // whatever happens: a part that fails to load is left empty and its failure kept in
  // LoadNotes, never raised here.
  void LoadOnce();

  // Loads the catalogue again. The FourCC list is replaced by the catalogue file's lines when the
  // file can be read; a file that is not there is no failure, while one that cannot be read, is
  // larger than kMaxCatalogueBytes or cannot be held in memory leaves the list as it was and
  // adds a note naming the file. Then the driver source fills the driver list; its failure,
  // memory included, leaves no driver installed and adds a note. The notes of an earlier load
  // are dropped first.
  void Load();

  // Why parts of the catalogue could not be loaded, one line each, each naming the file or
  // library: for the front end to say once.
  std::vector<std::string> LoadNotes() const;

  // The catalogue file that Load reads now: the one set by SetFourCCPath; else fourcc.txt beside
  // the program when that is a regular file; else the installed tree's (kInstalledFourCCFile)
  // when that is one; else the path beside the program.
  std::string FourCCPath() const;

  // True when some driver line, upper-cased, contains `key`: "VIDC." or "MSACM." and a four-byte
  // code, upper-cased by the caller. "VIDC.DX50" is looked up as "VIDC.DIVX", "VIDC.MP43" as
  // "VIDC.MP42". A key of another form, the empty one included, never matches.
  bool IsCodecInstalled(std::string_view key) const;

  // At the first FourCC line that contains the upper-cased four-byte `code` anywhere, in any
  // letter case, that line from its 6th character on and one blank: the text a walk appends to
  // the codec's name. Empty for no match, or a code of another length.
  std::string DescribeFourCC(std::string_view code) const;

  // Reads the catalogue from `path` instead of looking for fourcc.txt.
  void SetFourCCPath(std::string path) { fourcc_path_ = std::move(path); }

  // Copies of the loaded lists.
  std::vector<std::string> FourCCList() const;
  std::vector<std::string> DriverList() const;
  // True once LoadOnce has loaded the catalogue.
  bool Loaded() const;
  const std::string& ExeDirectory() const { return exe_dir_; }

 private:
  void LoadLocked();
  void LoadFourCCLocked();
  void LoadDriversLocked();

  // The catalogue: loaded and looked up under mutex_ alone.
  mutable std::mutex mutex_;
  FourCCIndex fourcc_list_;               // lines of fourcc.txt in file order, indexed
  std::vector<std::string> driver_list_;  // one line per installed driver
  DriverKeyIndex driver_keys_;            // the keys driver_list_ holds
  std::vector<std::string> notes_;        // failures of the last load
  bool loaded_ = false;                   // set once LoadOnce has loaded the catalogue

  std::string exe_dir_;  // folder of the program, ending in a separator

  const DriverListSource& drivers_;
  const FileSystem& files_;
  std::string fourcc_path_;  // set by SetFourCCPath; empty: looked for at each load
};

}  // namespace peruton
