// The part of QtTest, QString, QStringList and QByteArray that the engine's tests use, in
// standard C++, so that those tests build and run where Qt is not installed (the engine and
// ventrel-eval alone, cross builds). The same test source builds against real Qt on the desktop.
//
// A suite's test functions are found by tests/qtless/GenerateRunner.cmake, which reads the
// "private slots:" section of the class as moc would and writes the "Name.moc" file that the
// source includes: the list of functions and main().
#pragma once

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Q_OBJECT makes the generated QtLessRunner a friend so it can call the private test functions.
// slots expands to nothing, so "private slots:" compiles as plain private.
#define Q_OBJECT friend struct QtLessRunner;
#define slots
// Empty because the generated Name.moc file writes main() itself.
#define QTEST_MAIN(Class)
#define QTEST_APPLESS_MAIN(Class)
#define QTEST_GUILESS_MAIN(Class)

// Only a virtual destructor, enough for test classes to derive from QObject as they do with Qt.
class QObject {
 public:
  virtual ~QObject() = default;
};

class QByteArray;

// Holds a single UTF-16 code unit. A character above U+FFFF cannot be one QChar.
class QChar {
 public:
  constexpr QChar() = default;
  constexpr QChar(char16_t c) : m_c(c) {}
  // The int and unsigned constructors keep only the low 16 bits, so 0x1F600 becomes 0xF600.
  constexpr QChar(int c) : m_c(char16_t(c)) {}
  constexpr QChar(unsigned c) : m_c(char16_t(c)) {}
  // Going through unsigned char maps bytes 0x80 to 0xFF to U+0080 to U+00FF instead of
  // sign-extending them.
  constexpr QChar(char c) : m_c(char16_t(static_cast<unsigned char>(c))) {}
  constexpr char16_t unicode() const { return m_c; }
  // Any code unit of 0x100 or more gives 0.
  constexpr char toLatin1() const { return m_c < 0x100 ? char(m_c) : 0; }
  constexpr bool isDigit() const { return m_c >= u'0' && m_c <= u'9'; }
  // Only ASCII digits have a value; every other code unit gives −1.
  constexpr int digitValue() const { return isDigit() ? m_c - u'0' : -1; }
  constexpr bool isSpace() const {
    return m_c == u' ' || (m_c >= u'\t' && m_c <= u'\r') || m_c == 0x85 || m_c == 0xA0 || m_c == 0x1680 ||
           (m_c >= 0x2000 && m_c <= 0x200A) || m_c == 0x2028 || m_c == 0x2029 || m_c == 0x202F ||
           m_c == 0x205F || m_c == 0x3000;
  }
  friend constexpr bool operator==(QChar a, QChar b) { return a.m_c == b.m_c; }
  friend constexpr bool operator!=(QChar a, QChar b) { return a.m_c != b.m_c; }

 private:
  char16_t m_c = 0;
};

// A function that yields a QChar, not a separate type.
inline constexpr QChar QLatin1Char(char c) { return QChar(c); }

// Wraps a std::u16string. Sizes and indexes count UTF-16 code units, and at() does no bounds
// check.
class QString {
 public:
  QString() = default;
  QString(const char16_t* s) : m_s(s) {}
  // A narrow C string is read as UTF-8.
  QString(const char* utf8) { *this = fromUtf8(utf8); }
  QString(QChar c) : m_s(1, c.unicode()) {}
  QString(std::u16string s) : m_s(std::move(s)) {}

  static QString fromStdU16String(const std::u16string& s) { return QString(s); }
  static QString fromUtf16(const char16_t* s) { return QString(s); }
  static QString fromStdString(const std::string& s) { return fromUtf8(s.data(), int(s.size())); }
  // The lead byte sets the number of continuation bytes: 3 from 0xF0, 2 from 0xE0, 1 from 0xC0,
  // otherwise 0. The mask 0x3F >> more keeps the lead byte's payload bits. For example, E2 82 AC
  // gives 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC. Sequences are not
  // validated, and a truncated one keeps the bits read so far.
  static QString fromUtf8(const char* s, int n = -1) {
    const size_t len = n < 0 ? std::strlen(s) : size_t(n);
    QString out;
    for (size_t i = 0; i < len;) {
      const auto b = static_cast<unsigned char>(s[i]);
      char32_t c = b;
      int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (more) c = b & (0x3F >> more);
      ++i;
      for (; more > 0 && i < len; --more, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
      // A code point above U+FFFF becomes a surrogate pair. 0x1F600 − 0x10000 = 0xF600 gives high
      // 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
      if (c >= 0x10000) {
        out.m_s += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out.m_s += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out.m_s += char16_t(c);
      }
    }
    return out;
  }
  // Each byte becomes the code unit with the same value.
  static QString fromLatin1(const char* s, int n = -1) {
    const size_t len = n < 0 ? std::strlen(s) : size_t(n);
    QString out;
    for (size_t i = 0; i < len; ++i) out.m_s += char16_t(static_cast<unsigned char>(s[i]));
    return out;
  }
  static QString fromLatin1(const QByteArray& b);
  // Formats through "%1".arg, so bases above 10 use lower-case digits: number(255, 16) is "ff".
  static QString number(long long n, int base = 10) { return marker().arg(n, 0, base); }
  static QString number(unsigned long long n, int base = 10) { return marker().arg(n, 0, base); }
  static QString number(int n, int base = 10) { return number(static_cast<long long>(n), base); }
  static QString number(unsigned n, int base = 10) {
    return number(static_cast<unsigned long long>(n), base);
  }
  static QString number(long n, int base = 10) { return number(static_cast<long long>(n), base); }
  static QString number(unsigned long n, int base = 10) {
    return number(static_cast<unsigned long long>(n), base);
  }
  static QString number(double x, char format = 'g', int precision = 6) {
    // The spec becomes "%.*" followed by the format letter, with the precision passed as the *
    // argument. number(3.14159, 'f', 2) gives "3.14".
    char spec[8] = {'%', '.', '*', format, 0};
    char buf[512];
    std::snprintf(buf, sizeof buf, spec, precision, x);
    return fromLatin1(buf);
  }

  static QString marker() { return QString(u"%1"); }
  std::u16string toStdU16String() const { return m_s; }
  // Encodes as UTF-8. A high surrogate directly followed by a low one is joined into one code
  // point and written as 4 bytes, while a lone surrogate is written as 3 bytes.
  std::string toStdString() const {
    std::string out;
    for (size_t i = 0; i < m_s.size(); ++i) {
      char32_t c = m_s[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < m_s.size() && m_s[i + 1] >= 0xDC00 && m_s[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (m_s[++i] - 0xDC00);
      if (c < 0x80) {
        out += char(c);
      } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  QByteArray toUtf8() const;
  // The whole text must be consumed by strtoull. Empty text, or text starting with '-' or a space,
  // is refused, and every refusal returns 0 with ok set to false. "12x" is refused; "12" gives 12.
  unsigned long long toULongLong(bool* ok = nullptr, int base = 10) const {
    const std::string text = toStdString();
    char* end = nullptr;
    const unsigned long long value = text.empty() ? 0 : std::strtoull(text.c_str(), &end, base);
    const bool good = !text.empty() && end && *end == 0 && text[0] != '-' && text[0] != ' ';
    if (ok) *ok = good;
    return good ? value : 0;
  }
  // Like toULongLong, but a leading '-' is allowed. A leading space is still refused.
  long long toLongLong(bool* ok = nullptr, int base = 10) const {
    const std::string text = toStdString();
    char* end = nullptr;
    const long long value = text.empty() ? 0 : std::strtoll(text.c_str(), &end, base);
    const bool good = !text.empty() && end && *end == 0 && text[0] != ' ';
    if (ok) *ok = good;
    return good ? value : 0;
  }
  unsigned toUInt(bool* ok = nullptr, int base = 10) const { return unsigned(toULongLong(ok, base)); }
  int toInt(bool* ok = nullptr, int base = 10) const { return int(toLongLong(ok, base)); }

  int size() const { return int(m_s.size()); }
  int length() const { return size(); }
  bool isEmpty() const { return m_s.empty(); }
  QChar at(int i) const { return m_s[size_t(i)]; }
  QChar operator[](int i) const { return at(i); }
  const char16_t* utf16() const { return m_s.c_str(); }

  // A pos at or past the end gives an empty string. A negative n, or an n running past the end,
  // takes the rest of the text.
  QString mid(int pos, int n = -1) const {
    if (pos >= size()) return QString();
    return QString(m_s.substr(size_t(pos), n < 0 ? std::u16string::npos : size_t(n)));
  }
  // A negative n gives an empty string, and an n beyond the size gives the whole text.
  QString left(int n) const { return QString(m_s.substr(0, size_t(n < 0 ? 0 : n))); }
  // An n at or beyond the size returns the whole text.
  QString right(int n) const { return n >= size() ? *this : QString(m_s.substr(m_s.size() - size_t(n))); }
  // A times of 0 or less gives an empty string.
  QString repeated(int times) const {
    QString out;
    out.m_s.reserve(m_s.size() * size_t(times > 0 ? times : 0));
    for (int i = 0; i < times; ++i) out.m_s += m_s;
    return out;
  }
  // The empty prefix always matches, and a prefix longer than the text never does.
  bool startsWith(const QString& s) const { return m_s.compare(0, s.m_s.size(), s.m_s) == 0; }
  bool startsWith(QChar c) const { return !m_s.empty() && m_s[0] == c.unicode(); }
  bool endsWith(const QString& s) const {
    return s.m_s.size() <= m_s.size() && m_s.compare(m_s.size() - s.m_s.size(), s.m_s.size(), s.m_s) == 0;
  }
  bool endsWith(QChar c) const { return !m_s.empty() && m_s.back() == c.unicode(); }
  bool contains(const QString& s) const { return m_s.find(s.m_s) != std::u16string::npos; }
  bool contains(QChar c) const { return m_s.find(c.unicode()) != std::u16string::npos; }
  int indexOf(const QString& s, int from = 0) const {
    const size_t i = m_s.find(s.m_s, size_t(from));
    return i == std::u16string::npos ? -1 : int(i);
  }
  int count(QChar c) const {
    int n = 0;
    for (char16_t x : m_s) n += x == c.unicode();
    return n;
  }
  // An empty before leaves the text unchanged. The search resumes after each match and never looks
  // inside inserted text, so replacing "aa" with "b" in "aaa" gives "ba".
  QString& replace(const QString& before, const QString& after) {
    if (before.m_s.empty()) return *this;
    std::u16string out;
    size_t from = 0;
    for (size_t i; (i = m_s.find(before.m_s, from)) != std::u16string::npos; from = i + before.m_s.size())
      out.append(m_s, from, i - from).append(after.m_s);
    m_s = out.append(m_s, from, std::u16string::npos);
    return *this;
  }
  QString& replace(QChar before, QChar after) {
    for (char16_t& c : m_s)
      if (c == before.unicode()) c = after.unicode();
    return *this;
  }
  QString& replace(QChar before, const QString& after) { return replace(QString(before), after); }
  QString& append(const QString& s) {
    m_s += s.m_s;
    return *this;
  }

  // QString::arg: the lowest-numbered %N markers take the first argument, the next lowest the
  // second, and so on; the arguments are put in at once, never read again for markers.
  template <typename... Args>
  QString arg(const QString& a, const Args&... more) const {
    // Every argument becomes a QString, and all are filled in a single pass.
    return fill({a, QString(more)...});
  }
  QString arg(QChar c) const { return fill({QString(c)}); }
  QString arg(char c) const { return fill({QString(QChar(c))}); }
  QString arg(const char* s) const { return fill({QString(s)}); }
  QString arg(const char16_t* s) const { return fill({QString(s)}); }
  // char is excluded, so arg('a') takes the QChar path and inserts the letter, not its number.
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char>>>
  QString arg(T n, int fieldWidth = 0, int base = 10, QChar fillChar = QChar(u' ')) const {
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = n < 0;
    // The magnitude is taken as 0ULL minus the unsigned value, so even the lowest long long
    // converts without signed overflow. −5 gives "5" and then "-5".
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::u16string digits;
    do {
      digits.insert(digits.begin(), u"0123456789abcdefghijklmnopqrstuvwxyz"[u % unsigned(base)]);
      u /= unsigned(base);
    } while (u);
    if (negative) digits.insert(digits.begin(), u'-');
    while (int(digits.size()) < fieldWidth) digits.insert(digits.begin(), fillChar.unicode());
    return fill({QString(digits)});
  }
  // A negative precision means 6, and the result is padded with spaces to fieldWidth.
  QString arg(double x, int fieldWidth = 0, char format = 'g', int precision = -1) const {
    return fill({pad(number(x, format, precision < 0 ? 6 : precision), fieldWidth)});
  }

  QString& operator+=(const QString& s) { return append(s); }
  QString& operator+=(QChar c) {
    m_s += c.unicode();
    return *this;
  }
  friend QString operator+(QString a, const QString& b) { return a.append(b); }
  friend QString operator+(QString a, const char* b) { return a.append(QString(b)); }
  friend QString operator+(const char* a, const QString& b) { return QString(a).append(b); }
  friend QString operator+(QString a, QChar b) { return a += b; }
  friend bool operator==(const QString& a, const QString& b) { return a.m_s == b.m_s; }
  friend bool operator!=(const QString& a, const QString& b) { return a.m_s != b.m_s; }
  friend bool operator<(const QString& a, const QString& b) { return a.m_s < b.m_s; }

 private:
  static QString pad(QString s, int width) {
    while (s.size() < width) s.m_s.insert(s.m_s.begin(), u' ');
    return s;
  }
  // The first pass collects each distinct marker number once, sorts them, and keeps as many as
  // there are arguments. The second pass replaces a marker with the argument at its rank and
  // copies other markers unchanged. "%2 %1 %5" with ("a", "b") keeps {1, 2} and gives "b a %5".
  QString fill(std::vector<QString> args) const {
    // Marker numbers in order, each once.
    std::vector<int> numbers;
    for (size_t i = 0; i + 1 < m_s.size(); ++i) {
      if (m_s[i] != u'%' || m_s[i + 1] < u'1' || m_s[i + 1] > u'9') continue;
      int n = m_s[i + 1] - u'0';
      // A second digit is read as part of the number, so "%10" is marker 10, not marker 1 followed
      // by '0'. A marker's first digit must be 1 to 9.
      if (i + 2 < m_s.size() && m_s[i + 2] >= u'0' && m_s[i + 2] <= u'9') n = n * 10 + (m_s[i + 2] - u'0');
      bool seen = false;
      for (int x : numbers) seen |= x == n;
      if (!seen) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    if (numbers.size() > args.size()) numbers.resize(args.size());
    QString out;
    for (size_t i = 0; i < m_s.size(); ++i) {
      if (m_s[i] == u'%' && i + 1 < m_s.size() && m_s[i + 1] >= u'1' && m_s[i + 1] <= u'9') {
        int n = m_s[i + 1] - u'0';
        size_t len = 2;
        if (i + 2 < m_s.size() && m_s[i + 2] >= u'0' && m_s[i + 2] <= u'9') {
          n = n * 10 + (m_s[i + 2] - u'0');
          len = 3;
        }
        size_t k = 0;
        while (k < numbers.size() && numbers[k] != n) ++k;
        if (k < numbers.size()) {
          out.m_s += args[k].m_s;
          // Skips the rest of the marker; the loop's own increment steps past its last character.
          i += len - 1;
          continue;
        }
      }
      out.m_s += m_s[i];
    }
    return out;
  }

  std::u16string m_s;
};

// A fixed hash, as Qt's with seed 0: the same on every run.
inline size_t qHash(const QString& s, size_t seed = 0) {
  // FNV-1a over the UTF-16 code units, with the seed xored into the offset basis.
  size_t h = seed ^ 14695981039346656037ULL;
  for (char16_t c : s.toStdU16String()) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// Pasting u"" before the literal makes a narrow literal a char16_t one, so s must be a string
// literal.
#define QStringLiteral(s) QString(u"" s)
// Returns a QString, decoding one character per byte.
inline QString QLatin1String(const char* s) { return QString::fromLatin1(s); }

class QByteArray {
 public:
  QByteArray() = default;
  // A negative n measures the string with strlen. A given n keeps embedded NUL bytes.
  QByteArray(const char* s, int n = -1) : m_b(s, n < 0 ? std::strlen(s) : size_t(n)) {}
  QByteArray(std::string b) : m_b(std::move(b)) {}
  // Two lower-case hex digits per byte: bytes 0x0A and 0xFF give "0aff".
  QByteArray toHex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : m_b) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return QByteArray(out);
  }
  const char* constData() const { return m_b.c_str(); }
  const char* data() const { return m_b.c_str(); }
  int size() const { return int(m_b.size()); }
  bool isEmpty() const { return m_b.empty(); }
  const std::string& bytes() const { return m_b; }
  friend bool operator==(const QByteArray& a, const QByteArray& b) { return a.m_b == b.m_b; }
  friend bool operator!=(const QByteArray& a, const QByteArray& b) { return a.m_b != b.m_b; }

 private:
  std::string m_b;
};

inline QString QString::fromLatin1(const QByteArray& b) { return fromLatin1(b.constData(), b.size()); }
inline QByteArray QString::toUtf8() const { return QByteArray(toStdString()); }

// A std::vector<QString> with Qt's << and join. join puts the separator only between items.
class QStringList : public std::vector<QString> {
 public:
  QStringList() = default;
  QStringList(std::initializer_list<QString> l) : std::vector<QString>(l) {}
  QStringList& operator<<(const QString& s) {
    push_back(s);
    return *this;
  }
  QString join(const QString& separator) const {
    QString out;
    for (size_t i = 0; i < size(); ++i) {
      if (i) out += separator;
      out += (*this)[i];
    }
    return out;
  }
  QString join(QChar separator) const { return join(QString(separator)); }
};

// Points into a temporary std::string that lives only until the end of the full expression, so it
// must be used directly as an argument.
#define qPrintable(s) (QString(s).toStdString().c_str())

namespace QTest {

// One row of a data table: its values in the order of the columns.
class QTestData {
 public:
  explicit QTestData(std::string tag) : m_tag(std::move(tag)) {}
  template <typename T>
  QTestData& operator<<(const T& value) {
    // A C string or char array is stored as a QString. Anything else is stored as its own type,
    // and QFETCH needs that exact type, so << 3 can only be fetched as int.
    if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*> ||
                  std::is_array_v<T>)
      m_values.emplace_back(QString(value));  // as QtTest: a C string fills a QString column
    else
      m_values.emplace_back(value);
    return *this;
  }
  const std::string& tag() const { return m_tag; }
  const std::vector<std::any>& values() const { return m_values; }

 private:
  std::string m_tag;
  std::vector<std::any> m_values;
};

// The state of one run: the table being built or read, the current function and row, failures.
struct Run {
  // columns and rows are filled by a _data function. row is the row being run, or null outside
  // data-driven runs. failed and skipped are reset before each step and each row.
  std::string suite, function;
  std::vector<std::string> columns;
  std::vector<QTestData> rows;
  const QTestData* row = nullptr;
  bool failed = false, skipped = false;

  // One Run for the whole process, shared by the macros and the Suite.
  static Run& current() {
    static Run run;
    return run;
  }
  // Marks the current step as failed and prints a report. It does not leave the test function; the
  // macros return after calling it.
  void fail(const std::string& message, const char* file, int line) {
    failed = true;
    std::printf("FAIL!  : %s::%s(%s) %s\n   Loc: [%s(%d)]\n", suite.c_str(), function.c_str(),
                row ? row->tag().c_str() : "", message.c_str(), file, line);
  }
  void skip(const char* message, const char* file, int line) {
    skipped = true;
    std::printf("SKIP   : %s::%s(%s) %s\n   Loc: [%s(%d)]\n", suite.c_str(), function.c_str(),
                row ? row->tag().c_str() : "", message, file, line);
  }
  // Finds the column by name and reads the current row's value with an exact std::any_cast. On a
  // type mismatch or missing data it records a failure and returns T(), so the test function keeps
  // running with that value, but the row already counts as failed.
  template <typename T>
  T fetch(const char* name, const char* file, int line) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] != name) continue;
      // A function without a data table has no row, so this reports "no data".
      if (!row || i >= row->values().size()) break;
      if (const T* value = std::any_cast<T>(&row->values()[i])) return *value;
      fail(std::string("QFETCH: column ") + name + " holds another type", file, line);
      return T();
    }
    fail(std::string("QFETCH: no data for column ") + name, file, line);
    return T();
  }
};

// The type is not recorded; it is checked only when QFETCH reads the column.
template <typename T>
void addColumn(const char* name) {
  Run::current().columns.push_back(name);
}
// The returned reference points into the rows vector, and a later newRow may move it. A row's
// values must therefore be streamed in the same statement.
inline QTestData& newRow(const char* tag) {
  Run::current().rows.emplace_back(tag);
  return Run::current().rows.back();
}
template <typename... Args>
QTestData& addRow(const char* format, Args... args) {
  char tag[1024];
  // Tags longer than 1023 characters are cut.
  std::snprintf(tag, sizeof tag, format, args...);
  return newRow(tag);
}
// Returns null when no data row is running.
inline const char* currentDataTag() {
  return Run::current().row ? Run::current().row->tag().c_str() : nullptr;
}
inline const char* currentTestFunction() { return Run::current().function.c_str(); }

// How a compared value is shown when the values differ.
template <typename T>
std::string show(const T& v) {
  using D = std::decay_t<T>;
  // Strings are quoted, and a QChar shows its code unit number. Floating-point values use 21
  // significant digits so that values differing only in low bits print differently. Enums show as
  // integers, and any other type shows as "(value)".
  if constexpr (std::is_same_v<D, QString>) {
    return "\"" + v.toStdString() + "\"";
  } else if constexpr (std::is_same_v<D, std::string>) {
    return "\"" + v + "\"";
  } else if constexpr (std::is_same_v<D, std::u16string>) {
    return "\"" + QString(v).toStdString() + "\"";
  } else if constexpr (std::is_same_v<D, QByteArray>) {
    return "\"" + v.bytes() + "\"";
  } else if constexpr (std::is_same_v<D, QChar>) {
    return std::to_string(v.unicode());
  } else if constexpr (std::is_same_v<D, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<D>) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", static_cast<long double>(v));
    return buf;
  } else if constexpr (std::is_enum_v<D>) {
    return std::to_string(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<D>) {
    return std::is_signed_v<D> ? std::to_string(static_cast<long long>(v))
                               : std::to_string(static_cast<unsigned long long>(v));
  } else {
    return "(value)";
  }
}

// QtTest compares float and double within a relative 1e-12 (double) and 1e-5 (float); every
// other type exactly.
template <typename A, typename B>
bool same(const A& a, const B& b) {
  // The tolerance applies only when both sides have the same floating type. Double against int, or
  // double against float, compares exactly with ==. Worked case: 1.0 against 1.0 + 1e-13 gives
  // 1e-13 × 1e12 = 0.1, which is at most 1, so they are equal. A gap of 2e-12 gives 2 and fails.
  if constexpr (std::is_same_v<A, double> && std::is_same_v<B, double>) {
    if (a == b) return true;
    // With a zero on either side there is no relative scale, so an absolute 1e-12 is used.
    if (a == 0 || b == 0) return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1000000000000. <= std::min(std::fabs(a), std::fabs(b));
  } else if constexpr (std::is_same_v<A, float> && std::is_same_v<B, float>) {
    if (a == b) return true;
    if (a == 0 || b == 0) return std::fabs(a - b) <= 1e-5f;
    return std::fabs(a - b) * 100000.f <= std::min(std::fabs(a), std::fabs(b));
  } else {
    return a == b;
  }
}

template <typename A, typename B>
bool qCompare(const A& actual, const B& expected, const char* actualText, const char* expectedText,
              const char* file, int line) {
  // On a mismatch the report gives both source expressions and both values shown.
  if (same(actual, expected)) return true;
  Run::current().fail(std::string("Compared values are not the same\n   Actual   (") + actualText +
                          "): " + show(actual) + "\n   Expected (" + expectedText + "): " + show(expected),
                      file, line);
  return false;
}

// Runs the suite's functions; the generated runner names them. Arguments as QtTest takes them:
// function names, optionally "name:row", or -functions to list them.
class Suite {
 public:
  // data is empty when the test function has no _data function.
  struct Function {
    std::string name;
    std::function<void()> run, data;
  };
  // argv[0] is dropped. The suite name goes into the shared Run for every report line.
  Suite(const char* name, int argc, char** argv) : m_args(argv + 1, argv + argc) {
    Run::current().suite = name;
  }
  std::function<void()> initTestCase, cleanupTestCase, init, cleanup;
  void add(Function f) { m_functions.push_back(std::move(f)); }

  // All arguments are checked before anything runs. -functions lists the names and returns 0, and
  // an unknown option or function name returns 1. Otherwise the return value is the number of
  // failures.
  int exec() {
    Run& run = Run::current();
    for (const std::string& a : m_args) {
      if (a == "-functions") {
        for (const Function& f : m_functions) std::printf("%s()\n", f.name.c_str());
        return 0;
      }
      if (!a.empty() && a[0] == '-') {
        std::fprintf(stderr, "Unknown option: '%s'\n", a.c_str());
        return 1;
      }
      bool known = false;
      for (const Function& f : m_functions) known |= a.substr(0, a.find(':')) == f.name;
      if (!known) {
        std::fprintf(stderr, "Unknown test function: '%s'.\n", a.c_str());
        return 1;
      }
    }
    std::printf("********* Start testing of %s *********\n", run.suite.c_str());
    // When initTestCase fails or skips, no test function runs and cleanupTestCase is not called.
    if (!step("initTestCase", initTestCase)) {
      finish();
      return m_failed;
    }
    // Chosen functions run in declaration order, not argument order. With "name:tag" only that row
    // runs. A bare name does not clear a tag given earlier, and a later tag replaces it.
    for (const Function& f : m_functions) {
      std::string only;
      if (!m_args.empty()) {
        bool chosen = false;
        for (const std::string& a : m_args) {
          const size_t colon = a.find(':');
          if (a.substr(0, colon) != f.name) continue;
          chosen = true;
          if (colon != std::string::npos) only = a.substr(colon + 1);
        }
        if (!chosen) continue;
      }
      runFunction(f, only);
    }
    step("cleanupTestCase", cleanupTestCase);
    finish();
    return m_failed;
  }

 private:
  // A missing step counts as passed. A failure is counted. A skip stops the suite but is not
  // counted as a failure.
  bool step(const char* name, const std::function<void()>& f) {
    if (!f) return true;
    Run& run = Run::current();
    run.function = name;
    run.row = nullptr;
    run.failed = run.skipped = false;
    f();
    if (run.failed) ++m_failed;
    return !run.failed && !run.skipped;
  }

  // The _data function runs under the function's name and fills the shared rows. They are moved
  // into a local vector, so each row pointer stays valid while that row runs.
  void runFunction(const Function& f, const std::string& only) {
    Run& run = Run::current();
    run.function = f.name;
    run.columns.clear();
    run.rows.clear();
    run.row = nullptr;
    run.failed = run.skipped = false;
    if (f.data) f.data();
    std::vector<QTestData> rows = std::move(run.rows);
    // A function without data runs once, as a single untagged row.
    if (!f.data) rows.emplace_back("");
    bool anyRow = false;
    for (const QTestData& r : rows) {
      if (!only.empty() && r.tag() != only) continue;
      anyRow = true;
      run.row = f.data ? &r : nullptr;
      run.failed = run.skipped = false;
      if (init) init();
      // The function runs only when init neither failed nor skipped.
      if (!run.failed && !run.skipped) f.run();
      const bool skipped = run.skipped;
      // cleanup runs after a pass or a skip, but not after a failure.
      if (cleanup && !run.failed) cleanup();
      if (run.failed) {
        ++m_failed;
      } else if (skipped) {
        ++m_skipped;
      } else {
        ++m_passed;
        std::printf("PASS   : %s::%s(%s)\n", run.suite.c_str(), f.name.c_str(), r.tag().c_str());
      }
      std::fflush(stdout);
    }
    run.row = nullptr;
    // A tag that matches no row counts as a failure.
    if (!anyRow && !only.empty()) {
      std::printf("FAIL!  : %s::%s() Unknown testdata for function %s(): '%s'\n", run.suite.c_str(),
                  f.name.c_str(), f.name.c_str(), only.c_str());
      ++m_failed;
    }
  }

  void finish() {
    std::printf("Totals: %d passed, %d failed, %d skipped\n********* Finished testing of %s *********\n",
                m_passed, m_failed, m_skipped, Run::current().suite.c_str());
  }

  std::vector<std::string> m_args;
  std::vector<Function> m_functions;
  int m_passed = 0, m_failed = 0, m_skipped = 0;
};

}  // namespace QTest

// Declares a local named after the column, holding the current row's value.
#define QFETCH(Type, name) Type name = QTest::Run::current().fetch<Type>(#name, __FILE__, __LINE__)
// Returns from the enclosing function on a mismatch, so it only works in void functions. The
// do/while makes the macro one statement.
#define QCOMPARE(actual, expected)                                                          \
  do {                                                                                      \
    if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) return; \
  } while (false)
// The message is appended to a std::string, so it must be a C string or std::string.
#define QVERIFY2(condition, message)                                                                  \
  do {                                                                                                \
    if (!(condition)) {                                                                               \
      QTest::Run::current().fail(std::string("'" #condition "' returned FALSE. (") + (message) + ")", \
                                 __FILE__, __LINE__);                                                 \
      return;                                                                                         \
    }                                                                                                 \
  } while (false)
#define QVERIFY(condition)                                                                   \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      QTest::Run::current().fail("'" #condition "' returned FALSE. ()", __FILE__, __LINE__); \
      return;                                                                                \
    }                                                                                        \
  } while (false)
#define QFAIL(message)                                                    \
  do {                                                                    \
    QTest::Run::current().fail(std::string(message), __FILE__, __LINE__); \
    return;                                                               \
  } while (false)
// Returns after marking the step skipped. The row counts as skipped unless it had already failed.
#define QSKIP(message)                                       \
  do {                                                       \
    QTest::Run::current().skip(message, __FILE__, __LINE__); \
    return;                                                  \
  } while (false)
// The statement runs inside try. Catching Exception, or any type derived from it, passes. Any
// other exception fails, and so does no exception at all. The variadic form lets the statement
// contain commas.
#define QVERIFY_THROWS_EXCEPTION(Exception, ...)                                                     \
  do {                                                                                               \
    bool thrown_ = false;                                                                            \
    try {                                                                                            \
      __VA_ARGS__;                                                                                   \
    } catch (const Exception&) {                                                                     \
      thrown_ = true;                                                                                \
    } catch (...) {                                                                                  \
      QTest::Run::current().fail("Expected exception of type " #Exception ", got another", __FILE__, \
                                 __LINE__);                                                          \
      return;                                                                                        \
    }                                                                                                \
    if (!thrown_) {                                                                                  \
      QTest::Run::current().fail("Expected exception of type " #Exception " to be thrown", __FILE__, \
                                 __LINE__);                                                          \
      return;                                                                                        \
    }                                                                                                \
  } while (false)
