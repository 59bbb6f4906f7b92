// Kept in its own file so that no caller sees the replaced operators inline.
#include "alloc_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_recording{false};
std::atomic<std::size_t> g_largest{0};
}  // namespace

void* operator new(std::size_t n) {
  if (g_recording && n > g_largest) g_largest = n;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace peruton::test {

void StartAllocationProbe() {
  g_largest = 0;
  g_recording = true;
}

std::size_t StopAllocationProbe() {
  g_recording = false;
  return g_largest;
}

}  // namespace peruton::test
