// Reading ventrel-eval's command line into an Invocation: options with their values, the
// input rules' switches, -e lines or a file; and the help text.
#include "cli/CommandLine.h"

#include "cli/InputBuffer.h"
#include "cli/Utf8.h"
#include "platform/SystemLocale.h"

#include <vector>

namespace {

// Reads an optionally negative decimal integer from at most four characters, so the value stays
// within ±9999 and cannot overflow an int before the range check. A lone "-" or any non-digit
// fails, and result is written only on success. Example: "-1" with low 0 becomes -1 and then fails
// the range check.
bool parseInt(const std::string& s, int low, int high, int& result) {
  if (s.empty() || s.size() > 4) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  if (s[0] == '-') value = -value;
  if (value < low || value > high) return false;
  result = value;
  return true;
}

// One UTF-16 character from an argument, or false.
bool parseChar(const std::string& s, char16_t& result) {
  // The whole argument must decode to exactly one UTF-16 unit. Empty text, several characters, and
  // a character outside the BMP (a surrogate pair) are all rejected, and result is left unchanged.
  std::u16string text;
  size_t bad = 0;
  if (!decodeUtf8(s.data(), s.size(), text, bad) || text.size() != 1) return false;
  result = text[0];
  return true;
}

// A Switch takes no value. A Value option takes its value after '=' in the same argument, or from
// the next argument.
enum class Kind { Switch, Value };

struct KnownOption {
  const char* name;
  Kind kind;
};

// findOption searches this table before the input rules' option names, so a name listed here takes
// precedence.
const KnownOption knownOptions[] = {
    {"decimals", Kind::Value},
    {"currency", Kind::Value},
    {"metric", Kind::Value},
    {"decimal-separator", Kind::Value},
    {"thousand-separator", Kind::Value},
    {"currency-format", Kind::Value},
    {"rate", Kind::Value},
    {"formula", Kind::Switch},
    {"batch", Kind::Switch},
    {"help", Kind::Switch},
    {"version", Kind::Switch},
};

// Every input rule option counts as a Switch. kind is written only when the name is found.
bool findOption(const std::string& name, Kind& kind) {
  for (const auto& o : knownOptions) {
    if (name == o.name) {
      kind = o.kind;
      return true;
    }
  }
  for (const auto& r : inputRules()) {
    if (name == r.option) {
      kind = Kind::Switch;
      return true;
    }
  }
  return false;
}

// Applies one option with its value to inv. False with a message when the value is wrong.
bool applyOption(const std::string& name, const std::string& value, Invocation& inv, std::string& error) {
  EvalSettings& s = inv.settings;
  // Builds the message and returns false, so each branch can end with `return wrong(...)`.
  // Example: --decimals 20 gives "invalid value '20' for --decimals (expected 0 to 18 or auto)".
  const auto wrong = [&](const char* expected) {
    error = "invalid value '" + value + "' for --" + name + " (expected " + expected + ")";
    return false;
  };
  // "auto" is stored as -1, the same value batch requests use for automatic.
  if (name == "decimals") {
    if (value == "auto") {
      s.decimals = -1;
      return true;
    }
    if (!parseInt(value, 0, 18, s.decimals)) return wrong("0 to 18 or auto");
  } else if (name == "currency") {
    // 'A' stands for automatic. Any other value must be a single character that isResultCurrency
    // accepts.
    char16_t c = 0;
    if (value == "auto")
      s.currency = u'A';
    else if (parseChar(value, c) && isResultCurrency(c))
      s.currency = c;
    else
      return wrong("one of $ \xE2\x82\xAC \xC2\xA3 \xC2\xA5 \xE2\x82\xBD or auto");
  } else if (name == "metric") {
    // 'N' and 'A' stand for none and automatic. "k" and "M" are stored as their own letter.
    if (value == "none")
      s.metric = u'N';
    else if (value == "auto")
      s.metric = u'A';
    else if (value == "k" || value == "M")
      s.metric = char16_t(value[0]);
    else
      return wrong("none, auto, k or M");
  } else if (name == "decimal-separator") {
    // parseChar writes straight into the format setting, and only when the value is valid.
    if (!parseChar(value, s.engine.Format.DecimalSeparator)) return wrong("one character");
  } else if (name == "thousand-separator") {
    // 0 means no thousand separator. A digit is refused, and the chosen character goes through
    // ShownThousandSeparator before it is stored.
    char16_t c = 0;
    if (value == "none")
      c = 0;
    else if (!parseChar(value, c) || (c >= u'0' && c <= u'9'))
      return wrong("one character that is not a digit, or none");
    s.engine.Format.ThousandSeparator = Parser::ShownThousandSeparator(c);
  } else if (name == "currency-format") {
    // parseInt has already limited f to 0..3, so the narrowing cast to uint8_t keeps the value.
    int f = 0;
    if (!parseInt(value, 0, 3, f)) return wrong("0 to 3");
    s.engine.Format.CurrencyFormat = uint8_t(f);
  } else if (name == "rate") {
    // The value is split at the first '='. Example: "$=38.72" gives eq 1, the sign '$' and the
    // text "38.72". A sign for which currencyIndex is negative is refused.
    const size_t eq = value.find('=');
    char16_t sign = 0;
    if (eq == std::string::npos || !parseChar(value.substr(0, eq), sign) || currencyIndex(sign) < 0)
      return wrong("SIGN=DECIMAL with a currency sign");
    std::u16string number;
    size_t bad = 0;
    Parser::Float rate = 0;
    const std::string text = value.substr(eq + 1);
    // Read as the rates editor reads a rate: any number that converts, 0 and negative ones
    // included.
    if (!decodeUtf8(text.data(), text.size(), number, bad) || !Parser::ParseDecimal(number, rate))
      return wrong("SIGN=DECIMAL with a number written with '.'");
    // The rate is stored at the currency's index, so giving --rate twice for the same sign keeps
    // the later value.
    s.engine.Rates[size_t(currencyIndex(sign))] = rate;
  }
  return true;
}

}  // namespace

// Starts from the defaults with the system's format settings laid over them. Options then override
// these in argument order, and the checks that span several options run only after the last
// argument. Help and version return as soon as they are met.
bool parseCommandLine(int argc, char** argv, Invocation& inv, std::string& error) {
  inv = Invocation();
  inv.settings = EvalSettings::defaults();
  inv.settings.engine.Format = SystemFormatSettings();

  std::vector<std::string> files;
  bool settingsGiven = false;
  bool separatorGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // After "--", or for "-", an empty argument or one not starting with '-', the argument is
    // collected as a file. More than one file is refused only after the loop.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Any argument starting with "-e" is an expression: "-e1200" carries its text attached, and a
    // bare "-e" takes the next argument. settingsGiven is set so that --batch refuses it.
    if (arg.compare(0, 2, "-e") == 0) {
      if (arg.size() > 2) {
        inv.expressions.push_back(arg.substr(2));
      } else if (i + 1 < argc) {
        inv.expressions.push_back(argv[++i]);
      } else {
        error = "option '-e' needs a value";
        return false;
      }
      settingsGiven = true;
      continue;
    }
    // A single dash followed by anything other than 'e' is unknown.
    if (arg.compare(0, 2, "--") != 0) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    // Example: for "--decimals=2", eq is 10, so the name is substr(2, 8), "decimals". Without '='
    // the rest of the argument is the name.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    Kind kind = Kind::Switch;
    if (!findOption(name, kind)) {
      error = "unknown option '--" + name + "'";
      return false;
    }
    if (kind == Kind::Switch) {
      // Even an empty value such as "--batch=" is refused for a switch.
      if (eq != std::string::npos) {
        error = "option '--" + name + "' takes no value";
        return false;
      }
      // argc > 2 means some other argument exists. The message names argv[2] when the switch is
      // first and argv[1] otherwise. Example: "ventrel-eval 5 --help" names "5". An error from an
      // earlier argument is reported first.
      if (name == "help" || name == "version") {
        // They stand alone, as in the desktop program: any other argument is a mistake.
        if (argc > 2) {
          error = "unexpected argument '" + std::string(argv[i == 1 ? 2 : 1]) + "' with '" + arg + "'";
          return false;
        }
        inv.mode = name == "help" ? Invocation::Mode::Help : Invocation::Mode::Version;
        return true;
      }
      // --batch itself does not set settingsGiven, so the check after the loop refuses only other
      // options given alongside it.
      if (name == "batch") {
        inv.mode = Invocation::Mode::Batch;
      } else if (name == "formula") {
        inv.showFormula = true;
        settingsGiven = true;
      } else {
        // Each rule whose option matches the name is switched on. Repeating the switch changes
        // nothing.
        for (size_t r = 0; r < inputRules().size(); ++r)
          if (name == inputRules()[r].option) inv.settings.engine.Rules[r] = true;
        settingsGiven = true;
      }
      continue;
    }
    // The next argument is taken as the value even when it starts with '-'. Example: "--decimals
    // -1" yields "-1", which then fails the 0..18 range. "--decimals=" yields an empty value,
    // which parseInt refuses.
    std::string value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = "option '--" + name + "' needs a value";
      return false;
    }
    if (!applyOption(name, value, inv, error)) return false;
    settingsGiven = true;
    // Only separators given on the command line arm the clash check below, which compares the
    // final values after all options.
    separatorGiven |= name == "decimal-separator" || name == "thousand-separator";
  }

  // Numbers would read back wrong. The locale's own pair is taken as it is.
  const Parser::TFormatSettings& format = inv.settings.engine.Format;
  // A thousand separator of 0 (none) can never clash with the decimal separator.
  if (separatorGiven && format.ThousandSeparator != 0 &&
      format.ThousandSeparator == format.DecimalSeparator) {
    std::string both;
    // The separator is converted back to UTF-8 so the message can show it.
    appendUtf8(both, std::u16string(1, format.DecimalSeparator));
    error = "the decimal separator and the thousand separator would both be '" + both +
            "'; give --decimal-separator and --thousand-separator two different characters";
    return false;
  }
  if (files.size() > 1) {
    error = "more than one input file given";
    return false;
  }
  // The remaining checks run after every argument, so the order in which the conflicting arguments
  // appear does not matter.
  if (inv.mode == Invocation::Mode::Batch && (settingsGiven || !files.empty())) {
    error = "--batch reads its requests from standard input and takes no other options";
    return false;
  }
  if (!inv.expressions.empty() && !files.empty()) {
    error = "-e and an input file cannot be given together";
    return false;
  }
  // inv.file is set only when exactly one file argument was given, and that includes "-".
  if (!files.empty()) inv.file = files[0];
  return true;
}

// Builds the default rates as "SIGN RATE" pairs joined by ", ". After the third pair (i == 2) it
// breaks the line and indents to column 32, aligning with the option descriptions. The last pair
// closes with ")\n".
std::string helpText() {
  std::string defaults;
  for (size_t i = 0; i < Parser::CurrencySigns.size(); ++i) {
    appendUtf8(defaults, Parser::String(1, Parser::CurrencySigns[i]) + u" " + Parser::DefaultRates[i] +
                             (i + 1 < Parser::CurrencySigns.size() ? (i == 2 ? u",\n" : u", ") : u")\n"));
    if (i == 2) defaults += "                                ";
  }
  // The byte limit appears twice in the help text: once for input files and once for batch lines.
  const std::string limit = std::to_string(MaxInputBytes);
  return "Usage: ventrel-eval [OPTIONS] [FILE]\n"
         "       ventrel-eval [OPTIONS] -e TEXT [-e TEXT]...\n"
         "       ventrel-eval --batch\n"
         "\n"
         "Evaluates the text of one Calc from FILE, or from standard input when FILE is absent\n"
         "or '-' (UTF-8). Each line break acts as '+'. Prints the result and exits 0; on a\n"
         "calculation error prints '?', reports the error on standard error and exits 1.\n"
         "Usage errors, unreadable input, input of more than " +
         limit +
         " bytes, invalid UTF-8\n"
         "and output that cannot be written exit 2.\n"
         "\n"
         "Options:\n"
         "  -e TEXT                       evaluate TEXT instead of reading input; each -e is\n"
         "                                one line of the Calc: -e 1200 -e 350.50 sums them\n"
         "  --decimals N|auto             show at most N decimal digits, 0 to 18 (default auto)\n"
         "  --currency SIGN|auto          result currency: $ \xE2\x82\xAC \xC2\xA3 \xC2\xA5 "
         "\xE2\x82\xBD (default auto)\n"
         "  --metric none|auto|k|M        metric prefix of the result (default none)\n"
         "  --decimal-separator C         decimal separator (default: the locale's)\n"
         "  --thousand-separator C|none   thousand separator, not a digit; a space becomes a\n"
         "                                thin space (default: the locale's). Given with\n"
         "                                --decimal-separator, the two must differ\n"
         "  --currency-format N           0 to 3: only the lowest bit counts, 0 and 2 put the\n"
         "                                sign before the amount, 1 and 3 after it\n"
         "                                (default: the locale's)\n"
         "  --rate SIGN=DECIMAL           rate of one currency: any number written with '.',\n"
         "                                with an optional sign and exponent, 0 and negative\n"
         "                                ones included; blanks around it are ignored; 0\n"
         "                                makes the currency unavailable.\n"
         "                                E.g. --rate '$=38.72' or --rate '$=-3.872e1'\n"
         "                                (repeatable; defaults " +
         defaults +
         "  --both-arguments-required     input rules, all off by default\n"
         "  --disable-unmatched-brackets\n"
         "  --disable-implicit-multiplication\n"
         "  --mandatory-number\n"
         "  --strict-decimal-separator\n"
         "  --strict-currency-format\n"
         "  --formula                     also print the formula on a second line\n"
         "  --batch                       JSON-lines mode: one request object per input line,\n"
         "                                one answer object per output line (below)\n"
         "  --help                        show this help and exit (given alone)\n"
         "  --version                     show the version and exit (given alone)\n"
         "\n"
         "Batch requests: one JSON object per line (RFC 8259; anything else is answered with a\n"
         "\"bad request\" error). Settings start from these defaults for every object:\n"
         "  text               string, required: evaluated as given, line breaks not joined\n"
         "  decimals           integer -1..18: at most that many decimal digits\n"
         "                     (-1 automatic; default -1)\n"
         "  currency           a currency sign, or \"A\" automatic (default)\n"
         "  metric             \"N\" none (default), \"A\" automatic, \"k\" or \"M\"\n"
         "  decimalSeparator   one character (default \".\")\n"
         "  thousandSeparator  zero or one character, \"\" for none (default \",\")\n"
         "  currencyFormat     integer 0..3 (default 1); 2 and 3 act as 0 and 1\n"
         "  rates              object: sign -> rate as for --rate, e.g. {\"$\": \"38.72\"}\n"
         "  rules              object: rule name -> boolean; names BothArgumentsRequired,\n"
         "                     DisableUnmatchedBrackets, DisableImplicitMultiplication,\n"
         "                     MandatoryNumber, StrictDecimalSeparator, StrictCurrencyFormat\n"
         "  showImplied        boolean: show implied operands in the formula (default true)\n"
         "Each answer holds value ({\"tag\", \"float\"}), output, formula, error\n"
         "({\"message\", \"pos\", \"len\"}) and tokens ([{\"tag\", \"pos\", \"len\"}]; [] when\n"
         "the text has no tokens, left out when the text is empty). A bad request is\n"
         "answered with {\"error\": {\"message\": \"bad request: REASON\", \"pos\": 0, \"len\": 0}}\n"
         "alone, and the next line is read: an unknown field, and a line of more than\n" +
         limit +
         " bytes, are bad requests too. --batch exits 0 when every line was\n"
         "answered, bad requests included, and 2 when standard input cannot be read or an\n"
         "answer cannot be written.\n";
}
