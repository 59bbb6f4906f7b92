// The driver list source of the host system.
#include "riff/codec_catalogue.h"

#ifdef _WIN32
#include "riff/driver_sources.h"
#else
#include "riff/ffmpeg_drivers.h"
#endif

namespace peruton {

const DriverListSource& HostDriverListSource() {
#ifdef _WIN32
  static const WindowsDriverSource source(Win32Facilities());
#else
  static const FfmpegDriverSource source;
#endif
  return source;
}

}  // namespace peruton
