// The names the check calls unknown are the names the targets' setup does not
// read, and the other way round: both go by one table.

#include <gtest/gtest.h>

#include <string>

#include "check/unknown_names.h"
#include "files/memory_file_system_test_support.h"
#include "messages/std_out_printer.h"
#include "platform/xml/xml_node.h"
#include "platform/xml/xml_source_map.h"
#include "target/deploy_target.h"
#include "target/publish_context.h"

namespace deploycore::check {
namespace {

/// Whether setup reads the attribute written first: each case gives it a
/// value that setup rejects when it reads it.
TEST(UnknownNamesSchemaTest, WhatSetupIgnoresIsWhatTheCheckCallsUnknown) {
  const struct {
    const char* target;
    bool read;
  } cases[] = {
      {R"(<Target NAME="" deploy="all"/>)", true},
      {R"(<Target Deploy="none" name="a"/>)", true},
      {R"(<Target DEPLOY="none" name="a"/>)", true},
      {R"(<Target ignore-assets="maybe" name="a" deploy="all"/>)", true},
      {R"(<Target Ignore-Assets="maybe" name="a" deploy="all"/>)", false},
      {R"(<Target IGNORE-ASSETS="maybe" name="a" deploy="all"/>)", false},
      {R"(<Target deplyo="none" name="a" deploy="all"/>)", false},
  };
  testing::MemoryFileSystem fileSystem;
  fileSystem.addFolder("C:\\shop");
  StdOutPrinter printer(nullptr);
  const PublishContext context{fileSystem, printer};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string text =
        std::string("<Deploy><Platform name=\"p\">") + c.target + "</Platform></Deploy>";
    const platform::XmlParseResult parsed = platform::XmlSimpleParser(text);
    ASSERT_TRUE(parsed) << parsed.error;
    platform::XmlNode* node =
        parsed.document->getChilds().front()->getChilds().front()->getChilds().front();
    DeployTarget target(context, "C:\\shop\\", node, nullptr, "C:\\shop\\.deploy\\default\\p", "");
    EXPECT_EQ(target.setup(), !c.read) << "setup rejects what it reads";
    const Findings unknown = UnknownNames(platform::ReadXmlSourceMap(text), "shop.deploy");
    EXPECT_EQ(unknown.empty(), c.read);
  }
}

}  // namespace
}  // namespace deploycore::check
