// The FFmpeg headers give types, constants and prototypes only: nothing links against FFmpeg,
// so a machine without it still runs the program.
#include "riff/ffmpeg_drivers.h"

#include <dlfcn.h>

#include <algorithm>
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

template <typename Function>
Function* Symbol(void* library, const char* name) {
  return reinterpret_cast<Function*>(::dlsym(library, name));
}

}  // namespace

void FfmpegDriverSource::FillDriverList(std::vector<std::string>& list) const {
  // The libraries stay loaded for the rest of the process: the catalogue loads once, and
  // unloading them would drop what FFmpeg set up when it was loaded.
  void* avformat = ::dlopen(avformat_library_.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!avformat) return;
  void* avcodec = ::dlopen(avcodec_library_.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!avcodec) return;
  auto* video_tags =
      Symbol<decltype(avformat_get_riff_video_tags)>(avformat, "avformat_get_riff_video_tags");
  auto* find_decoder = Symbol<decltype(avcodec_find_decoder)>(avcodec, "avcodec_find_decoder");
  if (!video_tags || !find_decoder) return;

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
  list = std::move(lines);
}

}  // namespace peruton
