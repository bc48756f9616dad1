// Locating and reading the deploy file, and the target names it lists.
#include <cstdint>

#include "deployer/deployer_driver.h"
#include "platform/file_system.h"
#include "platform/host_text.h"
#include "platform/xml/xml_node.h"
#include "target/deploy_file_schema.h"
#include "util/file_helpers.h"
#include "util/text.h"

namespace deploycore {

// The folder is joined without adding a separator, so projectDir must end with one. Letter case is
// lowered for the project file's name alone; the configuration goes in as given, and run, prepare
// and finalize lower it before they get here. "My.Shop.proj" with "release" gives
// my.shop.release.deploy.
std::string Deployer::calcDeployFilePath(const std::string& projectDir,
                                         const std::string& projectFile,
                                         const std::string& configuration) {
  std::string name = ToLower(projectFile);
  const std::size_t dot = name.rfind('.');
  // Cuts from the last dot on, so inner dots stay; a name without a dot, such as Makefile, is kept
  // whole.
  if (dot != std::string::npos) name.erase(dot);
  if (!IsEmptyValue(std::string_view(configuration))) name += "." + configuration;
  name += ".deploy";
  return projectDir + name;
}

FileInAnyCase Deployer::findDeployFile(platform::FileSystem& fileSystem,
                                       const std::string& projectDir,
                                       const std::string& projectFile,
                                       const std::string& configuration) {
  return FindFileInAnyCase(fileSystem, calcDeployFilePath(projectDir, projectFile, configuration));
}

std::shared_ptr<platform::XmlNode> Deployer::readDeployFile(platform::FileSystem& fileSystem,
                                                            const std::string& path,
                                                            std::string* error) {
  std::uint32_t readError = 0;
  // Absent means the read failed. An empty file is a present, empty text and goes on to the
  // parser.
  const std::optional<std::string> text = ReadWholeFile(fileSystem, path, readError);
  if (!text) {
    // An unreadable file is reported with the system's reason, not with what
    // the reader would say about an empty text.
    if (error) *error = fileSystem.errorText(readError);
    return nullptr;
  }
  // Its patterns name files by the library's texts: decoded by its declaration.
  platform::XmlParseResult parsed = platform::XmlSimpleParser(platform::DecodedXmlText(*text));
  if (!parsed) {
    if (error) *error = parsed.error;
    return nullptr;
  }
  return parsed.document;
}

// No file, several candidates, an unreadable file and bad XML all come back as nullptr here, and
// no reason is kept. A caller that must tell them apart calls findDeployFile and readDeployFile
// itself, as run does.
std::shared_ptr<platform::XmlNode> Deployer::createDeployNode(platform::FileSystem& fileSystem,
                                                              const std::string& projectDir,
                                                              const std::string& projectFile,
                                                              const std::string& configuration) {
  const FileInAnyCase deployFile =
      findDeployFile(fileSystem, projectDir, projectFile, configuration);
  if (!deployFile.path) return nullptr;
  return readDeployFile(fileSystem, *deployFile.path);
}

std::vector<std::optional<std::string>> Deployer::getTargetNames(platform::FileSystem& fileSystem,
                                                                 const std::string& projectDir,
                                                                 const std::string& projectFile,
                                                                 const std::string& configuration) {
  std::vector<std::optional<std::string>> names;
  // Held to the end of the function, since the loops below walk raw node pointers reached through
  // it.
  const auto document = createDeployNode(fileSystem, projectDir, projectFile, configuration);
  if (!document) return names;
  const auto deploy = ChildElements(*document, DeployElement::Deploy);
  if (deploy.empty()) return names;
  // Further Deploy elements are ignored. A platform without targets adds nothing.
  for (const platform::XmlNode* platformNode :
       ChildElements(*deploy.front(), DeployElement::Platform)) {
    for (const platform::XmlNode* target : ChildElements(*platformNode, DeployElement::Target)) {
      // Neither absent nor repeated names are dropped: prepare and finalize ask the host once per
      // entry.
      names.push_back(ReadAttribute(target, kTargetName));
    }
  }
  return names;
}

}  // namespace deploycore
