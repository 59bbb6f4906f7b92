// The codec catalogue: fourcc.txt and the installed-driver list, loaded once, looked up under one
// lock.
#include "riff/codec_catalogue.h"

#include <new>
#include <utility>

#include "platform/error_text.h"
#include "platform/text.h"
#include "riff/text_lines.h"

namespace peruton {
namespace {

// The note of a catalogue part that could not be held in memory.
constexpr const char* kCatalogueMemoryText = "not enough memory to load it";

// ": " and the system's reason for `error_number`; nothing for 0.
std::string ReasonSuffix(int error_number) {
  return error_number ? ": " + ErrorReason(error_number) : std::string();
}

}  // namespace

CodecCatalogue::CodecCatalogue(const DriverListSource& drivers, const FileSystem& files,
                               std::string exe_dir)
    : exe_dir_(std::move(exe_dir)), drivers_(drivers), files_(files) {
  if (exe_dir_.empty() || kPathSeparators.find(exe_dir_.back()) == std::string_view::npos) {
    exe_dir_ += kFolderSeparator;
  }
}

std::string CodecCatalogue::FourCCPath() const {
  if (!fourcc_path_.empty()) return fourcc_path_;
  std::string beside = exe_dir_ + "fourcc.txt";
  std::string installed = exe_dir_ + kInstalledFourCCFile;
  if (!files_.IsRegularFile(beside) && files_.IsRegularFile(installed)) return installed;
  return beside;
}

void CodecCatalogue::Load() {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
}

void CodecCatalogue::LoadLocked() {
  notes_.clear();
  LoadFourCCLocked();
  LoadDriversLocked();
}

// Every failure of a part, running out of memory included, ends as a note: it concerns the whole
// run, never the file being walked.
void CodecCatalogue::LoadFourCCLocked() {
  const std::string path = FourCCPath();
  // The catalogue file is optional: without it codes are shown without descriptions.
  if (!files_.IsRegularFile(path)) return;
  try {
    Result<std::string> text = ReadCatalogueText(files_, path);
    if (text) {
      fourcc_list_ = FourCCIndex(std::move(*text));
      return;
    }
    notes_.push_back(path + ": " + text.Error().what() + ReasonSuffix(text.Error().ErrorNumber()));
  } catch (const std::bad_alloc&) {
    notes_.push_back(path + ": " + kCatalogueMemoryText);
  }
}

void CodecCatalogue::LoadDriversLocked() {
  try {
    Result<std::vector<std::string>> lines = drivers_.DriverLines();
    if (lines) {
      driver_list_ = std::move(*lines);
      driver_keys_ = DriverKeyIndex(driver_list_);
      return;
    }
    notes_.push_back(lines.Error().what() + ReasonSuffix(lines.Error().ErrorNumber()));
  } catch (const std::bad_alloc&) {
    notes_.push_back(std::string("installed codecs: ") + kCatalogueMemoryText);
  }
  driver_list_.clear();
  driver_keys_ = DriverKeyIndex();
  notes_.back() += "; every codec counts as not installed";
}

std::vector<std::string> CodecCatalogue::LoadNotes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notes_;
}

std::vector<std::string> CodecCatalogue::FourCCList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fourcc_list_.Lines();
}

std::vector<std::string> CodecCatalogue::DriverList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return driver_list_;
}

bool CodecCatalogue::Loaded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loaded_;
}

bool CodecCatalogue::IsCodecInstalled(std::string_view key) const {
  if (key == "VIDC.DX50") key = "VIDC.DIVX";
  if (key == "VIDC.MP43") key = "VIDC.MP42";
  std::lock_guard<std::mutex> lock(mutex_);
  return driver_keys_.Holds(key);
}

std::string CodecCatalogue::DescribeFourCC(std::string_view code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::optional<std::string_view> line = fourcc_list_.FirstLineWith(code);
  if (!line) return {};
  std::string name;
  if (line->size() > 5) name.assign(line->substr(5));
  name += ' ';
  return name;
}

void CodecCatalogue::LoadOnce() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_) LoadLocked();
  loaded_ = true;
}

}  // namespace peruton
