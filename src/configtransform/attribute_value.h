#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace deploycore {

/// An attribute value as the configuration merge handles it: absent, one text,
/// or an ordered sequence of texts (an attribute with several values). The
/// merge treats absent as the empty sequence and one text as a sequence of one,
/// so the value keeps only that sequence.
class AttributeValue {
 public:
  /// The absent value.
  AttributeValue() = default;
  AttributeValue(std::nullopt_t) {}
  AttributeValue(const char* text) : _Values{std::string(text)} {}
  AttributeValue(std::string text) : _Values{std::move(text)} {}
  /// Absent stays absent, a text becomes a sequence of one.
  AttributeValue(const std::optional<std::string>& text) {
    if (text) _Values.push_back(*text);
  }
  AttributeValue(std::vector<std::string> values) : _Values(std::move(values)) {}

  /// The texts in order: none for the absent value.
  const std::vector<std::string>& getValues() const { return _Values; }

 private:
  std::vector<std::string> _Values;
};

}  // namespace deploycore
