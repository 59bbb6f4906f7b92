// Many MD5 computations advanced together, one in each lane of the widest kernel this CPU runs:
// independent inputs (files) are digested at once by one core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hash/md5_lane_kernels.h"

namespace peruton::md5 {

class Md5Lanes {
 public:
  explicit Md5Lanes(LaneKernel kernel = ActiveLaneKernel());

  LaneKernel Kernel() const { return kernel_; }
  // Lanes that run side by side: 1, 8 or 16.
  std::size_t Width() const { return width_; }

  // Starts a new computation in `lane`, dropping whatever the lane held.
  void Init(std::size_t lane);
  // Hands `lane` the next `length` bytes of its input; only for a lane with nothing pending. The
  // whole 64-byte blocks among them are compressed by later Run calls, straight from `data`,
  // which must stay valid until Pending(lane) is false; the rest is copied now.
  void Give(std::size_t lane, const std::uint8_t* data, std::size_t length);
  // True while blocks handed to `lane` wait for Run.
  bool Pending(std::size_t lane) const { return lanes_[lane].blocks > 0; }
  // Compresses the waiting blocks of every lane that has some, all together, until at least one
  // of those lanes has none left; does nothing when no lane waits.
  void Run();
  // Writes the lane's 16 digest bytes; only for a lane with nothing pending. The lane must be
  // started again before it takes new input.
  void Final(std::size_t lane, std::uint8_t* digest);

 private:
  struct Lane {
    const std::uint8_t* data = nullptr;  // waiting blocks
    std::size_t blocks = 0;
    std::uint64_t bytes = 0;  // input handed over so far
    std::size_t tail_length = 0;
    std::uint8_t tail[64] = {};  // the input past the last whole block
  };
  // Compresses one block into one lane's words with the scalar engine.
  void CompressOne(std::size_t lane, const std::uint8_t* block, std::size_t blocks = 1);

  LaneKernel kernel_;
  std::size_t width_;
  LaneStates states_{};
  std::array<Lane, kMaxLanes> lanes_{};
};

}  // namespace peruton::md5
