// ventrel-eval --batch: JSON-lines requests in, one answer per line out.
#pragma once

#include <cstdio>

// JSON-lines mode: one request object per input line, one answer object per output line,
// flushed per line. Returns the exit code: 0, or 2 when reading or writing fails.
int runBatch(std::FILE* in, std::FILE* out);
