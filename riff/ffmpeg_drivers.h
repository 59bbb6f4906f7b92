// The driver list of a Linux machine: the AVI video codes that FFmpeg can decode here.
#pragma once

#include <string>
#include <vector>

#include "riff/codec_catalogue.h"

namespace peruton {

// Library names of the FFmpeg release whose headers the build used.
extern const char* const kAvformatLibrary;
extern const char* const kAvcodecLibrary;

// One line "vidc.<fourcc> = <decoder name>" for every FourCC of libavformat's RIFF video tag
// table whose codec has a decoder in libavcodec, in table order, each code once. Codes with a
// byte outside printable ASCII are left out: no driver key holds them. The libraries are loaded
// with dlopen at the first DriverLines, never before, and stay loaded. When a library or one of
// its functions cannot be had, or too few file descriptors are free to load them safely, the
// error tells why.
class FfmpegDriverSource final : public DriverListSource {
 public:
  explicit FfmpegDriverSource(std::string avformat_library = kAvformatLibrary,
                              std::string avcodec_library = kAvcodecLibrary)
      : avformat_library_(std::move(avformat_library)),
        avcodec_library_(std::move(avcodec_library)) {}
  Result<std::vector<std::string>> DriverLines() const override;

 private:
  std::string avformat_library_;
  std::string avcodec_library_;
};

}  // namespace peruton
