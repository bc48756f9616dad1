/* The floor of a run where nothing changed: walks every tree named on the
 * command line and lstats each entry once, relative to its open folder, on one
 * thread. Whatever decides that nothing needs copying must at least do this.
 *
 *   dc_walk_floor DIR...      prints the number of entries seen
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static long Walk(int folder) {
  DIR* dir = fdopendir(folder);
  if (dir == NULL) {
    close(folder);
    return -1;
  }
  long count = 0;
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    const char* name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    struct stat info;
    if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++count;
    if (S_ISDIR(info.st_mode)) {
      const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) {
        const long below = Walk(sub);
        if (below > 0) count += below;
      }
    }
  }
  closedir(dir);
  return count;
}

int main(int argc, char** argv) {
  long total = 0;
  for (int i = 1; i < argc; ++i) {
    const int folder = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const long count = folder < 0 ? -1 : Walk(folder);
    if (count < 0) {
      fprintf(stderr, "dc_walk_floor: cannot walk %s\n", argv[i]);
      return 1;
    }
    total += count;
  }
  printf("%ld entries\n", total);
  return 0;
}
