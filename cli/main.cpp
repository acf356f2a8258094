// ventrel-eval: evaluates the text of a Calc from the command line with the same engine and
// settings as the desktop program.
#include "cli/BatchMode.h"
#include "cli/CommandLine.h"
#include "cli/PlainMode.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

// No QCoreApplication here: it would set the process locale from the environment, and the
// batch output's floats must keep "." as their decimal point.
int main(int argc, char** argv) {
  try {
    Invocation inv;
    std::string error;
    if (!parseCommandLine(argc, argv, inv, error)) {
      std::fprintf(stderr, "ventrel-eval: %s\nTry 'ventrel-eval --help' for more information.\n",
                   error.c_str());
      return 2;
    }
    switch (inv.mode) {
      case Invocation::Mode::Help:
        std::fputs(helpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
      case Invocation::Mode::Version:
        std::printf("ventrel-eval %s\n", VENTREL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 2;
      case Invocation::Mode::Batch:
        return runBatch(stdin, stdout);
      case Invocation::Mode::Plain: {
        const int code = runPlain(inv);
#if !defined(__SANITIZE_ADDRESS__)
        // The engine's state of a long Calc takes longer to free than the answer took to
        // print; the process is ending anyway. Sanitizer builds keep the teardown checked.
        std::fflush(nullptr);
        std::_Exit(code);
#endif
        return code;
      }
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ventrel-eval: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ventrel-eval: internal error: %s\n", e.what());
  }
  return 2;
}
