#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns decoded input into the text of one Calc, in place. Every line break (LF or CR LF)
// acts as "+": an LF becomes "+"; of a CR LF the CR becomes "+" and the LF stays, as in the
// Calc's own text, where the engine skips it. A line break at the very end only ends the last
// line and is removed. lineStarts receives the offset at which each line begins.
void joinLines(std::u16string& text, std::vector<int32_t>& lineStarts);

struct LineColumn {
  int64_t line = 1;
  int64_t column = 1;
};

// 1-based line and column of an engine position. A position on the "+" of a line break
// belongs to the line it ends. Columns count characters, so a surrogate pair counts once.
LineColumn lineColumnAt(const std::u16string& text, const std::vector<int32_t>& lineStarts,
                        int32_t pos);
