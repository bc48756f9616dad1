/*
 * Tests the whole merge, from two parsed documents to the changed tree, its text and the lines
 * printed on the way. Each test calls `transform` on the configuration's document node with the
 * transform's document node, then compares the result as a short description, as XML text or both.
 * The printed lines are compared in order, which also fixes the order in which the tree is walked.
 * Cases range from elements of a few letters to ten thousand nested levels and a pair of
 * web.config files read from the test data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "configtransform/config_transform_node.h"
#include "configtransform/transform_test_support.h"

namespace deploycore {
namespace {

using testing_support::ChildAt;
using testing_support::Describe;
using testing_support::Parse;
using testing_support::ParsedDocument;

// The base fixture supplies `printer`, which records instead of writing, and the access to its
// lines: `verboseLines` for the merge's messages and `otherLines` for whatever was printed at
// another level.
class Transform : public testing_support::RecordingPrinterTest {};

// One merge: two documents in, the messages and the resulting tree out. `name` only labels a
// failure.
struct MergeCase {
  const char* name;
  const char* config;
  const char* transform;
  std::vector<std::string> messages;  // verbose lines, without their line ends
  std::string merged;                 // Describe() of the configuration's document element
};

// A table of small merges, each showing one rule of matching, merging, copying or message order.
TEST_F(Transform, MergesAsTheCasesShow) {
  // Shared by the first three cases, which differ in their transform alone.
  const char* const kConfig =
      R"(<configuration><appSettings><add key="Mode" value="Test"/></appSettings>)"
      R"(<system.web><compilation debug="true"/></system.web></configuration>)";
  // With a single add in the configuration, the transform's add with key Log agrees on nothing and
  // still merges into it, so Mode becomes Log. In the case about a value merged earlier, the first
  // sibling puts v=1 on the second add; the next sibling, led by v=1, therefore finds that add and
  // renames its key from B to D. No child carries key=B any longer, so the last sibling falls back
  // to the first add and turns its A into B.
  const std::vector<MergeCase> cases = {
      {"worked example",
       kConfig,
       R"(<configuration><appSettings><add key="Mode" value="Live"/></appSettings>)"
       R"(<system.web><compilation debug="TRUE"/><customErrors mode="On"/></system.web>)"
       R"(</configuration>)",
       {"Preserve attribute /configuration/appSettings/add/key value is Mode",
        "Change attribute /configuration/appSettings/add/value from Test to Live",
        "Preserve attribute /configuration/system.web/compilation/debug value is true",
        "Add node /configuration/system.web/customErrors"},
       "configuration(appSettings(add[key=Mode,value=Live]),"
       "system.web(compilation[debug=true],customErrors[mode=On]))"},
      {"a second add merges into the same element",
       kConfig,
       R"(<configuration><appSettings><add key="Mode" value="Live"/><add key="Log" value="on"/>)"
       R"(</appSettings><system.web><compilation debug="TRUE"/><customErrors mode="On"/>)"
       R"(</system.web></configuration>)",
       {"Preserve attribute /configuration/appSettings/add/key value is Mode",
        "Change attribute /configuration/appSettings/add/value from Test to Live",
        "Change attribute /configuration/appSettings/add/key from Mode to Log",
        "Change attribute /configuration/appSettings/add/value from Live to on",
        "Preserve attribute /configuration/system.web/compilation/debug value is true",
        "Add node /configuration/system.web/customErrors"},
       "configuration(appSettings(add[key=Log,value=on]),"
       "system.web(compilation[debug=true],customErrors[mode=On]))"},
      {"empty transform",
       kConfig,
       "<configuration/>",
       {},
       "configuration(appSettings(add[key=Mode,value=Test]),system.web(compilation[debug=true]))"},
      {"unmatched siblings of one name: the first is copied, the second merged into the copy",
       "<c/>",
       R"(<c><a x="1"><i/></a><b/><a x="2" y="3"/></c>)",
       {"Add node /c/a", "Add node /c/b", "Change attribute /c/a/x from 1 to 2",
        "Add attribute /c/a/y value 3"},
       "c(a[x=2,y=3](i),b)"},
      {"same name, every attribute different: merged, never copied",
       R"(<c><add key="A" value="1"/></c>)",
       R"(<c><add key="B" other="z"/></c>)",
       {"Change attribute /c/add/key from A to B", "Add attribute /c/add/other value z"},
       "c(add[key=B,value=1,other=z])"},
      {"values differing only in case are preserved in the configuration's case",
       R"(<c><s mode="RemoteOnly" on="True"/></c>)",
       R"(<c><s mode="remoteonly" on="true"/></c>)",
       {"Preserve attribute /c/s/mode value is RemoteOnly",
        "Preserve attribute /c/s/on value is True"},
       "c(s[mode=RemoteOnly,on=True])"},
      {"a matched element without attributes prints nothing and walks its children",
       R"(<c><s><k/></s></c>)",
       R"(<c><s><k v="1"/><n/></s></c>)",
       {"Add attribute /c/s/k/v value 1", "Add node /c/s/n"},
       "c(s(k[v=1],n))"},
      {"a copied element brings its descendants without messages of their own",
       "<c><a/></c>",
       R"(<c><new a="1"><x><y b="2"/></x><a/></new></c>)",
       {"Add node /c/new"},
       "c(a,new[a=1](x(y[b=2]),a))"},
      {"depth first: a whole subtree before the next sibling",
       R"(<c><p><q v="1"/></p><r v="1"/></c>)",
       R"(<c><p><q v="2"/></p><r v="2"/></c>)",
       {"Change attribute /c/p/q/v from 1 to 2", "Change attribute /c/r/v from 1 to 2"},
       "c(p(q[v=2]),r[v=2])"},
      {"the paths are those of the transform's nodes, prefixes ignored in matching",
       R"(<c><p:s xmlns:p="urn:p" a="1"/></c>)",
       R"(<c><s a="2"/></c>)",
       {"Change attribute /c/s/a from 1 to 2"},
       "c(p:s[xmlns:p=urn:p,a=2])"},
      {"the best candidate, not the first, takes the merge",
       R"(<c><add key="A" value="1"/><add key="B" value="1"/></c>)",
       R"(<c><add key="B" value="2"/><add key="C" value="3"/></c>)",
       {"Preserve attribute /c/add/key value is B", "Change attribute /c/add/value from 1 to 2",
        "Change attribute /c/add/key from A to C", "Change attribute /c/add/value from 1 to 3"},
       "c(add[key=C,value=3],add[key=B,value=2])"},
      {"a value merged by an earlier sibling is what a later one is matched by",
       R"(<c><add key="A"/><add key="B"/></c>)",
       R"(<c><add key="B" v="1"/><add v="1" key="D"/><add key="B" w="2"/></c>)",
       {"Preserve attribute /c/add/key value is B", "Add attribute /c/add/v value 1",
        "Preserve attribute /c/add/v value is 1", "Change attribute /c/add/key from B to D",
        "Change attribute /c/add/key from A to B", "Add attribute /c/add/w value 2"},
       "c(add[key=B,w=2],add[key=D,v=1])"},
      {"an element of a name the configuration lacks is copied under the matched parent",
       R"(<c><s/></c>)",
       R"(<c><s><t/></s><u/></c>)",
       {"Add node /c/s/t", "Add node /c/u"},
       "c(s(t),u)"},
  };
  for (const MergeCase& c : cases) {
    // Names the case in each failure below, since all cases share the same lines of code.
    SCOPED_TRACE(c.name);
    // One fixture serves the whole loop, so lines of the previous case would otherwise be counted
    // with this one's.
    printer.clear();
    ParsedDocument config = Parse(c.config);
    ParsedDocument transform = Parse(c.transform);
    ASSERT_TRUE(config.root && transform.root);

    // The merge itself runs inside this check: it works in place and returns the node it was
    // called on, so the checks below look at the same tree.
    EXPECT_EQ(&config.root->transform(*transform.root, printer.printer()), config.root);

    std::vector<std::string> expected;
    // The table leaves out the line ends; each printed message carries its own.
    for (const std::string& message : c.messages) expected.push_back(message + "\r\n");
    // Comparing the full lists catches a missing, an extra and a misplaced message alike.
    EXPECT_EQ(verboseLines(), expected);
    EXPECT_TRUE(otherLines().empty());
    // Position 0 under the document node is the document element, where the description in the
    // table starts.
    ASSERT_NE(ChildAt(config.root, {0}), nullptr);
    EXPECT_EQ(Describe(*ChildAt(config.root, {0})), c.merged);
  }
}

/// A merge prints to the printer it is given, and only there: two merges
/// with two printers, the second one's lines made while the first one's
/// printer lives on.
TEST_F(Transform, PrintsToThePrinterItIsGiven) {
  // A second recorder beside the fixture's own, so that a line sent to the wrong one shows up in
  // one list and is absent from the other.
  testing_support::RecordingPrinter other;
  ParsedDocument first = Parse(R"(<c><a x="1"/></c>)");
  ParsedDocument second = Parse(R"(<c><a x="1"/></c>)");
  ParsedDocument transform = Parse(R"(<c><a x="2"/><b/></c>)");
  first.root->transform(*transform.root, printer.printer());
  // Merges the attributes of one element only, so there is no message for b here. The path in the
  // message is that of the transform's node, /c/a, which this method works out by itself when the
  // printer takes verbose lines.
  ChildAt(second.root, {0, 0})->updateAttributes(*ChildAt(transform.root, {0, 0}), other.printer());
  const std::vector<std::string> firstLines = {"Change attribute /c/a/x from 1 to 2\r\n",
                                               "Add node /c/b\r\n"};
  // Checked after the second merge: the first printer must still hold just its own two lines.
  EXPECT_EQ(verboseLines(), firstLines);
  EXPECT_EQ(other.at("verbose"),
            std::vector<std::string>{"Change attribute /c/a/x from 1 to 2\r\n"});
  EXPECT_TRUE(otherLines().empty());
}

// The double space, the single quotes, the comment and the declaration are all details that
// writing the tree out afresh could lose.
TEST_F(Transform, EmptyTransformLeavesTheDocumentTextAsItWas) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<configuration>\n  <!-- keep -->\n  <a  x='1'/>\n"
      "</configuration>\n";
  // Neither transform has an element below its top element, one being empty and the other holding
  // just a comment and white space, so the top elements match and nothing follows.
  for (const char* transformText :
       {"<configuration/>", "<configuration>\n  <!-- x -->\n</configuration>"}) {
    ParsedDocument config = Parse(text);
    ParsedDocument transform = Parse(transformText);
    config.root->transform(*transform.root, printer.printer());
    EXPECT_EQ(config.root->toXml(), text);
  }
  // Covers both passes, as the recorder is not cleared between them.
  EXPECT_TRUE(verboseLines().empty());
}

// The top element named transform matches no child of the document node. Copying it in would give
// the document two top elements, so it is dropped together with everything below it, and the a
// with x=2 never reaches the a with x=1.
TEST_F(Transform, AMisnamedTransformRootIsNotAddedAsASecondDocumentElement) {
  const std::string text = "<configuration><a x=\"1\"/></configuration>";
  ParsedDocument config = Parse(text);
  ParsedDocument transform = Parse("<transform><a x=\"2\"/></transform>");
  config.root->transform(*transform.root, printer.printer());
  EXPECT_EQ(config.root->toXml(), text);
  EXPECT_EQ(config.root->getChilds().size(), 1u);
  // The element is turned away before its message would be printed, so the output does not claim
  // an addition that did not happen.
  EXPECT_TRUE(verboseLines().empty());
  // The merged text still parses.
  EXPECT_TRUE(platform::XmlSimpleParser(config.root->toXml()));
}

// Parses the merged text again instead of looking at the merged tree, which shows that the copied
// element and its child are in the written document and not just in memory.
TEST_F(Transform, CopiedElementIsWrittenIntoTheDocument) {
  ParsedDocument config = Parse("<configuration><system.web/></configuration>");
  ParsedDocument transform = Parse(
      R"(<configuration><system.web><customErrors mode="On"><error code="404" redirect="nf.htm"/>)"
      R"(</customErrors></system.web></configuration>)");
  config.root->transform(*transform.root, printer.printer());
  const std::string merged = config.root->toXml();
  ParsedDocument reread = Parse(merged);
  ASSERT_NE(ChildAt(reread.root, {0}), nullptr);
  EXPECT_EQ(Describe(*ChildAt(reread.root, {0})),
            "configuration(system.web(customErrors[mode=On](error[code=404,redirect=nf.htm])))");
}

TEST_F(Transform, ShortCommentsInBothDocumentsStayComments) {
  // "<!-->" and "<!--->" open comments; what follows them up to "-->" is text.
  const std::string config =
      "<configuration>\n  <appSettings>\n    <add key=\"Mode\" value=\"Test\"/>\n"
      "    <!--></appSettings><appSettings>-->\n  </appSettings>\n</configuration>\n";
  // Read as markup, the comment would close appSettings and open a second one; read as a comment,
  // it leaves a single appSettings with one add.
  ParsedDocument merged = Parse(config);
  // Here the comment sits inside an element that gets copied. Were its content taken for elements,
  // the add with key Hidden would be one more transform child of appSettings and be merged into
  // the existing add.
  ParsedDocument transform = Parse(
      "<configuration><appSettings><add key=\"Mode\" value=\"Live\"/>"
      "<new><!---></new><add key=\"Hidden\"/>--></new></appSettings></configuration>");
  merged.root->transform(*transform.root, printer.printer());
  // Both comments come through character for character. The new element follows the
  // configuration's comment on a line of its own, indented by four spaces like the add.
  EXPECT_EQ(merged.root->toXml(),
            "<configuration>\n  <appSettings>\n    <add key=\"Mode\" value=\"Live\"/>\n"
            "    <!--></appSettings><appSettings>-->\n"
            "    <new><!---></new><add key=\"Hidden\"/>--></new>\n"
            "  </appSettings>\n</configuration>\n");
}

/// `depth` nested elements named `name`; the innermost gets `innermost` as its
/// text between the tags.
std::string Nested(int depth, const std::string& open, const std::string& close,
                   const std::string& innermost) {
  std::string text;
  // Reserves the exact final length, so the many short appends below need no reallocation.
  text.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + innermost.size());
  // Opening tags, content, closing tags: depth 2 with a and the content x gives <a><a>x</a></a>.
  for (int i = 0; i < depth; ++i) text += open;
  text += innermost;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Guards the merge and the copying against recursion, one call per level, which could exhaust the
// call stack on such documents.
TEST_F(Transform, TenThousandLevelsOfNestingInBothDocuments) {
  constexpr int kDepth = 10000;
  ParsedDocument config = Parse(Nested(kDepth, "<a>", "</a>", "<leaf x=\"1\"/>"));
  // The transform follows the configuration down, changes the leaf and brings
  // in a new chain as deep again.
  const std::string newChain = Nested(kDepth, "<n>", "</n>", "<end/>");
  // Leaf and new chain are siblings inside the innermost a, so the merge descends all 10000 levels
  // before it finds anything to change or copy.
  ParsedDocument transform = Parse(Nested(kDepth, "<a>", "</a>", "<leaf x=\"2\"/>" + newChain));
  config.root->transform(*transform.root, printer.printer());

  // Every level adds its name, so the expected path is /a repeated 10000 times.
  std::string path;
  for (int i = 0; i < kDepth; ++i) path += "/a";
  // Just two lines: a matched a has no attributes and prints nothing, and a copied chain is
  // reported once, by its top element.
  const std::vector<std::string> expected = {
      "Change attribute " + path + "/leaf/x from 1 to 2\r\n",
      "Add node " + path + "/n\r\n",
  };
  EXPECT_EQ(verboseLines(), expected);

  // Walk down without recursion: the leaf changed and the copied chain is whole.
  platform::XmlNode* node = config.root;
  // The first step leads from the document node to the outermost a, so 10000 steps end at the
  // innermost one. A missing level gives nullptr, which stops the loop and fails the check after
  // it.
  for (int i = 0; i < kDepth && node != nullptr; ++i) node = ChildAt(node, {0});
  ASSERT_NE(node, nullptr);
  const std::vector<platform::XmlNode*> innermost = node->getChilds();
  // The leaf was there before and the copied chain is appended, so they stand at positions 0 and
  // 1.
  ASSERT_EQ(innermost.size(), 2u);
  EXPECT_EQ(innermost[0]->getAttribute("x"), "2");
  node = innermost[1];
  int chain = 0;
  // Counts the copied levels. A level with no child or with several sets the node to nullptr, so a
  // broken or branching chain ends early and fails the checks below.
  while (node != nullptr && node->getLocalName() == "n") {
    ++chain;
    const std::vector<platform::XmlNode*> children = node->getChilds();
    node = children.size() == 1 ? children[0] : nullptr;
  }
  EXPECT_EQ(chain, kDepth);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getLocalName(), "end");
  // The chain must appear as one unbroken piece of text, without line ends or indentation put
  // between its levels.
  EXPECT_NE(config.root->toXml().find(newChain), std::string::npos);
}

// The path starts at the source directory set by the build, so the working directory of the test
// run does not matter.
std::string ReadTestData(const std::string& name) {
  const std::string path =
      std::string(DEPLOYCORE_SOURCE_DIR) + "/src/configtransform/testdata/" + name;
  // Binary mode keeps line ends as they are in the file; the texts are compared character by
  // character.
  std::ifstream file(path, std::ios::binary);
  // A missing file fails the test but does not end it here: gtest's ASSERT macros need a function
  // returning void. The text returned is then empty.
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Runs the merge on whole files. Comparing the full text also covers the lines that the transform
// does not mention, which must come out unchanged.
TEST_F(Transform, RealisticWebConfigChangesOnlyTheMergedLines) {
  ParsedDocument config = Parse(ReadTestData("web.config"));
  ParsedDocument transform = Parse(ReadTestData("web.config.deploy"));
  ASSERT_TRUE(config.root && transform.root);
  config.root->transform(*transform.root, printer.printer());
  EXPECT_EQ(config.root->toXml(), ReadTestData("web.config.expected"));

  std::vector<std::string> messages;
  // Strips the line ends so that the expected list stays readable, after checking that each line
  // has one.
  for (std::string line : verboseLines()) {
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    messages.push_back(line.substr(0, line.size() - 2));
  }
  // The paths hold names only, so all add elements below one parent share theirs; the line about
  // name or key tells which of them the next line belongs to.
  const std::string kShopDb = "/configuration/connectionStrings/add/";
  const std::string kApp = "/configuration/appSettings/add/";
  const std::string kWeb = "/configuration/system.web/";
  // EnableTracing gets two Preserve lines, its value staying True as the configuration writes it,
  // while customErrors is new to system.web and is copied in with a single line.
  const std::vector<std::string> expected = {
      "Preserve attribute " + kShopDb + "name value is ShopDb",
      "Change attribute " + kShopDb +
          "connectionString from Data Source=(local);Initial Catalog=ShopTest;Integrated "
          "Security=True to Data Source=db01;Initial Catalog=Shop;Integrated Security=True",
      "Preserve attribute " + kApp + "key value is Mode",
      "Change attribute " + kApp + "value from Test to Live",
      "Preserve attribute " + kApp + "key value is ShopUrl",
      "Change attribute " + kApp +
          "value from http://test.example.org/shop to https://www.example.org/shop",
      "Preserve attribute " + kApp + "key value is CacheMinutes",
      "Change attribute " + kApp + "value from 1 to 30",
      "Preserve attribute " + kApp + "key value is EnableTracing",
      "Preserve attribute " + kApp + "value value is True",
      "Change attribute " + kWeb + "compilation/debug from true to false",
      "Add attribute " + kWeb + "httpRuntime/maxRequestLength value 8192",
      "Add node " + kWeb + "customErrors",
  };
  // The order is that of the transform document, walked depth first.
  EXPECT_EQ(messages, expected);
}

}  // namespace
}  // namespace deploycore
