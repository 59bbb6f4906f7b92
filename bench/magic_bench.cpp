// The time MimeMagic takes to find the content type of a file's first 1024 bytes: the heads of
// the regular files of the folders named are read once, then matched against the system's
// mime.cache again and again. Prints the microseconds a match takes and how many found a type.
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/mime_cache.h"
#include "content/mime_magic.h"

int main(int argc, char** argv) {
  std::ifstream in("/usr/share/mime/mime.cache", std::ios::binary);
  const std::string cache((std::istreambuf_iterator<char>(in)), {});
  peruton::MimeMagic magic;
  if (peruton::CheckMimeCache(cache) || !magic.Load(cache)) {
    std::fprintf(stderr, "magic_bench: no usable /usr/share/mime/mime.cache\n");
    return 1;
  }
  std::vector<std::string> heads;
  for (int i = 1; i < argc; ++i) {
    DIR* folder = opendir(argv[i]);
    if (!folder) continue;
    while (const dirent* entry = readdir(folder)) {
      const std::string path = std::string(argv[i]) + "/" + entry->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::ifstream file(path, std::ios::binary);
      std::string head(1024, '\0');
      file.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<std::size_t>(file.gcount()));
      if (!head.empty()) heads.push_back(std::move(head));
    }
    closedir(folder);
  }
  if (heads.empty()) {
    std::fprintf(stderr, "magic_bench: no files\n");
    return 1;
  }
  constexpr int kRounds = 20;
  std::size_t found = 0;
  double best = 0;
  for (int round = 0; round < 5; ++round) {  // the fastest of five, each of kRounds passes
    found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < kRounds; ++pass) {
      for (const std::string& head : heads) found += magic.Match(head) != nullptr;
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count() /
        (kRounds * static_cast<double>(heads.size()));
    if (round == 0 || us < best) best = us;
  }
  std::printf("%zu files, %.3f us a match, %zu of them with a type\n", heads.size(), best,
              found / kRounds);
  return 0;
}
