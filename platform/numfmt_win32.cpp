// Number separators from the user's regional settings (GetLocaleInfoEx).
#include <windows.h>

#include "platform/numfmt.h"
#include "platform/utf16.h"

namespace peruton {
namespace {

// One locale text; empty when the locale is unknown or has none.
std::string LocaleText(const wchar_t* locale, LCTYPE type) {
  wchar_t buffer[16];
  int n = ::GetLocaleInfoEx(locale, type, buffer, 16);
  if (n <= 1) return std::string();
  return Utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
}

}  // namespace

NumberSeparators SeparatorsOfLocale(const char* name) {
  NumberSeparators result{",", "."};
  // "" is the user's own settings, as on POSIX; "C" and "POSIX" name no Windows locale and keep
  // the defaults.
  std::wstring locale = WideFromUtf8(name);
  const wchar_t* which = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
  if (!locale.empty() && !::IsValidLocaleName(which)) return result;
  std::string thousands = LocaleText(which, LOCALE_STHOUSAND);
  std::string decimal = LocaleText(which, LOCALE_SDECIMAL);
  if (!thousands.empty()) {
    result.thousands = thousands;
    if (!decimal.empty()) result.decimal = decimal;
  }
  return result;
}

}  // namespace peruton
