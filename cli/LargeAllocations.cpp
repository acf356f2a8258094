// Large blocks ask the kernel for huge pages. A Calc of a million lines makes the engine
// write some hundred MB of tokens and nodes once; with 4 KB pages the page faults take longer
// than the evaluation itself. Only this program replaces operator new: the engine stays
// standard C++ and the desktop program keeps the default.
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)

namespace {

constexpr std::size_t largeBlock = std::size_t(4) << 20;

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (size >= largeBlock) {
    // malloc serves such blocks from their own mapping; advise its whole pages only.
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(p) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(p) + size) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif
