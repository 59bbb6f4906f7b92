// How many files the process may hold open at once.
#pragma once

#include <cstddef>

namespace peruton {

// Raises the process's limit of open files as far as it may go without privileges (the soft
// limit to the hard one on POSIX) and returns the limit then in force. A host without such a
// small limit returns a number far above any the program needs.
std::size_t RaiseOpenFileLimit();

}  // namespace peruton
