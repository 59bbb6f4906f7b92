// Test hooks of the kernel choice: only tests and benchmarks include this header, to run every
// kernel this machine supports on the same inputs.
#pragma once

#include <optional>

#include "hash/crc_kernels.h"
#include "hash/md5_lane_kernels.h"

namespace peruton {

namespace crc {
// Makes the CRC engines use `kernel` (which must be supported), or the best again when given
// nothing. Returns false, changing nothing, for a kernel this machine cannot run.
bool ForceKernel(std::optional<Kernel> kernel);
}  // namespace crc

namespace md5 {
// Makes ActiveLaneKernel give `kernel` (which must be supported), or the widest again when given
// nothing. Returns false, changing nothing, for a kernel this machine cannot run.
bool ForceLaneKernel(std::optional<LaneKernel> kernel);
}  // namespace md5

}  // namespace peruton
