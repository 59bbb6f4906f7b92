// The one way an engine chooses among its kernels: the CPU is asked once which kernels it runs,
// the last of them in the engine's order (portable first, best last) is used, and a test may
// force any kernel this machine runs (kernel_testing.h).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace peruton {

template <typename Kernel, std::size_t N>
class KernelDispatch {
 public:
  // `kernels` in the engine's order; `runs` tells whether this build and this CPU and OS run one.
  KernelDispatch(const std::array<Kernel, N>& kernels, bool (*runs)(Kernel)) {
    for (std::size_t i = 0; i < N; ++i) {
      supported_[static_cast<std::size_t>(kernels[i])] = runs(kernels[i]);
      if (supported_[static_cast<std::size_t>(kernels[i])]) best_ = kernels[i];
    }
  }

  bool Supported(Kernel kernel) const { return supported_.at(static_cast<std::size_t>(kernel)); }

  // The forced kernel if any, else the best supported one.
  Kernel Active() const {
    const int forced = forced_.load(std::memory_order_relaxed);
    return forced < 0 ? best_ : static_cast<Kernel>(forced);
  }

  // Makes Active give `kernel`, or the best again when given nothing; false, changing nothing,
  // for a kernel this machine cannot run.
  bool Force(std::optional<Kernel> kernel) {
    if (kernel && !Supported(*kernel)) return false;
    forced_.store(kernel ? static_cast<int>(*kernel) : -1, std::memory_order_relaxed);
    return true;
  }

 private:
  std::array<bool, N> supported_{};
  Kernel best_{};
  std::atomic<int> forced_{-1};
};

}  // namespace peruton
