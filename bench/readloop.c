/* The floor for header inspection: open each file, read its first 1024 bytes, close it. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char buffer[1024];
  long total = 0;
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) total += buffer[0] + n;
    close(fd);
  }
  printf("%ld\n", total);
  return 0;
}
