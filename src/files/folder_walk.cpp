#include "files/folder_walk.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/cancellation.h"
#include "util/parallel_slices.h"
#include "util/room_on_workers.h"
#include "util/worker_pool.h"

namespace deploycore {

namespace {

const std::string kFolderSelection = "D";

/// Folders a walk lists on the calling thread before it takes workers.
constexpr std::size_t kFoldersBeforeThreads = 8;

template <typename T>
void AppendAll(std::vector<T>& result, std::vector<T>& more) {
  result.insert(result.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
}

void AppendGaps(CollectionGaps* gaps, CollectionGaps& more) {
  if (gaps == nullptr) return;
  AppendAll(gaps->unreadFolders, more.unreadFolders);
  AppendAll(gaps->unnamable, more.unnamable);
}

// Links never reach the queue (their letters always hold an "L"), so no walk
// can loop.

FileItems WalkOnThisThread(platform::FileSystem& fileSystem, std::string start,
                           const std::string& baseDir, CollectionGaps* gaps, WalkedFolders walked) {
  FileItems result;
  std::deque<std::string> folders{std::move(start)};
  while (!folders.empty() && !platform::CancelRequested()) {
    FileItems entries =
        SelectDirectory(fileSystem, folders.front(), baseDir, kFolderSelection, gaps, walked);
    folders.pop_front();
    for (const FileItemPtr& entry : entries) {
      if (IsWalkedFolder(entry->getAttributes(), walked)) folders.push_back(entry->getFQName());
    }
    AppendAll(result, entries);
  }
  return result;
}

/// One folder's part of the walk: filled by the worker that lists it, taken
/// by the calling thread in breadth-first order.
struct FolderListing {
  FileItems entries;
  CollectionGaps gaps;
  std::vector<std::shared_ptr<FolderListing>> subfolders;  ///< in the order found
  bool listed = false;
};

/// Workers list folders as soon as they are found; the calling thread takes
/// the listings in the order a walk on one thread makes them.
class ParallelWalk {
 public:
  ParallelWalk(platform::FileSystem& fileSystem, const std::string& baseDir, WalkedFolders walked,
               WorkerPool& pool)
      : _FileSystem(fileSystem), _BaseDir(baseDir), _Walked(walked), _Listings(pool) {}

  /// The listings in walk order, each folder's entries in their place.
  struct Listings {
    std::vector<FileItems> each;
    std::size_t entries = 0;
  };

  /// Walks from `starts` on: the folders the calling thread found and left,
  /// in the order of the walk.
  Listings run(std::vector<std::string> starts, CollectionGaps* gaps) {
    std::deque<std::shared_ptr<FolderListing>> order;
    for (std::string& start : starts) order.push_back(_listLater(std::move(start)));
    Listings listings;
    while (!order.empty()) {
      std::unique_lock<std::mutex> lock(_Lock);
      _Listed.wait(lock, [&] { return order.front()->listed; });
      // A listing that failed ends the walk; the pool's remaining tasks find
      // the failure and do nothing.
      if (_Failure) std::rethrow_exception(_Failure);
      const std::shared_ptr<FolderListing> front = std::move(order.front());
      lock.unlock();
      order.pop_front();
      listings.entries += front->entries.size();
      listings.each.push_back(std::move(front->entries));
      AppendGaps(gaps, front->gaps);
      order.insert(order.end(), front->subfolders.begin(), front->subfolders.end());
    }
    return listings;
  }

 private:
  std::shared_ptr<FolderListing> _listLater(std::string folder) {
    auto listing = std::make_shared<FolderListing>();
    _Listings.run([this, listing, folder = std::move(folder)] { _list(*listing, folder); });
    return listing;
  }

  /// Lists on a worker: an exception there (no memory left, a fault of the
  /// file system) is kept for the calling thread, and the listing is given
  /// as done so that the calling thread does not wait for it.
  void _list(FolderListing& listing, const std::string& folder) {
    try {
      {
        const std::lock_guard<std::mutex> lock(_Lock);
        if (_Failure) listing.listed = true;
      }
      if (listing.listed) {
        _Listed.notify_one();
        return;
      }
      _listNow(listing, folder);
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(_Lock);
        if (!_Failure) _Failure = std::current_exception();
        listing.listed = true;
      }
      _Listed.notify_one();
    }
  }

  void _listNow(FolderListing& listing, const std::string& folder) {
    CollectionGaps gaps;
    // After an interrupt a folder is left unlisted: the walk ends within the
    // folders already asked for, and the run stops before it deletes anything.
    FileItems entries =
        platform::CancelRequested()
            ? FileItems()
            : SelectDirectory(_FileSystem, folder, _BaseDir, kFolderSelection, &gaps, _Walked);
    std::vector<std::shared_ptr<FolderListing>> subfolders;
    for (const FileItemPtr& entry : entries) {
      if (IsWalkedFolder(entry->getAttributes(), _Walked)) {
        subfolders.push_back(_listLater(entry->getFQName()));
      }
    }
    {
      const std::lock_guard<std::mutex> lock(_Lock);
      listing.entries = std::move(entries);
      listing.gaps = std::move(gaps);
      listing.subfolders = std::move(subfolders);
      listing.listed = true;
    }
    _Listed.notify_one();
  }

  platform::FileSystem& _FileSystem;
  const std::string& _BaseDir;
  WalkedFolders _Walked;
  std::mutex _Lock;
  std::condition_variable _Listed;
  std::exception_ptr _Failure;  ///< the first exception of a listing
  /// The listings handed to the pool, last: each has returned before the
  /// rest goes, however the walk ended.
  TaskGroup _Listings;
};

}  // namespace

FileItems WalkFolders(platform::FileSystem& fileSystem, std::string start,
                      const std::string& baseDir, CollectionGaps* gaps, WalkedFolders walked,
                      ParallelSlices* executor) {
  WorkerPool* const pool =
      executor != nullptr && fileSystem.concurrentSafe() ? executor->pool() : nullptr;
  if (pool == nullptr) {
    return WalkOnThisThread(fileSystem, std::move(start), baseDir, gaps, walked);
  }
  // The first folders on this thread, in the order of the walk: a small tree
  // (a new destination, a target of a few files) needs no threads, and
  // starting them for each of thousands of platforms took most of the run.
  FileItems first;
  std::deque<std::string> folders{std::move(start)};
  for (std::size_t listed = 0; !folders.empty() && listed < kFoldersBeforeThreads; ++listed) {
    if (platform::CancelRequested()) return first;
    FileItems entries =
        SelectDirectory(fileSystem, folders.front(), baseDir, kFolderSelection, gaps, walked);
    folders.pop_front();
    for (const FileItemPtr& entry : entries) {
      if (IsWalkedFolder(entry->getAttributes(), walked)) folders.push_back(entry->getFQName());
    }
    AppendAll(first, entries);
  }
  if (folders.empty()) return first;
  ParallelWalk::Listings listings =
      ParallelWalk(fileSystem, baseDir, walked, *pool)
          .run(std::vector<std::string>(std::make_move_iterator(folders.begin()),
                                        std::make_move_iterator(folders.end())),
               gaps);
  // Joined once the walk's listings are done: the result is made at its
  // size, its room readied on the workers, and filled without growing on the way.
  FileItems result;
  ReserveOnWorkers(result, first.size() + listings.entries, executor);
  AppendAll(result, first);
  for (FileItems& listing : listings.each) {
    AppendAll(result, listing);
    FileItems().swap(listing);
  }
  return result;
}

}  // namespace deploycore
