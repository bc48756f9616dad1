/* The floor of a run where nothing changed, on every processor: walks every
 * tree named on the command line and lstats each entry once, relative to its
 * open folder, each folder on one of the threads. Whatever decides that
 * nothing needs copying must at least do this.
 *
 *   dc_par_walk_floor [-j N] DIR...    prints the number of entries seen
 *
 * Without -j, one thread per processor the affinity mask allows.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_common.h"

typedef struct Walk {
  FolderQueue queue;
  atomic_long entries;
  atomic_int failed;
} Walk;

static void WalkFolder(Walk* walk, int folder) {
  DIR* dir = fdopendir(folder);
  if (dir == NULL) {
    close(folder);
    atomic_store(&walk->failed, 1);
    return;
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
      if (sub < 0 || !QueuePush(&walk->queue, (FolderJob){sub, -1, NULL}))
        atomic_store(&walk->failed, 1);
    }
  }
  closedir(dir);
  atomic_fetch_add(&walk->entries, count);
}

static void* Worker(void* context) {
  Walk* walk = context;
  FolderJob job;
  while (QueuePop(&walk->queue, &job)) {
    WalkFolder(walk, job.from);
    QueueDone(&walk->queue);
  }
  return NULL;
}

int main(int argc, char** argv) {
  const int threads = FloorThreads(&argc, argv);
  Walk walk;
  QueueInit(&walk.queue);
  atomic_init(&walk.entries, 0);
  atomic_init(&walk.failed, 0);
  for (int i = 1; i < argc; ++i) {
    const int folder = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || !QueuePush(&walk.queue, (FolderJob){folder, -1, NULL})) {
      fprintf(stderr, "dc_par_walk_floor: cannot walk %s\n", argv[i]);
      return 1;
    }
  }
  RunThreads(threads, Worker, &walk);
  if (atomic_load(&walk.failed)) {
    fprintf(stderr, "dc_par_walk_floor: a folder could not be read\n");
    return 1;
  }
  printf("%ld entries on %d threads\n", atomic_load(&walk.entries), threads);
  return 0;
}
