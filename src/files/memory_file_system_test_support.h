#pragma once

// A file system held in memory for the tests of the file layer: folders and
// files with attribute letters and last-write ticks, listed the way the
// platform listing promises (wildcards, "." and "..", sorted ignoring case).

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/wildcard_match.h"
#include "util/text.h"

namespace deploycore::testing {

class MemoryFileSystem : public platform::FileSystem {
 public:
  MemoryFileSystem() = default;

  /// A file with its last-write tick; missing folders above it are made.
  void addFile(const std::string& path, std::int64_t tick = 0, const std::string& attr = "A") {
    add(path, attr, tick);
  }
  /// A folder (or, with other attribute letters, a read-only folder, a link...).
  void addFolder(const std::string& path, const std::string& attr = "D") { add(path, attr, 0); }

  /// Every listing mask so far, in order.
  const std::vector<std::string>& listings() const { return _Listings; }
  /// Every path whose attributes were asked for, in order.
  std::vector<std::string> attributeQueries;
  /// When true the listing gives every row its tick as the write stamp, as
  /// the real backends do; otherwise rows carry none.
  bool listStamps = false;
  /// When true the code under test may list from several threads at once
  /// (the tree must not change meanwhile).
  bool concurrent = false;
  bool concurrentSafe() const override { return concurrent; }

  using platform::FileSystem::listDirectory;
  std::vector<platform::DirectoryRow> listDirectory(const std::string& mask,
                                                    const std::optional<std::string>& selection,
                                                    platform::ListingGaps& gaps) override {
    gaps = platform::ListingGaps{};
    {
      // Workers list at once; the tree itself is only read.
      const std::lock_guard<std::mutex> lock(_Recording);
      _Listings.push_back(mask);
    }
    const std::size_t cut = mask.rfind('\\');
    if (cut == std::string::npos) return {};
    const Node* folder = find(mask.substr(0, cut));
    if (folder == nullptr || !isFolder(*folder)) return {};
    // Names are picked as on Windows, whatever the build.
    const platform::ListingMask wanted(std::string_view(mask).substr(cut + 1), true);
    const bool withFolders = selection == std::string("D");
    std::vector<platform::DirectoryRow> rows;
    if (withFolders) {
      for (const char* dot : {".", ".."}) {
        if (wanted.matches(dot)) rows.push_back(row(dot, platform::FileAttributes::Folder, 0));
      }
    }
    for (const auto& entry : folder->children) {
      const Node& child = _Nodes.at(entry.second);
      if (isFolder(child) && !withFolders) continue;
      if (!wanted.matches(child.name)) continue;
      rows.push_back(row(child.name, child.attributes, child.tick));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return ToLower(a.name) < ToLower(b.name);
    });
    return rows;
  }

  platform::FileAttributes attributes(const std::string& path) override {
    {
      const std::lock_guard<std::mutex> lock(_Recording);
      attributeQueries.push_back(path);
    }
    if (path.find_first_of("*?") != std::string::npos) return {};
    std::string own = path;
    if (!own.empty() && own.back() == '\\') own.pop_back();
    const Node* node = find(own);
    return node ? node->attributes : platform::FileAttributes();
  }

  bool fileExists(const std::string& path) override {
    const Node* node = find(path);
    return node != nullptr && !isFolder(*node);
  }

  int compareWriteTimes(const std::string& first, const std::string& second) override {
    const Node* a = find(first);
    const Node* b = find(second);
    if (a == nullptr || b == nullptr) return 1;
    return a->tick < b->tick ? -1 : (a->tick == b->tick ? 0 : 1);
  }

  bool createDirectory(const std::string&) override { return false; }
  bool removeDirectory(const std::string&) override { return false; }
  bool deleteFile(const std::string&) override { return false; }
  std::optional<std::string> readFile(const std::string&) override { return std::nullopt; }
  bool writeFile(const std::string&, std::string_view) override { return false; }
  std::optional<platform::CopiedFile> copyFile(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  bool moveFileReplacing(const std::string&, const std::string&) override { return false; }
  bool copyWriteTime(const std::string&, const std::string&) override { return false; }
  bool flushFile(const std::string&) override { return false; }
  bool flushFolder(const std::string&) override { return false; }
  std::uint32_t lastError() override { return 2; }
  std::string errorText(std::uint32_t) override { return "not found"; }
  /// Names are found in any spelling, as on Windows.
  bool namesIgnoreCase() const override { return true; }

 private:
  struct Node {
    std::string name;
    platform::FileAttributes attributes;
    std::int64_t tick = 0;
    std::map<std::string, std::string> children;  ///< folded name => folded path
  };

  static bool isFolder(const Node& node) { return node.attributes.isFolder(); }

  platform::DirectoryRow row(const std::string& name, platform::FileAttributes attributes,
                             std::int64_t tick) const {
    platform::DirectoryRow result;
    result.name = name;
    result.writeDate = "2024-01-" + std::to_string(10 + tick % 20);
    result.writeTime = "12:00:" + std::to_string(10 + tick % 50);
    result.attributes = attributes;
    if (listStamps) result.writeStamp = tick;
    return result;
  }

  const Node* find(const std::string& path) const {
    const auto found = _Nodes.find(ToLower(path));
    return found == _Nodes.end() ? nullptr : &found->second;
  }

  void add(const std::string& path, const std::string& attr, std::int64_t tick) {
    const std::string key = ToLower(path);
    const std::size_t cut = path.rfind('\\');
    Node& node = _Nodes[key];
    node.name = cut == std::string::npos ? path : path.substr(cut + 1);
    node.attributes = platform::FileAttributes::FromLetters(attr);
    node.tick = tick;
    if (cut == std::string::npos || cut < 3) return;  // a drive root "C:" holds no parent
    const std::string parent = path.substr(0, cut);
    if (find(parent) == nullptr) add(parent, "D", 0);
    _Nodes[ToLower(parent)].children[ToLower(node.name)] = key;
  }

  std::map<std::string, Node> _Nodes;
  std::vector<std::string> _Listings;
  std::mutex _Recording;
};

}  // namespace deploycore::testing
