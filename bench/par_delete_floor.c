/* The floor of a cleanup, on every processor: deletes the entries a list
 * names, one full path a line, a folder's ending with '/': first every file,
 * spread over the threads, then the folders, the deepest first and each depth
 * spread over the threads, so that a folder goes only after its children.
 *
 *   dc_par_delete_floor [-j N] LIST     prints the number of entries deleted
 *
 * Without -j, one thread per processor the affinity mask allows.
 */
#define _GNU_SOURCE
#include <stdatomic.h>
#include <stdio.h>
#include <unistd.h>

#include "floor_common.h"

typedef struct Entry {
  char* path;
  int depth;
} Entry;

typedef struct Delete {
  Entry* entries;
  size_t begin;
  size_t end;
  int folders;
  atomic_size_t next;
  atomic_int failed;
} Delete;

static void* Worker(void* context) {
  Delete* work = context;
  for (size_t i = atomic_fetch_add(&work->next, 1) + work->begin; i < work->end;
       i = atomic_fetch_add(&work->next, 1) + work->begin) {
    const char* path = work->entries[i].path;
    if ((work->folders ? rmdir(path) : unlink(path)) != 0) atomic_store(&work->failed, 1);
  }
  return NULL;
}

static int ByDepthDeepestFirst(const void* a, const void* b) {
  return ((const Entry*)b)->depth - ((const Entry*)a)->depth;
}

/* Deletes entries [begin, end) on the threads. */
static int DeleteRange(Delete* work, int threads, size_t begin, size_t end, int folders) {
  work->begin = begin;
  work->end = end;
  work->folders = folders;
  atomic_store(&work->next, 0);
  RunThreads(threads, Worker, work);
  return !atomic_load(&work->failed);
}

int main(int argc, char** argv) {
  const int threads = FloorThreads(&argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: dc_par_delete_floor [-j N] LIST\n");
    return 2;
  }
  FILE* list = fopen(argv[1], "r");
  if (list == NULL) {
    fprintf(stderr, "dc_par_delete_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  /* Files at the front, folders at the back. */
  size_t capacity = 1024;
  size_t files = 0;
  size_t folders = 0;
  Entry* fileEntries = malloc(capacity * sizeof *fileEntries);
  Entry* folderEntries = malloc(capacity * sizeof *folderEntries);
  size_t folderCapacity = capacity;
  char* line = NULL;
  size_t lineSize = 0;
  ssize_t length;
  while (fileEntries != NULL && folderEntries != NULL &&
         (length = getline(&line, &lineSize, list)) > 0) {
    if (line[length - 1] == '\n') line[--length] = '\0';
    if (length == 0) continue;
    const int folder = line[length - 1] == '/';
    Entry entry = {strdup(line), 0};
    for (const char* c = line; *c; ++c) entry.depth += *c == '/';
    if (folder) {
      if (folders == folderCapacity) {
        folderCapacity *= 2;
        folderEntries = realloc(folderEntries, folderCapacity * sizeof *folderEntries);
        if (folderEntries == NULL) break;
      }
      folderEntries[folders++] = entry;
    } else {
      if (files == capacity) {
        capacity *= 2;
        fileEntries = realloc(fileEntries, capacity * sizeof *fileEntries);
        if (fileEntries == NULL) break;
      }
      fileEntries[files++] = entry;
    }
  }
  free(line);
  fclose(list);
  if (fileEntries == NULL || folderEntries == NULL) {
    fprintf(stderr, "dc_par_delete_floor: out of memory\n");
    return 1;
  }
  Delete work;
  atomic_init(&work.next, 0);
  atomic_init(&work.failed, 0);
  work.entries = fileEntries;
  int ok = DeleteRange(&work, threads, 0, files, 0);
  qsort(folderEntries, folders, sizeof *folderEntries, ByDepthDeepestFirst);
  work.entries = folderEntries;
  for (size_t begin = 0; ok && begin < folders;) {
    size_t end = begin;
    while (end < folders && folderEntries[end].depth == folderEntries[begin].depth) ++end;
    ok = DeleteRange(&work, threads, begin, end, 1);
    begin = end;
  }
  if (!ok) {
    fprintf(stderr, "dc_par_delete_floor: not every entry was deleted\n");
    return 1;
  }
  printf("%zu entries on %d threads\n", files + folders, threads);
  return 0;
}
