// One CP932 character decoded by the host's own table, for the display decoder in cp932.cpp.
#pragma once

#include <cstddef>

namespace peruton {

// Decodes the `length` (1 or 2) bytes at `in` as one CP932 character; false when they are not
// one assigned character.
bool DecodeCp932Character(const char* in, std::size_t length, char32_t& code_point);

}  // namespace peruton
