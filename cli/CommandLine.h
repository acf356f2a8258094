// ventrel-eval's command line: what it asks for and its help text.
#pragma once

#include "cli/EvalSettings.h"

#include <string>
#include <vector>

struct Invocation {
  enum class Mode { Plain, Batch, Help, Version };
  Mode mode = Mode::Plain;
  EvalSettings settings;  // plain mode only; batch objects start from their own defaults
  bool showFormula = false;
  std::string file;  // empty or "-": standard input
  std::vector<std::string> expressions;  // -e TEXT, one line of the Calc each; used instead of a file
};

// Fills inv from the arguments, starting plain-mode settings from the dialog's defaults and
// the user's locale. False with a message (without the program name) on a usage error.
bool parseCommandLine(int argc, char** argv, Invocation& inv, std::string& error);

std::string helpText();
