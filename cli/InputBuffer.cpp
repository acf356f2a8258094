// A byte buffer that grows with realloc and tells when it cannot, so that input too large for
// memory is refused with a message instead of ending the program.
#include "cli/InputBuffer.h"

#include <cstdlib>
#include <cstring>

InputBuffer::~InputBuffer() { std::free(m_data); }

bool InputBuffer::reserveMore(std::size_t n) {
  if (m_capacity - m_size >= n) return true;
  std::size_t capacity = m_capacity ? m_capacity : 4096;
  while (capacity - m_size < n) capacity *= 2;
  void* grown = std::realloc(m_data, capacity);
  if (!grown) return false;
  m_data = static_cast<char*>(grown);
  m_capacity = capacity;
  return true;
}

bool InputBuffer::append(const char* bytes, std::size_t n) {
  if (!reserveMore(n)) return false;
  if (n) std::memcpy(m_data + m_size, bytes, n);
  m_size += n;
  return true;
}

void InputBuffer::release() {
  std::free(m_data);
  m_data = nullptr;
  m_size = m_capacity = 0;
}
