// ventrel-eval's plain mode: one Calc from a file, standard input or -e lines.
#pragma once

#include "cli/CommandLine.h"

// Evaluates one Calc's text from a file or standard input. Returns the exit code:
// 0 result printed, 1 calculation error, 2 unreadable or invalid input.
int runPlain(const Invocation& inv);
