// ventrel-eval --batch: JSON-lines requests in, one answer per line out.
#pragma once

#include <cstdio>

// JSON-lines mode: one request object per input line, one answer object per output line,
// flushed per line. Returns the exit code: 0 when every line was answered, bad requests
// included; 2 when the input cannot be read or an answer cannot be written.
int runBatch(int in, std::FILE* out);
