// Number separators of an LC_NUMERIC locale (nl_langinfo_l).
#include "platform/numfmt.h"

#include <langinfo.h>
#include <locale.h>

namespace peruton {

NumberSeparators SeparatorsOfLocale(const char* name) {
  NumberSeparators result{",", "."};
  locale_t loc = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return result;
  // Both texts are copied into strings before freelocale, as the pointers from nl_langinfo_l may
  // not outlive the locale.
  std::string thousands = ::nl_langinfo_l(THOUSEP, loc);
  std::string decimal = ::nl_langinfo_l(RADIXCHAR, loc);
  ::freelocale(loc);
  // Without a thousands separator the locale's decimal is dropped too: a decimal "," beside the
  // default thousands "," would make the two indistinguishable.
  if (!thousands.empty()) {
    result.thousands = thousands;
    if (!decimal.empty()) result.decimal = decimal;
  }
  return result;
}

}  // namespace peruton
