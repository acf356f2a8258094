#include "cli/BatchMode.h"

#include "cli/EvalSettings.h"
#include "cli/Utf8.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Request {
  EvalSettings settings;
  bool showImplied = true;
  std::u16string text;
};

struct BadRequest {
  std::string reason;
};

std::u16string toU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// A character field: a string of exactly one UTF-16 unit (or none, when allowEmpty).
char16_t charField(const QJsonValue& v, const char* field, bool allowEmpty) {
  if (v.isString()) {
    const QString s = v.toString();
    if (s.size() == 1) return char16_t(s.at(0).unicode());
    if (s.isEmpty() && allowEmpty) return 0;
  }
  throw BadRequest{std::string("\"") + field + "\" must be a string of " +
                   (allowEmpty ? "zero or one character" : "one character")};
}

int intField(const QJsonValue& v, const char* field, int low, int high) {
  const double d = v.toDouble(std::nan(""));
  if (!v.isDouble() || d != std::floor(d) || d < low || d > high)
    throw BadRequest{std::string("\"") + field + "\" must be an integer from " +
                     std::to_string(low) + " to " + std::to_string(high)};
  return int(d);
}

Request parseRequest(const QJsonObject& o) {
  Request r;
  r.settings = EvalSettings::defaults();
  r.settings.format.DecimalSeparator = u'.';
  r.settings.format.ThousandSeparator = u',';
  r.settings.format.CurrencyFormat = 1;

  const QJsonValue text = o.value(QLatin1String("text"));
  if (!text.isString()) throw BadRequest{"\"text\" must be a string"};
  r.text = toU16(text.toString());

  if (o.contains(QLatin1String("decimals")))
    r.settings.decimals = intField(o.value(QLatin1String("decimals")), "decimals", -1, 18);
  if (o.contains(QLatin1String("currency")))
    r.settings.currency = charField(o.value(QLatin1String("currency")), "currency", false);
  if (o.contains(QLatin1String("metric"))) {
    const QString m = o.value(QLatin1String("metric")).toString();
    if (m != QLatin1String("N") && m != QLatin1String("A") && m != QLatin1String("k") &&
        m != QLatin1String("M"))
      throw BadRequest{"\"metric\" must be \"N\", \"A\", \"k\" or \"M\""};
    r.settings.metric = char16_t(m.at(0).unicode());
  }
  if (o.contains(QLatin1String("decimalSeparator")))
    r.settings.format.DecimalSeparator =
        charField(o.value(QLatin1String("decimalSeparator")), "decimalSeparator", false);
  if (o.contains(QLatin1String("thousandSeparator")))
    r.settings.format.ThousandSeparator =
        charField(o.value(QLatin1String("thousandSeparator")), "thousandSeparator", true);
  if (o.contains(QLatin1String("currencyFormat")))
    r.settings.format.CurrencyFormat =
        uint8_t(intField(o.value(QLatin1String("currencyFormat")), "currencyFormat", 0, 3));

  if (o.contains(QLatin1String("rates"))) {
    const QJsonValue rates = o.value(QLatin1String("rates"));
    if (!rates.isObject()) throw BadRequest{"\"rates\" must be an object"};
    const QJsonObject table = rates.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
      const std::u16string sign = toU16(it.key());
      const int index = sign.size() == 1 ? currencyIndex(sign[0]) : -1;
      if (index < 0) throw BadRequest{"\"rates\" has a key that is not a currency sign"};
      Parser::Float rate = 0;
      if (!it.value().isString() || !Parser::ParseDecimal(toU16(it.value().toString()), rate))
        throw BadRequest{"each rate must be a decimal number in a string"};
      r.settings.rates[size_t(index)] = rate;
    }
  }

  if (o.contains(QLatin1String("rules"))) {
    const QJsonValue rules = o.value(QLatin1String("rules"));
    if (!rules.isObject()) throw BadRequest{"\"rules\" must be an object"};
    const QJsonObject table = rules.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
      size_t index = 0;
      while (index < inputRules().size() && it.key() != QLatin1String(inputRules()[index].name))
        ++index;
      if (index == inputRules().size())
        throw BadRequest{"unknown rule \"" + it.key().toStdString() + "\""};
      if (!it.value().isBool())
        throw BadRequest{"rule \"" + it.key().toStdString() + "\" must be true or false"};
      r.settings.rules[index] = it.value().toBool();
    }
  }

  if (o.contains(QLatin1String("showImplied"))) {
    const QJsonValue v = o.value(QLatin1String("showImplied"));
    if (!v.isBool()) throw BadRequest{"\"showImplied\" must be true or false"};
    r.showImplied = v.toBool();
  }
  return r;
}

void appendJsonString(std::string& out, const std::u16string& s) {
  out += '"';
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool pairs = high && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    char escape[8];
    if (c == u'"') {
      out += "\\\"";
    } else if (c == u'\\') {
      out += "\\\\";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF && !pairs)) {
      // Controls and lone surrogates have no UTF-8 form of their own; JSON escapes keep them.
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
      out += escape;
    } else if (pairs) {
      appendUtf8(out, s.substr(i, 2));
      ++i;
    } else {
      appendUtf8(out, std::u16string(1, c));
    }
  }
  out += '"';
}

void appendJsonString(std::string& out, const std::string& utf8) {
  appendJsonString(out, toU16(QString::fromStdString(utf8)));
}

std::u16string tagText(char16_t tag) {
  return tag == Parser::EmptyTag ? std::u16string() : std::u16string(1, tag);
}

void appendFloat(std::string& out, long double x) {
  // The thread's numeric locale is "C" (nothing here calls setlocale), so the point stays ".".
  if (!std::isfinite(x)) {
    // Not a JSON number: keep the line valid.
    appendJsonString(out, std::string(std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf"));
    return;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.20Le", x);
  out += buffer;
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
    output = Parser::FormatValue(*value, r.settings.decimals, r.settings.currency,
                                 r.settings.metric);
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

std::string answerLine(const char* line, size_t size) {
  std::u16string decoded;
  size_t bad = 0;
  if (!decodeUtf8(line, size, decoded, bad)) return badRequest("invalid UTF-8");
  QJsonParseError parseError;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(line, qsizetype(size)), &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return badRequest("not JSON: " + parseError.errorString().toStdString());
  if (!doc.isObject()) return badRequest("not a JSON object");
  try {
    return answer(parseRequest(doc.object()));
  } catch (const BadRequest& b) {
    return badRequest(b.reason);
  }
}

}  // namespace

int runBatch(std::FILE* in, std::FILE* out) {
  char* line = nullptr;
  size_t capacity = 0;
  int code = 0;
  for (;;) {
    const ssize_t got = getline(&line, &capacity, in);
    if (got < 0) {
      if (std::ferror(in)) {
        std::fprintf(stderr, "ventrel-eval: cannot read standard input\n");
        code = 2;
      }
      break;
    }
    size_t size = size_t(got);
    if (size > 0 && line[size - 1] == '\n') --size;
    std::string reply = answerLine(line, size);
    reply += '\n';
    if (std::fwrite(reply.data(), 1, reply.size(), out) != reply.size() || std::fflush(out) != 0) {
      std::fprintf(stderr, "ventrel-eval: cannot write the answer\n");
      code = 2;
      break;
    }
  }
  std::free(line);
  return code;
}
