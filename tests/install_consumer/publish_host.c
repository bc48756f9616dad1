/* A host built against an installed deploycore: registers a printer and
 * publishes the project whose folder and file it is given, with a model that
 * puts each target's files into the folder of its name. Exit code 0 when the
 * library published and printed. */
#include <stdio.h>

#include <deployer.h>

static int g_lines = 0;

static void DEPLOYER_CALL print(void* context, const char* text) {
  (void)context;
  ++g_lines;
  fputs(text, stdout);
}

static char g_base[4096];

static const char* DEPLOYER_CALL base_folder(void* context, const char* target) {
  int length;
  if (target == NULL) return NULL;
  length = snprintf(g_base, sizeof g_base, "%s%s/", (const char*)context, target);
  return length > 0 && (size_t)length < sizeof g_base ? g_base : NULL;
}

int main(int argc, char** argv) {
  static const DeployerHostPrinter printer = {NULL, print, print, print};
  DeployerProjectModel model = {NULL, base_folder, NULL, NULL};
  const DeployerClass* deployer;
  int published;

  if (argc != 3) {
    fprintf(stderr, "usage: %s PROJECT_DIR/ PROJECT_FILE\n", argv[0]);
    return 2;
  }
  if (SETDEPLOYERPRINTER(&printer) != &printer) {
    fputs("publish_host: SETDEPLOYERPRINTER did not register the printer\n", stderr);
    return 1;
  }
  deployer = DEPLOYER();
  if (deployer == NULL || deployer->run == NULL) {
    fputs("publish_host: DEPLOYER yielded no class\n", stderr);
    return 1;
  }
  model.context = argv[1];
  published = deployer->run(argv[1], argv[2], &model, NULL, NULL);
  SETDEPLOYERPRINTER(NULL);
  if (!published || g_lines == 0) {
    fprintf(stderr, "publish_host: run answered %d after %d lines\n", published, g_lines);
    return 1;
  }
  return 0;
}
