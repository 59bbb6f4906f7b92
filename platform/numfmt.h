// Numbers written with the user's thousands separator and decimal point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace peruton {

struct NumberSeparators {
  std::string thousands;
  std::string decimal;
};

// Separators of the named LC_NUMERIC locale ("" is the user's, from the environment). A locale
// without a thousands separator (C, POSIX) or one that cannot be loaded gives the Japanese
// defaults "," and ".".
NumberSeparators SeparatorsOfLocale(const char* name);

// The user's separators, read once per process.
const NumberSeparators& UserSeparators();

// Inserts `thousands` between groups of three digits, counted from the right.
std::string GroupDigits(std::string_view digits, std::string_view thousands);

// A size as the size text shows it: whole number, grouped digits, no decimals, minus kept.
std::string FormatSizeText(std::int64_t size,
                           const NumberSeparators& separators = UserSeparators());

}  // namespace peruton
