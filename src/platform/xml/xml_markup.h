#pragma once

// The extent of the markup that holds no elements: comments, CDATA sections
// and processing instructions. Their closing delimiter is looked for only
// after the whole opening one, so "<!-->" and "<!--->" open a comment that
// the first "-->" after them closes.

#include <cstddef>
#include <string_view>

namespace platform::xml_detail {

/// For a comment, CDATA section or processing instruction starting at `at`,
/// the offset just after it; npos when it is not closed. For any other
/// markup, npos as well.
std::size_t EndOfMarkup(std::string_view text, std::size_t at);

}  // namespace platform::xml_detail
