// UTF-8 inside, UTF-16 at the Windows system boundary: the conversions between the two.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace peruton {

// Invalid sequences become U+FFFD either way.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace peruton

#endif
