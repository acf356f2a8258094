#include "cli/BatchMode.h"

#include "cli/EvalSettings.h"
#include "cli/Output.h"
#include "cli/Utf8.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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

Request parseRequest(const Json& o) {
  Request r;
  r.settings = EvalSettings::defaults();
  r.settings.engine.Format.DecimalSeparator = u'.';
  r.settings.engine.Format.ThousandSeparator = u',';
  r.settings.engine.Format.CurrencyFormat = 1;

  const auto text = o.find("text");
  if (text == o.end() || !text->is_string()) throw BadRequest{"\"text\" must be a string"};
  r.text = toU16(text->get_ref<const std::string&>());

  if (const auto v = o.find("decimals"); v != o.end())
    r.settings.decimals = intField(*v, "decimals", -1, 18);
  if (const auto v = o.find("currency"); v != o.end()) {
    r.settings.currency = charField(*v, "currency", false);
    if (!isResultCurrency(r.settings.currency))
      throw BadRequest{"\"currency\" must be a currency sign or \"A\""};
  }
  if (const auto v = o.find("metric"); v != o.end()) {
    const bool valid = v->is_string() && v->get_ref<const std::string&>().size() == 1 &&
                       std::string("NAkM").find(v->get_ref<const std::string&>()[0]) !=
                           std::string::npos;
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
          !parseRate(toU16(item.value().get_ref<const std::string&>()), rate))
        throw BadRequest{"each rate must be a decimal number of 0 or more in a string"};
      r.settings.engine.Rates[size_t(index)] = rate;
    }
  }

  if (const auto rules = o.find("rules"); rules != o.end()) {
    if (!rules->is_object()) throw BadRequest{"\"rules\" must be an object"};
    for (const auto& item : rules->items()) {
      size_t index = 0;
      while (index < inputRules().size() && item.key() != inputRules()[index].name) ++index;
      if (index == inputRules().size()) throw BadRequest{"unknown rule \"" + item.key() + "\""};
      if (!item.value().is_boolean())
        throw BadRequest{"rule \"" + item.key() + "\" must be true or false"};
      r.settings.engine.Rules[index] = item.value().get<bool>();
    }
  }

  if (const auto v = o.find("showImplied"); v != o.end()) {
    if (!v->is_boolean()) throw BadRequest{"\"showImplied\" must be true or false"};
    r.showImplied = v->get<bool>();
  }
  return r;
}

void appendJsonString(std::string& out, const std::string& utf8) {
  out += Json(utf8).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendJsonString(std::string& out, const std::u16string& s) {
  std::string utf8;
  appendUtf8(utf8, s);  // a lone surrogate becomes U+FFFD
  appendJsonString(out, utf8);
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

// "[json.exception.parse_error.101] parse error at ...": the tag means nothing to a user.
std::string reasonOf(const Json::exception& e) {
  std::string what = e.what();
  const size_t tagEnd = what.find("] ");
  if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
  return what;
}

std::string answerLine(const char* line, size_t size) {
  std::u16string decoded;
  size_t bad = 0;
  if (!decodeUtf8(line, size, decoded, bad)) return badRequest("invalid UTF-8");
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

}  // namespace

int runBatch(std::FILE* in, std::FILE* out) {
  char* line = nullptr;
  size_t capacity = 0;
  int code = 0;
  for (;;) {
    const ssize_t got = getline(&line, &capacity, in);
    if (got < 0) {
      if (std::ferror(in)) {
        printError("cannot read standard input");
        code = 2;
      }
      break;
    }
    size_t size = size_t(got);
    if (size > 0 && line[size - 1] == '\n') --size;
    std::string reply = answerLine(line, size);
    reply += '\n';
    if (!writeAll(out, reply)) {
      printError("cannot write the answer");
      code = 2;
      break;
    }
  }
  std::free(line);
  return code;
}
