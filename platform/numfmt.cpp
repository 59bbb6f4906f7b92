// Number texts with the user's separators; the host reads the separators.
#include "platform/numfmt.h"

namespace peruton {

const NumberSeparators& UserSeparators() {
  static const NumberSeparators user = SeparatorsOfLocale("");
  return user;
}

std::string GroupDigits(std::string_view digits, std::string_view thousands) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * thousands.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += thousands;
    out += digits[i];
  }
  return out;
}

std::string FormatSizeText(std::int64_t size, const NumberSeparators& separators) {
  // Magnitude as unsigned so that the most negative value keeps all its digits.
  std::uint64_t magnitude =
      size < 0 ? ~static_cast<std::uint64_t>(size) + 1 : static_cast<std::uint64_t>(size);
  std::string text = GroupDigits(std::to_string(magnitude), separators.thousands);
  return size < 0 ? "-" + text : text;
}

}  // namespace peruton
