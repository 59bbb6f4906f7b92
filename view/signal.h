// A notification of one state change that any number of observers follow.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace peruton {

template <typename... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  // Adds an observer; it is called after those connected before it, at every Emit from now on.
  void Connect(Slot slot) { slots_.push_back(std::move(slot)); }

  // Calls every observer connected when the emission starts. Each is called from a copy, so an
  // observer may connect another without the one it runs in moving away.
  void Emit(Args... args) const {
    for (std::size_t i = 0, n = slots_.size(); i < n; ++i) {
      const Slot slot = slots_[i];
      slot(args...);
    }
  }

 private:
  std::vector<Slot> slots_;
};

}  // namespace peruton
