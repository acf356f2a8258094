// Writing ventrel-eval's output and its error messages.
#pragma once

#include <cstdio>
#include <string>

// Writes text and flushes it at once; false when it could not be written whole (a full disk,
// a closed pipe), which every mode reports as "cannot write ..." with exit status 2.
bool writeAll(std::FILE* out, const std::string& text);

// "ventrel-eval: message" on standard error.
void printError(const std::string& message);
