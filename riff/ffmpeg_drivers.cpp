// The FFmpeg headers give types, constants and prototypes only: nothing links against FFmpeg,
// so a machine without it still runs the program.
#include "riff/ffmpeg_drivers.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace peruton {

const char* const kAvformatLibrary = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
const char* const kAvcodecLibrary = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);

namespace {

// libavformat keeps struct AVCodecTag private; its tables are arrays of this pair, ended by an
// entry whose id is AV_CODEC_ID_NONE. The layout has stayed the same in every release that has
// avformat_get_riff_video_tags.
struct RiffTag {
  enum AVCodecID id;
  unsigned int tag;
};

// Loading FFmpeg maps some hundred libraries, each opened while it is mapped, and runs their
// initialisers, some of which open two files at once and abort the process when an open fails
// (there is nothing to catch then). Other workers open files meanwhile. FFmpeg is loaded only
// while this many descriptors are free, which covers both with room to spare.
constexpr int kDescriptorsToLoad = 16;

// The number of free descriptors below the soft limit, counted up to `enough`: the count stops
// there, so it costs the open descriptors and `enough` probes, whatever the limit.
int FreeDescriptors(int enough) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return enough;
  int available = 0;
  for (rlim_t fd = 0; fd < limit.rlim_cur && available < enough; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF) ++available;
  }
  return available;
}

// The loader's reason for its last failure.
FileError LoaderError(const std::string& name) {
  const char* reason = ::dlerror();
  return FileError(reason ? reason : name + ": not loaded");
}

// The library at `name`, loaded, or null; LoaderError then says why.
void* Load(const std::string& name) {
  return ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

template <typename Function>
Function* Symbol(void* library, const char* name) {
  return reinterpret_cast<Function*>(::dlsym(library, name));
}

}  // namespace

Result<std::vector<std::string>> FfmpegDriverSource::DriverLines() const {
  // The libraries stay loaded for the rest of the process: the catalogue loads once, and
  // unloading them would drop what FFmpeg set up when it was loaded.
  const bool loaded = ::dlopen(avformat_library_.c_str(), RTLD_LAZY | RTLD_NOLOAD) &&
                      ::dlopen(avcodec_library_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  const int available = loaded ? kDescriptorsToLoad : FreeDescriptors(kDescriptorsToLoad);
  if (available < kDescriptorsToLoad) {
    return FileError(avformat_library_ + ": not loaded, as only " + std::to_string(available) +
                     " file descriptors are free and loading FFmpeg takes up to " +
                     std::to_string(kDescriptorsToLoad));
  }
  void* avformat = Load(avformat_library_);
  if (!avformat) return LoaderError(avformat_library_);
  void* avcodec = Load(avcodec_library_);
  if (!avcodec) return LoaderError(avcodec_library_);
  auto* video_tags =
      Symbol<decltype(avformat_get_riff_video_tags)>(avformat, "avformat_get_riff_video_tags");
  auto* find_decoder = Symbol<decltype(avcodec_find_decoder)>(avcodec, "avcodec_find_decoder");
  if (!video_tags || !find_decoder) return LoaderError(avformat_library_);

  std::vector<std::string> lines;
  std::set<unsigned int> seen;
  for (auto* t = reinterpret_cast<const RiffTag*>(video_tags()); t->id != AV_CODEC_ID_NONE; ++t) {
    std::string fourcc;
    for (int shift = 0; shift < 32; shift += 8) fourcc += static_cast<char>(t->tag >> shift);
    bool printable =
        std::all_of(fourcc.begin(), fourcc.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable || seen.count(t->tag)) continue;
    const AVCodec* decoder = find_decoder(t->id);
    if (!decoder) continue;
    seen.insert(t->tag);
    lines.push_back("vidc." + fourcc + " = " + decoder->name);
  }
  return lines;
}

}  // namespace peruton
