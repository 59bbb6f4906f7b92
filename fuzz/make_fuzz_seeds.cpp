// Writes seed inputs for the fuzz targets into DIR/<target>/, built with the tests' AVI builder
// so that the fuzzer starts from files whose header lists the walk can follow.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/avi_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace peruton::test;
  std::filesystem::path dir = std::filesystem::path(argv[1]) / "fuzz_header";
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  write("avi_video_audio", avi(640, 480,
                               strl("vids", "XVID", 1001, 30000, "XVID") +
                                   strl("auds", std::string(4, '\0'), 1, 48000)));
  write("avi_dv", avi(720, 576, strl("iavs", "dvsd", 1, 25, "dvsd")));
  write("avi_notes", avi(320, 240, strl("mids", "none", 1, 1) + strl("txts", "none", 1, 1)));
  write("avi_long_strh",
        avi(320, 240, list("strl", chunk("strh", strh_body("vids", "H264", 1, 25, 64)))));
  write("wave", chunk("RIFF", "WAVE" + chunk("fmt ", std::string(16, '\0'))));
  return 0;
}
