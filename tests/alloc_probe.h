// The largest single allocation of a stretch of code, through a replaced global operator new.
#pragma once

#include <cstddef>

namespace peruton::test {

// Starts recording allocation sizes from zero.
void StartAllocationProbe();
// Stops recording and returns the largest size requested since the start.
std::size_t StopAllocationProbe();

}  // namespace peruton::test
