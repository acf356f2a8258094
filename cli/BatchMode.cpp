// ventrel-eval --batch: reads each request's settings and text, evaluates it and writes the
// answer (value, output, formula or error) as one JSON line.
#include "cli/BatchMode.h"

#include "cli/EvalSettings.h"
#include "cli/InputBuffer.h"
#include "cli/Output.h"
#include "cli/Utf8.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Requests are read strictly by RFC 8259; a line that is not valid JSON is a bad request.
using Json = nlohmann::json;

struct Request {
  EvalSettings settings;
  bool showImplied = true;
  std::u16string text;
};

struct BadRequest {
  std::string reason;
};

// The parser has checked that strings are UTF-8; a failure here is a surrogate escape that
// decodes to no character.
std::u16string toU16(const std::string& s) {
  std::u16string out;
  size_t bad = 0;
  if (!decodeUtf8(s.data(), s.size(), out, bad)) throw BadRequest{"invalid UTF-8 in a string"};
  return out;
}

std::string quoted(const char* field) { return std::string("\"") + field + "\""; }

// A character field: a string of exactly one UTF-16 unit (or none, when allowEmpty).
char16_t charField(const Json& v, const char* field, bool allowEmpty) {
  if (v.is_string()) {
    const std::u16string s = toU16(v.get_ref<const std::string&>());
    if (s.size() == 1) return s[0];
    if (s.empty() && allowEmpty) return 0;
  }
  throw BadRequest{quoted(field) + " must be a string of " +
                   (allowEmpty ? "zero or one character" : "one character")};
}

// A whole number; 2.0 counts as 2.
int intField(const Json& v, const char* field, int low, int high) {
  double d = std::nan("");
  if (v.is_number_unsigned())
    d = v.get<uint64_t>() > uint64_t(high) ? double(high) + 1 : double(v.get<uint64_t>());
  else if (v.is_number_integer())
    d = v.get<int64_t>() < int64_t(low) ? double(low) - 1 : double(v.get<int64_t>());
  else if (v.is_number_float())
    d = v.get<double>();
  if (!(d == std::floor(d) && d >= low && d <= high))
    throw BadRequest{quoted(field) + " must be an integer from " + std::to_string(low) + " to " +
                     std::to_string(high)};
  return int(d);
}

// Every request starts from these; made once, as reading the default rates costs more than
// a small request's evaluation.
const Request& defaultRequest() {
  static const Request base = [] {
    Request r;
    r.settings = EvalSettings::defaults();
    r.settings.engine.Format.DecimalSeparator = u'.';
    r.settings.engine.Format.ThousandSeparator = u',';
    r.settings.engine.Format.CurrencyFormat = 1;
    return r;
  }();
  return base;
}

Request parseRequest(const Json& o) {
  Request r = defaultRequest();

  // A misspelt field would otherwise leave its setting at the default without a word.
  static const char* const known[] = {
      "text",           "decimals", "currency", "metric",     "decimalSeparator", "thousandSeparator",
      "currencyFormat", "rates",    "rules",    "showImplied"};
  std::string unknown;
  int unknownCount = 0;
  for (const auto& item : o.items()) {
    if (std::find(std::begin(known), std::end(known), item.key()) != std::end(known)) continue;
    unknown +=
        (unknownCount++ ? ", " : "") + Json(item.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  if (unknownCount) throw BadRequest{(unknownCount == 1 ? "unknown field " : "unknown fields ") + unknown};

  const auto text = o.find("text");
  if (text == o.end() || !text->is_string()) throw BadRequest{"\"text\" must be a string"};
  r.text = toU16(text->get_ref<const std::string&>());

  if (const auto v = o.find("decimals"); v != o.end()) r.settings.decimals = intField(*v, "decimals", -1, 18);
  if (const auto v = o.find("currency"); v != o.end()) {
    r.settings.currency = charField(*v, "currency", false);
    if (!isResultCurrency(r.settings.currency))
      throw BadRequest{"\"currency\" must be a currency sign or \"A\""};
  }
  if (const auto v = o.find("metric"); v != o.end()) {
    const bool valid = v->is_string() && v->get_ref<const std::string&>().size() == 1 &&
                       std::string("NAkM").find(v->get_ref<const std::string&>()[0]) != std::string::npos;
    if (!valid) throw BadRequest{"\"metric\" must be \"N\", \"A\", \"k\" or \"M\""};
    r.settings.metric = char16_t(v->get_ref<const std::string&>()[0]);
  }
  if (const auto v = o.find("decimalSeparator"); v != o.end())
    r.settings.engine.Format.DecimalSeparator = charField(*v, "decimalSeparator", false);
  if (const auto v = o.find("thousandSeparator"); v != o.end())
    r.settings.engine.Format.ThousandSeparator = charField(*v, "thousandSeparator", true);
  if (const auto v = o.find("currencyFormat"); v != o.end())
    r.settings.engine.Format.CurrencyFormat = uint8_t(intField(*v, "currencyFormat", 0, 3));

  if (const auto rates = o.find("rates"); rates != o.end()) {
    if (!rates->is_object()) throw BadRequest{"\"rates\" must be an object"};
    for (const auto& item : rates->items()) {
      const std::u16string sign = toU16(item.key());
      const int index = sign.size() == 1 ? currencyIndex(sign[0]) : -1;
      if (index < 0) throw BadRequest{"\"rates\" has a key that is not a currency sign"};
      Parser::Float rate = 0;
      if (!item.value().is_string() ||
          !Parser::ParseDecimal(toU16(item.value().get_ref<const std::string&>()), rate))
        throw BadRequest{"each rate must be a decimal number in a string"};
      r.settings.engine.Rates[size_t(index)] = rate;
    }
  }

  if (const auto rules = o.find("rules"); rules != o.end()) {
    if (!rules->is_object()) throw BadRequest{"\"rules\" must be an object"};
    for (const auto& item : rules->items()) {
      size_t index = 0;
      while (index < inputRules().size() && item.key() != inputRules()[index].name) ++index;
      if (index == inputRules().size()) throw BadRequest{"unknown rule \"" + item.key() + "\""};
      if (!item.value().is_boolean()) throw BadRequest{"rule \"" + item.key() + "\" must be true or false"};
      r.settings.engine.Rules[index] = item.value().get<bool>();
    }
  }

  if (const auto v = o.find("showImplied"); v != o.end()) {
    if (!v->is_boolean()) throw BadRequest{"\"showImplied\" must be true or false"};
    r.showImplied = v->get<bool>();
  }
  return r;
}

// Escapes as the JSON library's dump does (no ASCII-only output, invalid UTF-8 replaced): '"',
// '\\' and the control characters, these as \b \t \n \f \r or \u00xx. Text that is not
// valid UTF-8 is left to the library itself.
void appendJsonString(std::string& out, const std::string& utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    const size_t n = s[i] < 0x80 ? 1 : decodeUtf8Sequence(s + i, size - i, c);
    if (n == 0) {
      out += Json(utf8).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    i += n;
  }
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < size; ++i) {
    const unsigned char b = s[i];
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += hex[b >> 4];
          out += hex[b & 15];
        } else {
          out += char(b);
        }
    }
  }
  out += '"';
}

void appendJsonString(std::string& out, const std::u16string& s) {
  std::string utf8;
  appendUtf8(utf8, s);  // a lone surrogate becomes U+FFFD
  appendJsonString(out, utf8);
}

std::u16string tagText(char16_t tag) {
  return tag == Parser::EmptyTag ? std::u16string() : std::u16string(1, tag);
}

void appendFloat(std::string& out, Parser::Float x) {
  if (!Parser::IsFinite(x)) {
    // Not a JSON number: keep the line valid.
    appendJsonString(out, std::string(Parser::IsNan(x) ? "nan" : x > 0 ? "inf" : "-inf"));
    return;
  }
  out += Parser::ScientificText(x, 20);  // as "%.20Le", on every machine
}

void appendError(std::string& out, const std::string& message, int32_t pos, int32_t len) {
  out += "{\"message\": ";
  appendJsonString(out, message);
  out += ", \"pos\": " + std::to_string(pos) + ", \"len\": " + std::to_string(len) + "}";
}

std::string answer(const Request& r) {
  r.settings.apply();
  std::optional<Parser::TValue> value;
  std::optional<std::u16string> output;
  std::optional<std::u16string> formula;
  std::optional<Parser::ECalcError> error;
  try {
    value = Parser::Evaluate(Parser::ParserState, r.text);
    output = Parser::FormatValue(*value, r.settings.decimals, r.settings.currency, r.settings.metric);
    formula = Parser::FormulaText(Parser::ParserState, r.showImplied);
  } catch (const Parser::ECalcError& e) {
    error = e;
  }

  std::string out = "{\"value\": ";
  if (value) {
    out += "{\"tag\": ";
    appendJsonString(out, tagText(value->Tag));
    out += ", \"float\": ";
    appendFloat(out, value->Float);
    out += '}';
  } else {
    out += "null";
  }
  out += ", \"output\": ";
  if (output)
    appendJsonString(out, *output);
  else
    out += "null";
  out += ", \"formula\": ";
  if (formula)
    appendJsonString(out, *formula);
  else
    out += "null";
  out += ", \"error\": ";
  if (error)
    appendError(out, error->Message, error->Pos, error->Len);
  else
    out += "null";
  if (Parser::ParserState.Tokens) {
    out += ", \"tokens\": [";
    bool first = true;
    for (const Parser::TToken& t : *Parser::ParserState.Tokens) {
      if (!first) out += ", ";
      first = false;
      out += "{\"tag\": ";
      appendJsonString(out, tagText(t.Value.Tag));
      out += ", \"pos\": " + std::to_string(t.Pos) + ", \"len\": " + std::to_string(t.Len) + "}";
    }
    out += ']';
  }
  out += '}';
  return out;
}

std::string badRequest(const std::string& reason) {
  std::string out = "{\"error\": ";
  appendError(out, "bad request: " + reason, 0, 0);
  out += '}';
  return out;
}

// "[json.exception.parse_error.101] parse error at ...": the tag means nothing to a user.
std::string reasonOf(const Json::exception& e) {
  std::string what = e.what();
  const size_t tagEnd = what.find("] ");
  if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
  return what;
}

// {"text": "..."} and JSON whitespace, the text without a backslash or control character;
// anything else is read by the JSON library.
bool simpleRequest(const char* line, size_t size, std::string_view& text) {
  const char* p = line;
  const char* const end = line + size;
  const auto blanks = [&] {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  };
  const auto literal = [&](const char* word) {
    const size_t n = std::strlen(word);
    if (size_t(end - p) < n || std::memcmp(p, word, n) != 0) return false;
    p += n;
    return true;
  };
  blanks();
  if (!literal("{")) return false;
  blanks();
  if (!literal("\"text\"")) return false;
  blanks();
  if (!literal(":")) return false;
  blanks();
  if (!literal("\"")) return false;
  const char* const first = p;
  while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  if (p == end || *p != '"') return false;
  text = std::string_view(first, size_t(p - first));
  ++p;
  blanks();
  if (!literal("}")) return false;
  blanks();
  return p == end;
}

std::string answerLine(const char* line, size_t size) {
  std::u16string decoded;
  size_t bad = 0;
  if (!decodeUtf8(line, size, decoded, bad)) return badRequest("invalid UTF-8");
  // JSON has no place for a raw NUL, and the parser would take it for the end of the input.
  if (const void* nul = std::memchr(line, 0, size))
    return badRequest("not JSON: a NUL byte at byte " +
                      std::to_string(static_cast<const char*>(nul) - line + 1));
  // The usual request, nothing but a text without escapes, is read here; it reads to the very
  // request the library's reading gives.
  if (std::string_view text; simpleRequest(line, size, text)) {
    Request r = defaultRequest();
    size_t badText = 0;
    if (!decodeUtf8(text.data(), text.size(), r.text, badText)) return badRequest("invalid UTF-8");
    return answer(r);
  }
  // Every exception of the JSON library is about this one line: a number out of range
  // ("number overflow parsing '1e400'") as much as a syntax error.
  Json doc;
  try {
    doc = Json::parse(line, line + size);
  } catch (const Json::parse_error& e) {
    return badRequest("not JSON: " + reasonOf(e));
  } catch (const Json::exception& e) {
    return badRequest(reasonOf(e));
  }
  if (!doc.is_object()) return badRequest("not a JSON object");
  try {
    return answer(parseRequest(doc));
  } catch (const BadRequest& b) {
    return badRequest(b.reason);
  } catch (const Json::exception& e) {
    return badRequest(reasonOf(e));
  }
}

// Reads request lines from a file descriptor. A line longer than MaxInputBytes is skipped to
// its end without being kept, so an endless line costs no more memory than the limit.
class LineReader {
 public:
  enum class Result { Line, TooLong, OutOfMemory, End, Error };

  explicit LineReader(int fd) : m_fd(fd) {}
  int error() const { return m_error; }

  // Whether the next line is in the buffer already, so that next() returns without waiting.
  bool lineWaiting() const {
    return m_begin < m_end && std::memchr(m_block + m_begin, '\n', m_end - m_begin) != nullptr;
  }

  // The next line, without its LF; the last one may lack it.
  Result next(InputBuffer& line) {
    line.clear();
    bool any = false;
    Result result = Result::Line;
    for (;;) {
      if (m_begin == m_end) {
        const ssize_t got = read(m_fd, m_block, sizeof m_block);
        if (got < 0) {
          if (errno == EINTR) continue;
          m_error = errno;
          return Result::Error;
        }
        if (got == 0) return any ? result : Result::End;
        m_begin = 0;
        m_end = size_t(got);
      }
      any = true;
      const char* start = m_block + m_begin;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', m_end - m_begin));
      const size_t take = lf ? size_t(lf - start) : m_end - m_begin;
      if (result == Result::Line) {
        if (line.size() + take > MaxInputBytes) {
          result = Result::TooLong;
          line.release();
        } else if (!line.append(start, take)) {
          result = Result::OutOfMemory;
          line.release();
        }
      }
      m_begin += take;
      if (lf) {
        ++m_begin;
        return result;
      }
    }
  }

 private:
  int m_fd;
  int m_error = 0;
  char m_block[1 << 16];
  size_t m_begin = 0;
  size_t m_end = 0;
};

}  // namespace

int runBatch(int in, std::FILE* out) {
  LineReader reader(in);
  InputBuffer line;
  // Answers go out in blocks while more requests are already there, and always before the
  // program waits for input: a co-process that sends one line and waits gets its answer.
  std::string replies;
  const auto flush = [&] {
    if (!replies.empty() && !writeAll(out, replies)) {
      printError("cannot write the answer");
      return false;
    }
    replies.clear();
    return true;
  };
  for (;;) {
    if (!replies.empty() && (replies.size() >= 65536 || !reader.lineWaiting()) && !flush()) return 2;
    std::string reply;
    switch (reader.next(line)) {
      case LineReader::Result::End: return flush() ? 0 : 2;
      case LineReader::Result::Error:
        if (!flush()) return 2;
        printError(std::string("cannot read standard input: ") + std::strerror(reader.error()));
        return 2;
      case LineReader::Result::TooLong:
        reply = badRequest("line longer than " + std::to_string(MaxInputBytes) + " bytes");
        break;
      case LineReader::Result::OutOfMemory: reply = badRequest("out of memory"); break;
      case LineReader::Result::Line: try { reply = answerLine(line.data(), line.size());
        } catch (const std::bad_alloc&) {
          reply = badRequest("out of memory");
        }
        break;
    }
    // A request that needed much memory gives it back before the next one.
    if (line.size() > (size_t(1) << 24)) line.release();
    replies += reply;
    replies += '\n';
  }
}
