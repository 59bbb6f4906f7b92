// Digests many streams on the MD5 lanes the way a batch does: each lane takes the next stream
// when its own ends, and every stream arrives in pieces of lengths the caller chooses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hash/hex.h"
#include "hash/md5_lanes.h"

namespace peruton::testing {

// The upper-case hex MD5 of every stream, in stream order. piece(stream, offset) gives the length
// of the next piece (at least 1 is used).
inline std::vector<std::string> DigestOnLanes(
    md5::Md5Lanes& lanes, const std::vector<std::vector<std::uint8_t>>& streams,
    const std::function<std::size_t(std::size_t stream, std::size_t offset)>& piece) {
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<std::string> digests(streams.size());
  std::vector<std::size_t> stream_of(lanes.Width(), kNone), offset(lanes.Width(), 0);
  std::size_t next = 0, finished = 0;
  while (finished < streams.size()) {
    for (std::size_t lane = 0; lane < lanes.Width(); ++lane) {
      while (!lanes.Pending(lane)) {
        if (stream_of[lane] == kNone) {
          if (next == streams.size()) break;
          stream_of[lane] = next++;
          offset[lane] = 0;
          lanes.Init(lane);
        }
        const std::vector<std::uint8_t>& s = streams[stream_of[lane]];
        if (offset[lane] < s.size()) {
          const std::size_t n = std::clamp<std::size_t>(piece(stream_of[lane], offset[lane]), 1,
                                                        s.size() - offset[lane]);
          lanes.Give(lane, s.data() + offset[lane], n);
          offset[lane] += n;
          continue;
        }
        std::uint8_t digest[16];
        lanes.Final(lane, digest);
        digests[stream_of[lane]] = HexUpper(digest, 16);
        stream_of[lane] = kNone;
        ++finished;
      }
    }
    lanes.Run();
  }
  return digests;
}

}  // namespace peruton::testing
