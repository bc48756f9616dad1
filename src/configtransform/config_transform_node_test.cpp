/*
 * Tests the single steps of the merge in isolation: class registration, rating and picking a
 * match, comparing and setting attribute values, local paths and copies. Tests that need nodes
 * parse a short XML text and reach them by child positions from the document node. `Access` opens
 * the private rating and value comparison. The rating tests run the matching pass by hand, in the
 * order bitInit, rateAffinity for each candidate, getChildMaxAffinity, because `transform` finds
 * its matches through an index and does not call these methods.
 */
#include "configtransform/config_transform_node.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "configtransform/transform_test_support.h"

namespace deploycore {
namespace {

using testing_support::ChildAt;
using testing_support::Describe;
using testing_support::Parse;
using testing_support::ParsedDocument;
using Access = ConfigTransformNodeTestAccess;

// The registry hands back a factory by the class name. The dynamic_cast shows that the factory
// makes this very class, which the merge relies on: it skips nodes of another class.
TEST(ConfigTransformNodeClass, IsRegisteredAndMakesEveryNodeOfAParsedTree) {
  ConfigTransformNode::Register();
  platform::XmlNodeFactory factory = platform::FindXmlNodeClass("ConfigTransformNode");
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<platform::XmlNode> made = factory();
  EXPECT_NE(dynamic_cast<ConfigTransformNode*>(made.get()), nullptr);
  EXPECT_EQ(made->className(), "ConfigTransformNode");

  // Positions lead down from the document node: {0} is a, {0, 0, 0} is c and {0, 1} is d, so the
  // first child, a deeper level and a later sibling are covered.
  ParsedDocument parsed = Parse("<a><b><c/></b><d/></a>");
  ASSERT_NE(parsed.root, nullptr);
  EXPECT_NE(ChildAt(parsed.root, {0}), nullptr);
  EXPECT_NE(ChildAt(parsed.root, {0, 0, 0}), nullptr);
  EXPECT_NE(ChildAt(parsed.root, {0, 1}), nullptr);
  // Registering again changes nothing.
  EXPECT_EQ(ConfigTransformNode::Register(), ConfigTransformNode::Register());
}

// Candidates of the matching: appSettings with (1) add key=Mode value=Test,
// (2) add key=Url value=x, (3) remove key=Mode.
TEST(RateAffinity, RatesEachCandidateAndPicksTheFirstBest) {
  // One transform element with the rating expected for each of the three candidates, in document
  // order, and the candidate that must win.
  struct Case {
    const char* transform;
    std::vector<int> ratings;
    int match;  // position among the candidates, -1 for none
  };
  // In the first case the add with key Mode rates 1 for its name alone. The add with key Url rates
  // 2, for its name and the agreeing key, and the differing value ends the run there. The remove
  // rates 0 because its name differs.
  const std::vector<Case> cases = {
      {R"(<add key="Url" value="y"/>)", {1, 2, 0}, 1},
      {R"(<add key="Mode" value="Test"/>)", {3, 1, 0}, 0},
      {R"(<add value="y" key="Url"/>)", {1, 1, 0}, 0},   // tie: the earlier wins
      {R"(<add key="mode" value="z"/>)", {1, 1, 0}, 0},  // mode is not Mode
      {R"(<add key="Log" value="on"/>)", {1, 1, 0}, 0},
      {R"(<add/>)", {1, 1, 0}, 0},
      {R"(<clear/>)", {0, 0, 0}, -1},
      {R"(<remove key="Mode"/>)", {0, 0, 2}, 2},
      {R"(<add value="Test"/>)", {2, 1, 0}, 0},
      // The run stops at the first disagreement, even when later ones agree.
      {R"(<add key="Mode" value="TEST"/>)", {2, 1, 0}, 0},
      {R"(<add value="x" key="Url"/>)", {1, 3, 0}, 1},
      // An attribute the candidate lacks ends the run too.
      {R"(<add extra="1" key="Url" value="x"/>)", {1, 1, 0}, 0},
      // Prefixes play no part: the local names are compared.
      {R"(<t:add xmlns:t="urn:t" key="Url"/>)", {1, 1, 0}, 0},
  };
  // Parsed once for all cases: rating changes nothing on a candidate but its latest rating, which
  // the next case overwrites.
  ParsedDocument config =
      Parse(R"(<appSettings><add key="Mode" value="Test"/><add key="Url" value="x"/>)"
            R"(<remove key="Mode"/></appSettings>)");
  platform::XmlNode* appSettings = ChildAt(config.root, {0});
  ASSERT_NE(appSettings, nullptr);
  const std::vector<platform::XmlNode*> candidates = appSettings->getChilds();
  // The ratings and `c.match` are positions in this list, so a different count must stop the test
  // before it is indexed.
  ASSERT_EQ(candidates.size(), 3u);

  for (const Case& c : cases) {
    ParsedDocument transform = Parse(c.transform);
    ConfigTransformNode* t = ChildAt(transform.root, {0});
    ASSERT_NE(t, nullptr) << c.transform;
    // Resets the best rating to 0 and the match to none; candidates must be rated after this call,
    // or it would discard their result.
    t->bitInit();
    std::vector<int> ratings;
    for (platform::XmlNode* candidate : candidates) {
      // Casting to a reference throws for a node of another class, so such a node cannot slip
      // through unrated.
      auto& node = dynamic_cast<ConfigTransformNode&>(*candidate);
      node.rateAffinity(*t);
      // The rating is read right after rateAffinity. An unset one shows as -1, which keeps it
      // apart from the 0 of a differing name.
      ratings.push_back(Access::affinity(node).value_or(-1));
    }
    EXPECT_EQ(ratings, c.ratings) << c.transform;
    // A transform element that rated 0 everywhere must leave no match at all, rather than fall
    // back to the first candidate.
    platform::XmlNode* expected = c.match < 0 ? nullptr : candidates[c.match];
    EXPECT_EQ(t->getChildMaxAffinity(), expected) << c.transform;
  }
}

// Both candidates carry key=a, so the names alone decide. Add differs from add in case and rates
// 0, while x:add has the local name add and rates 1 + 1 = 2.
TEST(RateAffinity, LowerCaseAndPrefixedNamesRateByExactLocalName) {
  ParsedDocument config = Parse(R"(<c><Add key="a"/><x:add xmlns:x="urn:x" key="a"/></c>)");
  ParsedDocument transform = Parse(R"(<add key="a"/>)");
  ConfigTransformNode* t = ChildAt(transform.root, {0});
  ConfigTransformNode* upper = ChildAt(config.root, {0, 0});
  ConfigTransformNode* prefixed = ChildAt(config.root, {0, 1});
  ASSERT_TRUE(t && upper && prefixed);
  t->bitInit();
  upper->rateAffinity(*t);
  prefixed->rateAffinity(*t);
  EXPECT_EQ(Access::affinity(*upper), 0);  // Add is not add
  EXPECT_EQ(Access::affinity(*prefixed), 2);
  EXPECT_EQ(t->getChildMaxAffinity(), prefixed);
}

// Feeds ratings in directly, without rateAffinity, so that ties can be set up at will; the element
// names play no part here.
TEST(BitForMaxAffinity, KeepsTheFirstOfTheStrictlyHighestAndRestartsOnBitInit) {
  ParsedDocument doc = Parse("<r><t/><a/><b/></r>");
  ConfigTransformNode* t = ChildAt(doc.root, {0, 0});
  ConfigTransformNode* a = ChildAt(doc.root, {0, 1});
  ConfigTransformNode* b = ChildAt(doc.root, {0, 2});
  ASSERT_TRUE(t && a && b);

  EXPECT_EQ(t->bitInit().getChildMaxAffinity(), nullptr);
  // Both rate 1. The second is not strictly higher, so the earlier a stays.
  t->bitForMaxAffinity(*a, 1).bitForMaxAffinity(*b, 1);
  EXPECT_EQ(t->getChildMaxAffinity(), a);
  // Now b comes first with 2, which beats the 1 held by a; the 2 of a that follows is only a tie
  // and leaves b in place.
  t->bitForMaxAffinity(*b, 2).bitForMaxAffinity(*a, 2);
  EXPECT_EQ(t->getChildMaxAffinity(), b);
  // A new pass must forget the old match, or an element without candidates would still point at
  // the one found before.
  t->bitInit();
  EXPECT_EQ(t->getChildMaxAffinity(), nullptr);
  t->bitForMaxAffinity(*a, 0);  // a rating of 0 is never a match
  EXPECT_EQ(t->getChildMaxAffinity(), nullptr);
}

TEST(IsAttributeValueEqual, IgnoresCaseAndOrderAndCountsValues) {
  using Texts = std::vector<std::string>;
  // The two values are kept in order, since the comparison is not symmetric: swapping them can
  // change the result.
  struct Case {
    AttributeValue oldValue;
    AttributeValue newValue;
    bool equal;
  };
  // An absent value holds no texts and an empty string holds one, so these two differ. For (a, a)
  // against (a, b) the counts match and each old a is found, hence equal; with the sides swapped,
  // the old b is not found, hence different.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true},
      {"ABC", "abc", true},
      {"Test", "Live", false},
      {"a", std::nullopt, false},
      {std::nullopt, "a", false},
      {std::nullopt, "", false},  // lengths 0 and 1
      {"", "", true},
      {Texts{"x", "y"}, Texts{"Y", "X"}, true},
      {Texts{"x"}, Texts{"x", "x"}, false},
      {Texts{"a", "a"}, Texts{"a", "b"}, true},  // one-way containment
      {Texts{"a", "b"}, Texts{"a", "a"}, false},
      {Texts{}, std::nullopt, true},
      {Texts{"On"}, "ON", true},
      {"ä", "Ä", false},  // only A to Z fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Access::isAttributeValueEqual(c.oldValue, c.newValue), c.equal)
        << ::testing::PrintToString(c.oldValue.getValues()) << " vs "
        << ::testing::PrintToString(c.newValue.getValues());
  }
}

// The pair counts as equal only through folding and regardless of order, so the comparison has
// done its full work before the old value is checked for its original case.
TEST(IsAttributeValueEqual, LeavesTheValuesItComparesUnchanged) {
  const AttributeValue oldValue(std::vector<std::string>{"A", "B"});
  const AttributeValue newValue(std::vector<std::string>{"b", "a"});
  EXPECT_TRUE(Access::isAttributeValueEqual(oldValue, newValue));
  EXPECT_EQ(oldValue.getValues(), (std::vector<std::string>{"A", "B"}));
}

// The prefix x is dropped from system.web, and the leading "/" comes from the empty local name of
// the document node at the top.
TEST(GetLocalPath, JoinsLocalNamesFromTheTopmostNode) {
  ParsedDocument doc =
      Parse(R"(<configuration><x:system.web xmlns:x="urn:x"><compilation/></x:system.web>)"
            R"(</configuration>)");
  ConfigTransformNode* configuration = ChildAt(doc.root, {0});
  ConfigTransformNode* compilation = ChildAt(doc.root, {0, 0, 0});
  ASSERT_TRUE(configuration && compilation);
  EXPECT_EQ(doc.root->getLocalPath(), "");  // the document node: its own local name, no "/"
  EXPECT_EQ(configuration->getLocalPath(), "/configuration");
  EXPECT_EQ(compilation->getLocalPath(), "/configuration/system.web/compilation");

  // The copy is a bare element without a parent, so the walk upwards ends at once and the path has
  // neither ancestors nor a leading "/".
  std::unique_ptr<platform::XmlNode> copy = compilation->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(dynamic_cast<ConfigTransformNode&>(*copy).getLocalPath(), "compilation");
}

TEST(SetAttribute, AddsOrReplacesAndKeepsTheLastOfSeveralValues) {
  ParsedDocument doc = Parse(R"(<r><add key="Mode" value="Test"/></r>)");
  ConfigTransformNode* add = ChildAt(doc.root, {0, 0});
  ASSERT_NE(add, nullptr);

  add->setAttribute("value", "Live", std::nullopt);
  EXPECT_EQ(add->getAttribute("value"), "Live");
  add->setAttribute("extra", "1", std::nullopt);
  // A new attribute goes behind the existing ones. The order matters to the merge, because rating
  // compares a transform element's attributes from the first on.
  EXPECT_EQ(add->getAttributeNames(), (std::vector<std::string>{"key", "value", "extra"}));
  // The node library replaces the value on each addAttribute of a name.
  add->setAttribute("key", std::vector<std::string>{"A", "B"}, std::nullopt);
  EXPECT_EQ(add->getAttribute("key"), "B");
  // An absent value holds no texts, so addAttribute is not called: key keeps B instead of being
  // removed, and missing is not created. The description below shows both.
  add->setAttribute("key", std::nullopt, std::nullopt);
  add->setAttribute("missing", std::nullopt, std::nullopt);
  EXPECT_EQ(Describe(*add), "add[key=B,value=Live,extra=1]");
}

TEST(Clone, CopiesTheElementWithItsDescendantsAsItsOwnClass) {
  ParsedDocument doc =
      Parse(R"(<configuration><customErrors mode="On"><error code="404" redirect="a.htm"/>)"
            R"(<error code="500"><note text="x"/></error></customErrors></configuration>)");
  ConfigTransformNode* original = ChildAt(doc.root, {0, 0});
  ASSERT_NE(original, nullptr);
  // Taken before copying, to compare with once the copy has been changed.
  const std::string originalText = original->toString();

  std::unique_ptr<platform::XmlNode> copy = original->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getLocalName(), "customErrors");  // the element, not a document node
  EXPECT_EQ(copy->getParent(), nullptr);
  EXPECT_EQ(Describe(*copy),
            "customErrors[mode=On](error[code=404,redirect=a.htm],error[code=500](note[text=x]))");
  EXPECT_NE(ChildAt(copy.get(), {1, 0}), nullptr);  // descendants are of the class too

  // Nothing is shared: changing the copy leaves the original as it was.
  dynamic_cast<ConfigTransformNode&>(*copy).setAttribute("mode", "Off", std::nullopt);
  // Changes a descendant as well as the copied element itself, so that sharing at either level
  // would show up in the original's text.
  ChildAt(copy.get(), {0})->setAttribute("code", "403", std::nullopt);
  EXPECT_EQ(original->toString(), originalText);
  EXPECT_EQ(original->getAttribute("mode"), "On");
}

}  // namespace
}  // namespace deploycore
