/* What the parallel floors share: the thread count (the -j option, or one
 * thread per processor the affinity mask allows, as the command's default),
 * and a queue of folders that threads take from and add to until no folder is
 * left and no thread can add one. */
#ifndef DC_BENCH_FLOOR_COMMON_H
#define DC_BENCH_FLOOR_COMMON_H

/* The including file defines _GNU_SOURCE before any include. */
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

static inline int FloorThreads(int* argc, char** argv) {
  int threads = 0;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (strcmp(argv[i], "-j") == 0 && i + 1 < *argc) {
      threads = atoi(argv[++i]);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  if (threads <= 0) {
    cpu_set_t mask;
    threads = sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 1;
  }
  return threads > 256 ? 256 : threads;
}

/* One folder to work on: an open descriptor and, for the copy, the open
 * descriptor of the folder it goes to; for the copy of one big file, its
 * name in those folders too. */
typedef struct FolderJob {
  int from;
  int to;
  char* file;
} FolderJob;

typedef struct FolderQueue {
  pthread_mutex_t lock;
  pthread_cond_t wake;
  FolderJob* jobs;
  size_t count;
  size_t capacity;
  int busy;
} FolderQueue;

static inline void QueueInit(FolderQueue* queue) {
  pthread_mutex_init(&queue->lock, NULL);
  pthread_cond_init(&queue->wake, NULL);
  queue->jobs = NULL;
  queue->count = 0;
  queue->capacity = 0;
  queue->busy = 0;
}

/* Adds a folder; called with the lock not held. */
static inline int QueuePush(FolderQueue* queue, FolderJob job) {
  pthread_mutex_lock(&queue->lock);
  if (queue->count == queue->capacity) {
    const size_t capacity = queue->capacity ? queue->capacity * 2 : 1024;
    FolderJob* jobs = realloc(queue->jobs, capacity * sizeof *jobs);
    if (jobs == NULL) {
      pthread_mutex_unlock(&queue->lock);
      return 0;
    }
    queue->jobs = jobs;
    queue->capacity = capacity;
  }
  queue->jobs[queue->count++] = job;
  pthread_cond_signal(&queue->wake);
  pthread_mutex_unlock(&queue->lock);
  return 1;
}

/* Takes a folder, and counts the caller busy until QueueDone; 0 once nothing
 * is queued and nobody is busy, that is, nobody can queue more. */
static inline int QueuePop(FolderQueue* queue, FolderJob* job) {
  pthread_mutex_lock(&queue->lock);
  while (queue->count == 0 && queue->busy > 0) pthread_cond_wait(&queue->wake, &queue->lock);
  if (queue->count == 0) {
    pthread_cond_broadcast(&queue->wake);
    pthread_mutex_unlock(&queue->lock);
    return 0;
  }
  *job = queue->jobs[--queue->count];
  ++queue->busy;
  pthread_mutex_unlock(&queue->lock);
  return 1;
}

static inline void QueueDone(FolderQueue* queue) {
  pthread_mutex_lock(&queue->lock);
  if (--queue->busy == 0 && queue->count == 0) pthread_cond_broadcast(&queue->wake);
  pthread_mutex_unlock(&queue->lock);
}

/* Runs `work` on `threads` threads (the calling one among them). */
static inline void RunThreads(int threads, void* (*work)(void*), void* context) {
  pthread_t* ids = calloc((size_t)threads, sizeof *ids);
  int started = 0;
  for (int t = 1; ids != NULL && t < threads; ++t) {
    if (pthread_create(&ids[started], NULL, work, context) == 0) ++started;
  }
  work(context);
  for (int t = 0; t < started; ++t) pthread_join(ids[t], NULL);
  free(ids);
}

#endif
