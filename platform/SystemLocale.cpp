#include "platform/SystemLocale.h"

#ifdef _WIN32

#include <windows.h>

// Windows keeps the user's choices in the regional settings, not in the environment.
Parser::TFormatSettings SystemFormatSettings() {
  Parser::TFormatSettings settings;
  settings.DecimalSeparator = u'.';
  settings.ThousandSeparator = u',';
  settings.CurrencyFormat = 0;
  wchar_t item[8];
  // One character or nothing; longer separators cannot be shown by the engine.
  const auto one = [&](LCTYPE what, char16_t& result) {
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, item, 8);
    if (n == 2) result = char16_t(item[0]);
    return n;
  };
  one(LOCALE_SDECIMAL, settings.DecimalSeparator);
  char16_t group = 0;
  if (one(LOCALE_STHOUSAND, group) == 1) settings.ThousandSeparator = 0;  // empty: no grouping
  if (group) settings.ThousandSeparator = group;
  settings.ThousandSeparator = Parser::ShownThousandSeparator(settings.ThousandSeparator);
  // The positive currency format uses the same four codes: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_ICURRENCY, item, 8) == 2 && item[0] >= L'0' &&
      item[0] <= L'3')
    settings.CurrencyFormat = uint8_t(item[0] - L'0');
  return settings;
}

#else

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace {

// One locale category as the environment names it, loaded on its own so that a broken
// setting of another category does not spoil it. The process's locale is never touched.
class CategoryLocale {
 public:
  explicit CategoryLocale(int mask) : m_locale(newlocale(mask, "", locale_t(nullptr))) {}
  ~CategoryLocale() {
    if (m_locale) freelocale(m_locale);
  }
  CategoryLocale(const CategoryLocale&) = delete;
  CategoryLocale& operator=(const CategoryLocale&) = delete;

  bool isValid() const { return m_locale != nullptr; }
  const char* item(nl_item what) const {
    const char* s = nl_langinfo_l(what, m_locale);
    return s ? s : "";
  }

 private:
  locale_t m_locale;
};

// Decodes a separator string of the locale to one UTF-16 character. Returns false for an
// empty string, for more than one character and for one outside the Basic Multilingual Plane.
// UTF-8 is the rule today; a single byte of a Latin-1 locale is still understood.
bool decodeSeparator(const char* s, char16_t& result) {
  const auto* b = reinterpret_cast<const unsigned char*>(s);
  const size_t n = std::strlen(s);
  if (n == 1) {
    result = b[0];  // ASCII, or Latin-1 where the byte stands for the same code point
    return true;
  }
  if (n == 2 && (b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) {
    const char16_t c = char16_t(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
    if (c < 0x80) return false;
    result = c;
    return true;
  }
  if (n == 3 && (b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80) {
    const char16_t c = char16_t(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
    result = c;
    return true;
  }
  return false;
}

}  // namespace

Parser::TFormatSettings SystemFormatSettings() {
  Parser::TFormatSettings settings;
  settings.DecimalSeparator = u'.';
  settings.ThousandSeparator = u',';
  settings.CurrencyFormat = 0;

  const CategoryLocale numeric(LC_NUMERIC_MASK);
  if (numeric.isValid()) {
    char16_t c = 0;
    if (decodeSeparator(numeric.item(RADIXCHAR), c)) settings.DecimalSeparator = c;
    // An empty grouping character is a locale that groups nothing, such as C.
    const char* group = numeric.item(THOUSEP);
    settings.ThousandSeparator = 0;
    if (decodeSeparator(group, c)) settings.ThousandSeparator = c;
  }
  settings.ThousandSeparator = Parser::ShownThousandSeparator(settings.ThousandSeparator);

  const CategoryLocale monetary(LC_MONETARY_MASK);
  if (monetary.isValid()) {
    // Both items are single numbers; CHAR_MAX (or anything unexpected) means "not given".
    const char precedes = *monetary.item(P_CS_PRECEDES);
    const char sepBySpace = *monetary.item(P_SEP_BY_SPACE);
    const bool signAfter = precedes == 0;
    const bool withSpace = sepBySpace == 1;
    settings.CurrencyFormat = uint8_t((signAfter ? 1 : 0) + (withSpace ? 2 : 0));
  }
  return settings;
}

#endif
