// For bench/hash.sh: prints the MD5 lane kernel and its width, then for each file named, its
// MD5, CRC-16 and CRC-32 from the single-file digester ("-" for a file it could not digest).
#include <cstdio>

#include "hash/QuorHash.h"
#include "hash/md5_lane_kernels.h"

int main(int argc, char** argv) {
  const peruton::md5::LaneKernel kernel = peruton::md5::ActiveLaneKernel();
  std::printf("%s %zu\n", peruton::md5::LaneKernelName(kernel), peruton::md5::LaneWidth(kernel));
  peruton::TQuorHashDig digester;
  digester.SetUseMD5(true);
  digester.SetUseCRC16(true);
  digester.SetUseCRC32(true);
  for (int i = 1; i < argc; ++i) {
    if (digester.HashFile(argv[i])) {
      std::printf("%s %s %s %s\n", digester.MD5Text().c_str(), digester.CRC16Text().c_str(),
                  digester.CRC32Text().c_str(), argv[i]);
    } else {
      std::printf("- - - %s\n", argv[i]);
    }
  }
  return 0;
}
