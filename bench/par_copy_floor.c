/* The floor of a first publish, on every processor: copies each SRC into
 * DEST/<its name> as `cp -a SRC... DEST` does, whole folders per thread and
 * each file of 1 MiB or more on a thread of its own. Each
 * file is written to a temporary name, its content copied in the kernel, its
 * times set from the source and then renamed into place, which is what a
 * publish that never leaves a half-written file must do at least.
 *
 *   dc_par_copy_floor [-j N] [--read-ahead] SRC... DEST
 *
 * --read-ahead asks the kernel to start reading every file of a folder before
 * the first is copied, for a source that is not in memory. Without -j, one
 * thread per processor the affinity mask allows.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_common.h"

/* A file this big is copied on a thread of its own. */
static const off_t kBigFile = 1 << 20;

typedef struct Copy {
  FolderQueue queue;
  int readAhead;
  atomic_long files;
  atomic_int failed;
} Copy;

static int CopyContent(int from, int to, off_t size) {
  off_t left = size;
  while (left > 0) {
    const ssize_t copied = copy_file_range(from, NULL, to, NULL, (size_t)left, 0);
    if (copied <= 0) break;
    left -= copied;
  }
  if (left == 0) return 1;
  /* Where the kernel cannot copy between these files, through a buffer. */
  char buffer[1 << 16];
  if (lseek(from, size - left, SEEK_SET) < 0) return 0;
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) return 1;
    if (got < 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, (size_t)(got - done));
      if (put <= 0) return 0;
      done += put;
    }
  }
}

static int CopyFile(int fromFolder, int toFolder, const char* name) {
  const int from = openat(fromFolder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return 0;
  struct stat info;
  int ok = fstat(from, &info) == 0;
  char temporary[300];
  snprintf(temporary, sizeof temporary, ".%s.part", name);
  const int to = ok ? openat(toFolder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             info.st_mode & 07777)
                    : -1;
  ok = to >= 0 && CopyContent(from, to, info.st_size);
  if (ok) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ok = futimens(to, times) == 0;
  }
  if (to >= 0 && close(to) != 0) ok = 0;
  close(from);
  return ok && renameat(toFolder, temporary, toFolder, name) == 0;
}

static void ReadAhead(DIR* dir) {
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_type != DT_REG) continue;
    const int file = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) continue;
    posix_fadvise(file, 0, 0, POSIX_FADV_WILLNEED);
    close(file);
  }
  rewinddir(dir);
}

static void CopyFolder(Copy* copy, FolderJob job) {
  DIR* dir = fdopendir(job.from);
  if (dir == NULL) {
    close(job.from);
    close(job.to);
    atomic_store(&copy->failed, 1);
    return;
  }
  if (copy->readAhead) ReadAhead(dir);
  long files = 0;
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    const char* name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info;
      if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      const int from = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int made = mkdirat(job.to, name, 0755) == 0;
      const int to = made ? openat(job.to, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
      if (from < 0 || to < 0 || !QueuePush(&copy->queue, (FolderJob){from, to, NULL})) {
        atomic_store(&copy->failed, 1);
      }
    } else if (type == DT_REG) {
      struct stat info;
      if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_size >= kBigFile) {
        const FolderJob big = {dup(dirfd(dir)), dup(job.to), strdup(name)};
        if (big.from < 0 || big.to < 0 || big.file == NULL || !QueuePush(&copy->queue, big)) {
          atomic_store(&copy->failed, 1);
        }
      } else if (CopyFile(dirfd(dir), job.to, name)) {
        ++files;
      } else {
        atomic_store(&copy->failed, 1);
      }
    }
  }
  closedir(dir);
  close(job.to);
  atomic_fetch_add(&copy->files, files);
}

static void* Worker(void* context) {
  Copy* copy = context;
  FolderJob job;
  while (QueuePop(&copy->queue, &job)) {
    if (job.file == NULL) {
      CopyFolder(copy, job);
    } else {
      if (CopyFile(job.from, job.to, job.file)) {
        atomic_fetch_add(&copy->files, 1);
      } else {
        atomic_store(&copy->failed, 1);
      }
      close(job.from);
      close(job.to);
      free(job.file);
    }
    QueueDone(&copy->queue);
  }
  return NULL;
}

int main(int argc, char** argv) {
  const int threads = FloorThreads(&argc, argv);
  Copy copy;
  QueueInit(&copy.queue);
  copy.readAhead = 0;
  atomic_init(&copy.files, 0);
  atomic_init(&copy.failed, 0);
  int first = 1;
  if (first < argc && strcmp(argv[first], "--read-ahead") == 0) {
    copy.readAhead = 1;
    ++first;
  }
  if (argc - first < 2) {
    fprintf(stderr, "usage: dc_par_copy_floor [-j N] [--read-ahead] SRC... DEST\n");
    return 2;
  }
  const int destination = open(argv[argc - 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (destination < 0) {
    fprintf(stderr, "dc_par_copy_floor: no folder %s\n", argv[argc - 1]);
    return 1;
  }
  for (int i = first; i < argc - 1; ++i) {
    const char* slash = strrchr(argv[i], '/');
    const char* name = slash != NULL && slash[1] != '\0' ? slash + 1 : argv[i];
    const int from = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int made = mkdirat(destination, name, 0755) == 0;
    const int to = made ? openat(destination, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (from < 0 || to < 0 || !QueuePush(&copy.queue, (FolderJob){from, to, NULL})) {
      fprintf(stderr, "dc_par_copy_floor: cannot copy %s into %s\n", argv[i], argv[argc - 1]);
      return 1;
    }
  }
  close(destination);
  RunThreads(threads, Worker, &copy);
  if (atomic_load(&copy.failed)) {
    fprintf(stderr, "dc_par_copy_floor: not every file was copied\n");
    return 1;
  }
  printf("%ld files on %d threads\n", atomic_load(&copy.files), threads);
  return 0;
}
