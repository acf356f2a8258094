// The floor for ventrel-eval: the least a C++ program can do with a column of amounts, one
// per line. It reads the file the way ventrel-eval does (mapped) and adds each line with
// std::from_chars into a double; no checks beyond that, no currencies, no formula.
//   sum_floor FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sum_floor FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  const size_t size = size_t(st.st_size);
  const char* data = "";
  if (size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
      std::perror(argv[1]);
      return 2;
    }
    data = static_cast<const char*>(map);
  }
  double sum = 0;
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!eol) eol = end;
    double value = 0;
    std::from_chars(p, eol, value);
    sum += value;
    p = eol + 1;
  }
  std::printf("%.2f\n", sum);
  return 0;
}
