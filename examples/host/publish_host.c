/* A complete host of the deployment core: loads the library, checks both
 * exports, registers a printer that writes every line to standard output and
 * publishes a project.
 *
 *   publish_host LIBRARY PROJECT_DIR PROJECT_FILE [CONFIGURATION [LISTED...]]
 *
 * PROJECT_DIR ends with a separator (`\` or `/`); CONFIGURATION may be "" for
 * none. The project model answers each target's base folder as the folder
 * named after the target in PROJECT_DIR, and its source files and build result
 * from the LISTED arguments, which a project model gives: "source:web:index.html"
 * is a source file of the target web (relative to its base folder),
 * "build:service:bin/service.dll" a build result of the target service
 * (relative to the project folder). Exit code 0 when the library published, 1
 * when it did not, 2 for a usage error or a library that cannot be loaded. */
#include <stdio.h>
#include <string.h>

#include "deployer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

typedef const DeployerClass*(DEPLOYER_CALL* DeployerEntry)(void);
typedef const DeployerHostPrinter*(DEPLOYER_CALL* SetPrinterEntry)(const DeployerHostPrinter*);

#if defined(_WIN32)
static void* open_library(const char* file) { return (void*)LoadLibraryA(file); }
static void* find_export(void* library, const char* name) {
  return (void*)GetProcAddress((HMODULE)library, name);
}
#else
static void* open_library(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }
static void* find_export(void* library, const char* name) { return dlsym(library, name); }
#endif

/* Each line arrives complete, ending with CR LF; it lives only during the call. */
static void DEPLOYER_CALL print_line(void* context, const char* text) {
  (void)context;
  fputs(text, stdout);
}

/* What the model answers from: the project folder and the LISTED arguments. */
typedef struct HostModel {
  const char* project_dir;
  char** listed;
  int listed_count;
} HostModel;

/* The answer must live until the next call on the model: one buffer will do. */
static char g_base_folder[4096];

/* The folder named after the target in the project folder, ending with the
 * separator that the project folder ends with. */
static const char* DEPLOYER_CALL base_folder(void* context, const char* target) {
  const char* project_dir = ((const HostModel*)context)->project_dir;
  const size_t dir_length = strlen(project_dir);
  int length;
  if (target == NULL || dir_length == 0) return NULL;
  length = snprintf(g_base_folder, sizeof g_base_folder, "%s%s%c", project_dir, target,
                    project_dir[dir_length - 1]);
  return length > 0 && (size_t)length < sizeof g_base_folder ? g_base_folder : NULL;
}

/* Adds the FILE of every argument "KIND:TARGET:FILE" of this kind and target. */
static void add_listed(const HostModel* model, const char* kind, const char* target,
                       DeployerNameList* list, DeployerAddName add) {
  const size_t kind_length = strlen(kind);
  const size_t target_length = target != NULL ? strlen(target) : 0;
  int i;
  if (target == NULL) return;
  for (i = 0; i < model->listed_count; ++i) {
    const char* entry = model->listed[i];
    if (strncmp(entry, kind, kind_length) == 0 && entry[kind_length] == ':' &&
        strncmp(entry + kind_length + 1, target, target_length) == 0 &&
        entry[kind_length + 1 + target_length] == ':') {
      add(list, entry + kind_length + 1 + target_length + 1);
    }
  }
}

static void DEPLOYER_CALL source_files(void* context, const char* target, DeployerNameList* list,
                                       DeployerAddName add) {
  add_listed((const HostModel*)context, "source", target, list, add);
}

static void DEPLOYER_CALL build_result(void* context, const char* target, DeployerNameList* list,
                                       DeployerAddName add) {
  add_listed((const HostModel*)context, "build", target, list, add);
}

int main(int argc, char** argv) {
  /* Registered by pointer: it must outlive its registration. */
  static const DeployerHostPrinter printer = {NULL, print_line, print_line, print_line};
  HostModel host_model = {NULL, NULL, 0};
  DeployerProjectModel model = {NULL, base_folder, source_files, build_result};
  void* library;
  DeployerEntry deployer_entry;
  SetPrinterEntry set_printer;
  const DeployerClass* deployer;
  int published;

  if (argc < 4) {
    fprintf(stderr, "usage: %s LIBRARY PROJECT_DIR PROJECT_FILE [CONFIGURATION [LISTED...]]\n",
            argv[0]);
    return 2;
  }
  library = open_library(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "publish_host: cannot load %s\n", argv[1]);
    return 2;
  }
  /* Both are exported by these bare names (__stdcall on Windows). */
  deployer_entry = (DeployerEntry)find_export(library, "DEPLOYER");
  set_printer = (SetPrinterEntry)find_export(library, "SETDEPLOYERPRINTER");
  if (deployer_entry == NULL || set_printer == NULL) {
    fprintf(stderr, "publish_host: %s lacks DEPLOYER or SETDEPLOYERPRINTER\n", argv[1]);
    return 2;
  }
  if (set_printer(&printer) != &printer) {
    fputs("publish_host: the printer was not registered\n", stderr);
    return 2;
  }
  deployer = deployer_entry();
  if (deployer == NULL || deployer->run == NULL) {
    fputs("publish_host: DEPLOYER yielded no class\n", stderr);
    return 2;
  }
  host_model.project_dir = argv[2];
  host_model.listed = argc > 5 ? argv + 5 : NULL;
  host_model.listed_count = argc > 5 ? argc - 5 : 0;
  model.context = &host_model;
  published = deployer->run(argv[2], argv[3], &model, argc >= 5 ? argv[4] : NULL, NULL);
  set_printer(NULL);
  return published ? 0 : 1;
}
