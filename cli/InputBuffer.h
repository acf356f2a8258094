#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// The most bytes the text of one Calc (plain mode) or one request line (batch mode) may have.
// The engine's positions are 32-bit, and UTF-16 never needs more units than UTF-8 has bytes,
// so any input within this fits; input beyond it is refused as soon as that is known, before
// more of it is read or any of it is converted.
constexpr std::size_t MaxInputBytes = std::size_t(std::numeric_limits<int32_t>::max());

// Bytes read so far, grown with realloc: glibc moves a large block by remapping its pages, so
// growing never holds an old and a new copy of gigabytes at once, as a std::string would.
// (No madvise on it: a mapping split in two can no longer be remapped, only copied.)
class InputBuffer {
 public:
  InputBuffer() = default;
  ~InputBuffer();
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  char* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  // Room for at least n bytes after size() (doubling, so appending stays linear); false when
  // memory runs out, with the buffer as it was.
  bool reserveMore(std::size_t n);
  char* end() const { return m_data + m_size; }
  void grew(std::size_t n) { m_size += n; }
  bool append(const char* bytes, std::size_t n);
  void clear() { m_size = 0; }
  // Gives the memory back, as after a request too large for it.
  void release();

 private:
  char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};
