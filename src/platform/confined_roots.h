#pragma once

// The folders a process has confined, shared by its threads: each change
// steps a generation that every thread compares with the one it last saw,
// one load of an atomic in the common case and no lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <typename Root>
class ConfinedRoots {
 public:
  using Roots = std::vector<std::shared_ptr<const Root>>;

  /// The one registry of the process; it lives on past every thread's end.
  static ConfinedRoots& instance() {
    static ConfinedRoots* registry = new ConfinedRoots;
    return *registry;
  }

  /// Adds `added` (unless null) and takes `removed` (unless null) away.
  void change(const std::shared_ptr<const Root>& added, const Root* removed) {
    const std::lock_guard<std::mutex> guard(_Lock);
    auto roots = std::make_shared<Roots>();
    for (const auto& root : *_Roots) {
      if (root.get() != removed) roots->push_back(root);
    }
    if (added) roots->push_back(added);
    _Roots = std::move(roots);
    _Generation.fetch_add(1, std::memory_order_release);
  }

  /// Tells every thread to look again (the folders below a root changed).
  void bump() { _Generation.fetch_add(1, std::memory_order_release); }

  /// Brings a thread's view (`roots`, `seen`) up to date; `drop` lets go of
  /// what the thread held under the old roots first.
  template <typename Drop>
  void refresh(std::shared_ptr<const Roots>& roots, std::uint64_t& seen, Drop drop) {
    if (_Generation.load(std::memory_order_acquire) == seen) return;
    drop();
    const std::lock_guard<std::mutex> guard(_Lock);
    roots = _Roots;
    seen = _Generation.load(std::memory_order_relaxed);
  }

 private:
  std::mutex _Lock;
  std::shared_ptr<const Roots> _Roots = std::make_shared<Roots>();
  std::atomic<std::uint64_t> _Generation{1};
};

/// Takes its root out of the registry when the last holder lets it go;
/// `Forget` then lets go of what the releasing thread still holds below it
/// (a host stays loaded between runs and must not keep folders open).
template <typename Root, void (*Forget)()>
struct ConfinedToken {
  std::shared_ptr<const Root> root;
  explicit ConfinedToken(std::shared_ptr<const Root> confined) : root(std::move(confined)) {}
  ~ConfinedToken() {
    ConfinedRoots<Root>::instance().change(nullptr, root.get());
    Forget();
  }
  ConfinedToken(const ConfinedToken&) = delete;
  ConfinedToken& operator=(const ConfinedToken&) = delete;
};

}  // namespace platform
