// The Windows and POSIX sides of reading arguments and files as bytes; the rest of
// ventrel-eval sees one interface.
#include "cli/SystemIo.h"

#include <fcntl.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace {

// Converts in two passes: the first asks for the size including the terminator, and the second
// fills that many bytes before the terminator is cut off. A size of 1 or less (an empty string, or
// a failed conversion) gives an empty string.
std::string utf8Of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(size_t(size - 1));
  return out;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  // Only if the wide command line cannot be split does this use the narrow argv. Otherwise argv is
  // ignored and the count comes from the wide list.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(utf8Of(wide[i]));
  LocalFree(wide);
  return args;
}

void useBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

int openForReading(const std::string& path) {
  std::wstring wide;
  // With MB_ERR_INVALID_CHARS a path that is not valid UTF-8 gives size 0.
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
  if (size > 0) {
    wide.resize(size_t(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), size);
  }
  // An undecodable name is reported as ENOENT, so the caller's strerror message reads as a missing
  // file.
  if (size <= 0) {
    errno = ENOENT;
    return -1;
  }
  return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
}

#else

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void useBinaryStandardStreams() {}

// O_CLOEXEC keeps the descriptor from passing to any program this process executes.
int openForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

#endif
