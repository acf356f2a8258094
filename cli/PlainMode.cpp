// ventrel-eval's plain mode: reads the input, evaluates it as one Calc and prints the result,
// the formula or the error with its line and column.
#include "cli/PlainMode.h"

#include "cli/CalcText.h"
#include "cli/InputBuffer.h"
#include "cli/Output.h"
#include "cli/Utf8.h"
#include "engine/FlatText.h"

#include "cli/SystemIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// load() returns 0, an errno value, or this when the input passes MaxInputBytes.
constexpr int TooLarge = -1;

// The whole input in memory: a regular file is mapped, anything else is read.
class InputBytes {
 public:
  InputBytes() = default;
  ~InputBytes() {
#ifndef _WIN32
    if (m_map) munmap(m_map, m_size);
#endif
  }
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  // Returns 0, an errno value or TooLarge.
  int load(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    const bool sizeKnown = S_ISREG(st.st_mode) && st.st_size > 0;
    if (sizeKnown && uint64_t(st.st_size) > MaxInputBytes) return TooLarge;
#ifndef _WIN32
    if (sizeKnown) {
      void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (map != MAP_FAILED) {
        m_map = map;
        m_size = size_t(st.st_size);
        return 0;
      }
    }
#endif
    // Files of the kernel's virtual file systems report size 0 and some of them answer only
    // the first read: ask for a good block at once.
    return readAll(fd, sizeKnown ? size_t(st.st_size) + 1 : size_t(1) << 16);
  }

  // Lines given on the command line; each ends with a break, so an empty last one still counts.
  void assignLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (!m_buffer.append(line.data(), line.size()) || !m_buffer.append("\n", 1)) throw std::bad_alloc();
    }
  }

  const char* data() const { return m_map ? static_cast<const char*>(m_map) : m_buffer.data(); }
  size_t size() const { return m_map ? m_size : m_buffer.size(); }

 private:
  // Reads up to one byte past the limit, so that endless input (/dev/zero) stops there.
  int readAll(int fd, size_t block) {
    for (;;) {
      if (m_buffer.size() > MaxInputBytes) return TooLarge;
      const size_t room = std::min(block, MaxInputBytes + 1 - m_buffer.size());
      if (!m_buffer.reserveMore(room)) throw std::bad_alloc();
      const ssize_t got = read(fd, m_buffer.end(), room);
      if (got == 0) return 0;
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      m_buffer.grew(size_t(got));
      // Bigger reads for bigger input: fewer calls, and the buffer doubles anyway.
      block = std::max(block, m_buffer.size());
    }
  }

  void* m_map = nullptr;
  size_t m_size = 0;
  InputBuffer m_buffer;
};

}  // namespace

int runPlain(const Invocation& inv) {
  const bool fromArguments = !inv.expressions.empty();
  const bool fromStdin = !fromArguments && (inv.file.empty() || inv.file == "-");
  const std::string name = fromArguments ? std::string("-e")
                           : fromStdin   ? std::string("standard input")
                                         : inv.file;

  InputBytes bytes;
  int err = 0;
  if (fromArguments) {
    bytes.assignLines(inv.expressions);
  } else if (fromStdin) {
    err = bytes.load(STDIN_FILENO);
  } else {
    const int fd = openForReading(inv.file);
    if (fd < 0) {
      err = errno;
    } else {
      err = bytes.load(fd);
      close(fd);
    }
  }
  if (err == TooLarge) {
    printError(name + ": input too large (more than " + std::to_string(MaxInputBytes) + " bytes)");
    return 2;
  }
  if (err != 0) {
    printError("cannot read " + name + ": " + std::strerror(err));
    return 2;
  }

  const EvalSettings& s = inv.settings;
  s.apply();
  std::string out;
  // A long column or flat chain is folded straight from the bytes, its formula written beside;
  // anything else needs the whole text and its tokens.
  Parser::TValue value;
  std::string formula;
  const bool folded =
      Parser::EvaluateFlatText(bytes.data(), bytes.size(), value, inv.showFormula ? &formula : nullptr);
  CalcText text;
  if (!folded) {
    size_t bad = 0;
    if (!decodeCalcText(bytes.data(), bytes.size(), text, bad)) {
      const auto line = lineColumnAt(bytes.data(), bad, std::numeric_limits<int64_t>::max()).line;
      printError(name + ": invalid UTF-8 on line " + std::to_string(line) + " (byte offset " +
                 std::to_string(bad) + ")");
      return 2;
    }
  }
  try {
    if (!folded) value = Parser::Evaluate(Parser::ParserState, text.view(), 0);
    appendUtf8(out, Parser::FormatValue(value, s.decimals, s.currency, s.metric));
    out += '\n';
    if (inv.showFormula) {
      if (folded)
        out += formula;
      else
        appendUtf8(out, Parser::FormulaText(Parser::ParserState, true));
      out += '\n';
    }
  } catch (const Parser::ECalcError& e) {
    const LineColumn at = lineColumnAt(bytes.data(), bytes.size(), e.Pos);
    if (!writeAll(stdout, "?\n")) {
      printError("cannot write the result");
      return 2;
    }
    std::fprintf(stderr, "ventrel-eval: %s (line %lld, column %lld)\n", e.Message.c_str(),
                 static_cast<long long>(at.line), static_cast<long long>(at.column));
    return 1;
  }
  if (!writeAll(stdout, out)) {
    printError("cannot write the result");
    return 2;
  }
  return 0;
}
