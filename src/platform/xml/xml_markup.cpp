/*
 * Finds the end of a comment, CDATA section or processing instruction by matching the opener at
 * the given offset against a small table and searching for the closer that belongs to it. The
 * offset must not lie beyond the end of the text, since substr would throw.
 */
#include "platform/xml/xml_markup.h"

namespace platform::xml_detail {

std::size_t EndOfMarkup(std::string_view text, std::size_t at) {
  struct Delimiters {
    std::string_view opener;
    std::string_view closer;
  };
  static constexpr Delimiters kKinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (const Delimiters& kind : kKinds) {
    if (text.substr(at, kind.opener.size()) != kind.opener) continue;
    const std::size_t close = text.find(kind.closer, at + kind.opener.size());
    return close == std::string_view::npos ? close : close + kind.closer.size();
  }
  return std::string_view::npos;
}

}  // namespace platform::xml_detail
