// POSIX binding of the error reasons: strerror_l in the user's locale, strerrorname_np for names.
#include "platform/error_text.h"

#include <locale.h>
#include <string.h>

namespace peruton {
namespace {

// The user's message locale, made once; the C locale when the environment names none that
// is installed.
locale_t UserMessageLocale() {
  static const locale_t user = [] {
    locale_t made = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    return made ? made : ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return user;
}

}  // namespace

std::string ErrorReason(int error_number) {
  if (error_number == 0) return {};
  const locale_t locale = UserMessageLocale();
  return locale ? ::strerror_l(error_number, locale) : "";
}

std::string ErrorName(int error_number) {
  if (error_number == 0) return {};
  const char* name = ::strerrorname_np(error_number);
  return name ? name : "";
}

}  // namespace peruton
