// For bench/hash.sh: prints the MD5 lane kernel and its width, then for each file named, its
// MD5, CRC-16 and CRC-32 from the single-file digester ("-" for a file it could not digest).
#include <cstdio>

#include "hash/file_digester.h"
#include "hash/md5_lane_kernels.h"

int main(int argc, char** argv) {
  const peruton::md5::LaneKernel kernel = peruton::md5::ActiveLaneKernel();
  std::printf("%s %zu\n", peruton::md5::LaneKernelName(kernel), peruton::md5::LaneWidth(kernel));
  peruton::FileDigester digester;
  digester.SetUseMd5(true);
  digester.SetUseCrc16(true);
  digester.SetUseCrc32(true);
  for (int i = 1; i < argc; ++i) {
    const peruton::DigestResult digest = digester.HashFile(argv[i]);
    if (digest.ok) {
      std::printf("%s %s %s %s\n", digest.md5.c_str(), digest.crc16.c_str(), digest.crc32.c_str(),
                  argv[i]);
    } else {
      std::printf("- - - %s\n", argv[i]);
    }
  }
  return 0;
}
