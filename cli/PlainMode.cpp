#include "cli/PlainMode.h"

#include "cli/CalcText.h"
#include "cli/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Reads everything from fd in one buffer; returns 0 or an errno value.
int readAll(int fd, std::string& out) {
  struct stat st;
  size_t capacity = 1 << 16;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    capacity = size_t(st.st_size) + 1;  // one more byte, so the end shows without a regrowth
  out.resize(capacity);
  size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t got = read(fd, out.data() + used, out.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    used += size_t(got);
  }
  out.resize(used);
  return 0;
}

void printError(const std::string& message) {
  std::fprintf(stderr, "ventrel-eval: %s\n", message.c_str());
}

bool writeOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int runPlain(const Invocation& inv) {
  const bool fromStdin = inv.file.empty() || inv.file == "-";
  const std::string name = fromStdin ? std::string("standard input") : inv.file;

  std::string bytes;
  int err = 0;
  if (fromStdin) {
    err = readAll(STDIN_FILENO, bytes);
  } else {
    const int fd = open(inv.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err = errno;
    } else {
      err = readAll(fd, bytes);
      close(fd);
    }
  }
  if (err != 0) {
    printError("cannot read " + name + ": " + std::strerror(err));
    return 2;
  }

  std::u16string text;
  size_t bad = 0;
  if (!decodeUtf8(bytes.data(), bytes.size(), text, bad)) {
    const auto line = 1 + std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(bad), '\n');
    printError(name + ": invalid UTF-8 on line " + std::to_string(line) + " (byte offset " +
               std::to_string(bad) + ")");
    return 2;
  }
  std::string().swap(bytes);
  // Engine positions are 32-bit.
  if (text.size() > size_t(std::numeric_limits<int32_t>::max())) {
    printError(name + ": input too large");
    return 2;
  }
  std::vector<int32_t> lineStarts;
  joinLines(text, lineStarts);

  const EvalSettings& s = inv.settings;
  s.apply();
  std::string out;
  try {
    const Parser::TValue value = Parser::Evaluate(Parser::ParserState, text);
    appendUtf8(out, Parser::FormatValue(value, s.decimals, s.currency, s.metric));
    out += '\n';
    if (inv.showFormula) {
      appendUtf8(out, Parser::FormulaText(Parser::ParserState, true));
      out += '\n';
    }
  } catch (const Parser::ECalcError& e) {
    const LineColumn at = lineColumnAt(text, lineStarts, e.Pos);
    if (!writeOut("?\n")) {
      printError("cannot write the result");
      return 2;
    }
    std::fprintf(stderr, "ventrel-eval: %s (line %lld, column %lld)\n", e.Message.c_str(),
                 static_cast<long long>(at.line), static_cast<long long>(at.column));
    return 1;
  }
  if (!writeOut(out)) {
    printError("cannot write the result");
    return 2;
  }
  return 0;
}
