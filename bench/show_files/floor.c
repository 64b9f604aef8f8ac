/* The floor a show-file reader is measured against: read the file into one buffer sized from
 * the file, find the PDF's base64 text ("pdf":"...") and decode it into a second buffer. Prints
 * the decoded size; exits 1 when the file does not have that shape. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: show_file_floor FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    perror(argv[1]);
    return 1;
  }
  size_t size = (size_t)info.st_size, filled = 0;
  char* text = malloc(size + 1);
  while (filled < size) {
    ssize_t got = read(fd, text + filled, size - filled);
    if (got <= 0) return 1;
    filled += (size_t)got;
  }
  text[size] = 0;
  close(fd);
  const char* start = strstr(text, "\"pdf\":\"");
  if (start == NULL) return 1;
  start += 7;
  const char* end = memchr(start, '"', size - (size_t)(start - text));
  if (end == NULL) return 1;
  signed char table[256];
  memset(table, -1, sizeof table);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[(unsigned char)alphabet[i]] = (signed char)i;
  size_t length = (size_t)(end - start);
  unsigned char* out = malloc(length / 4 * 3 + 3);
  size_t written = 0;
  for (size_t i = 0; i + 4 <= length; i += 4) {
    const unsigned char* in = (const unsigned char*)start + i;
    int a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
    if ((a | b) < 0) return 1;
    out[written++] = (unsigned char)(a << 2 | b >> 4);
    if (in[2] == '=') break;
    if (c < 0) return 1;
    out[written++] = (unsigned char)(b << 4 | c >> 2);
    if (in[3] == '=') break;
    if (d < 0) return 1;
    out[written++] = (unsigned char)(c << 6 | d);
  }
  printf("%zu\n", written);
  free(out);
  free(text);
  return 0;
}
