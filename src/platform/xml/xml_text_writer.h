#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml_layout.h"
#include "platform/xml/xml_node_data.h"

namespace platform::xml_detail {

/// Writes a node as XML text (UTF-8): every node that nothing changed as the
/// bytes it was read from, changes laid in as xml_layout.h describes. Walks
/// the tree without recursion; linear in the size of the text written.
class XmlTextWriter {
 public:
  /// `lineEnd` is the line break that parts read from a source with another
  /// line-break style are written with (kept as they are when empty).
  explicit XmlTextWriter(std::string_view lineEnd) : _LineEnd(lineEnd) {}

  std::string write(const XmlNode& node);

 private:
  /// A node whose content is being written.
  struct Frame {
    const XmlNodeData* node = nullptr;
    std::size_t nextChild = 0;
    std::size_t cursor = 0;  ///< the node's source text is written up to here
    bool writingAdded = false;
    AddedChildLayout layout;
  };

  void enter(const XmlNodeData& node);
  void leave(const Frame& frame);
  void emit(const XmlNodeData& node, std::string_view text);
  void copy(const XmlNodeData& node, std::size_t from, std::size_t to);

  std::string _LineEnd;
  std::string _Out;
  std::vector<Frame> _Stack;
};

}  // namespace platform::xml_detail
