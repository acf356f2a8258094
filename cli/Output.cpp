// Writing ventrel-eval's output whole, and its error messages.
#include "cli/Output.h"

bool writeAll(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

void printError(const std::string& message) { std::fprintf(stderr, "ventrel-eval: %s\n", message.c_str()); }
