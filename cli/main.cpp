// ventrel-eval: evaluates the text of a Calc from the command line with the same engine and
// settings as the desktop program.
#include "cli/BatchMode.h"
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/PlainMode.h"
#include "cli/SystemIo.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

// No QCoreApplication here: it would set the process locale from the environment, and the
// batch output's floats must keep "." as their decimal point.
int main(int argc, char** argv) {
  try {
    useBinaryStandardStreams();
    std::vector<std::string> args = utf8Arguments(argc, argv);
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    Invocation inv;
    std::string error;
    if (!parseCommandLine(int(args.size()), argp.data(), inv, error)) {
      printError(error + "\nTry 'ventrel-eval --help' for more information.");
      return 2;
    }
    switch (inv.mode) {
      case Invocation::Mode::Help:
        if (writeAll(stdout, helpText())) return 0;
        printError("cannot write the help");
        return 2;
      case Invocation::Mode::Version:
        if (writeAll(stdout, "ventrel-eval " VENTREL_VERSION "\n")) return 0;
        printError("cannot write the version");
        return 2;
      case Invocation::Mode::Batch: return runBatch(STDIN_FILENO, stdout);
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
    printError("out of memory");
  } catch (const std::exception& e) {
    printError(std::string("internal error: ") + e.what());
  }
  return 2;
}
