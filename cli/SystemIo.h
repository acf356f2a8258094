#pragma once

#include <string>
#include <vector>

// What differs between the systems ventrel-eval runs on, so that it reads and writes the
// same bytes everywhere.

// The command line in UTF-8: on Windows the arguments come from the wide command line,
// since argv holds them in the ANSI code page, where "€" may not exist.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Standard input, output and error as bytes: no CR LF translation and no end at a 0x1A byte.
void useBinaryStandardStreams();

// Opens a file named in UTF-8 for reading; a descriptor, or -1 with errno set.
int openForReading(const std::string& path);
