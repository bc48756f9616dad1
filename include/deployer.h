/* The C interface of the deployment core.
 *
 * A host loads the library, registers a printer with SETDEPLOYERPRINTER and
 * calls the operations of the class that DEPLOYER() yields. Every call runs on
 * the caller's thread, one call at a time. Results are 1 for true and 0 for
 * false; no C++ exception leaves the library.
 *
 * Texts are zero-terminated: on Windows in the ANSI code page, on POSIX the
 * bytes of the file system's names. On POSIX, paths handed in and out use '/'.
 * The library copies what it is handed before a callback returns; a text handed
 * to a printer lives only during that call.
 */
#ifndef DEPLOYER_H
#define DEPLOYER_H

#include <stdint.h>
#if defined(_WIN32)
#  define DEPLOYER_CALL __stdcall
#else
#  define DEPLOYER_CALL
#endif
#ifdef __cplusplus
extern "C" {
#endif

/* The host's printer. A NULL member drops that level. The library keeps the
 * pointer, not a copy: the host keeps the struct alive while it is registered. */
typedef struct DeployerHostPrinter {
  void *context;
  void (DEPLOYER_CALL *output) (void *context, const char *text);
  void (DEPLOYER_CALL *verbose) (void *context, const char *text);
  void (DEPLOYER_CALL *debug) (void *context, const char *text);
} DeployerHostPrinter;

/* A list that the host fills during one list call, with add, any number of times. */
typedef struct DeployerNameList DeployerNameList;
typedef void (DEPLOYER_CALL *DeployerAddName) (DeployerNameList *list, const char *name);

/* The host's project model. A NULL member answers absent (base folder) or nothing
 * (lists). The text of a base-folder answer needs to live only until the next
 * call on the model. A NULL target is the absent name. */
typedef struct DeployerProjectModel {
  void *context;
  const char *(DEPLOYER_CALL *getTargetBaseDirByTarget) (void *context, const char *target);
  void (DEPLOYER_CALL *getSourceFilesByTarget) (void *context, const char *target,
                                                DeployerNameList *list, DeployerAddName add);
  void (DEPLOYER_CALL *getBuildResultByTarget) (void *context, const char *target,
                                                DeployerNameList *list, DeployerAddName add);
} DeployerProjectModel;

/* The host's per-target preparation and finalization; nonzero means success. */
typedef struct DeployerHost {
  void *context;
  int (DEPLOYER_CALL *prepareDeployment) (void *context, const char *target);
  int (DEPLOYER_CALL *finalizeDeployment) (void *context, const char *target);
} DeployerHost;

/* The class-level operations of the deployer. A NULL configuration is the empty
 * name. getPrinter yields an opaque handle of the current printer, NULL while
 * there is none; setPrinter ignores its argument and yields the class. */
typedef struct DeployerClass {
  int (DEPLOYER_CALL *run) (const char *projectDir, const char *projectFile,
                            const DeployerProjectModel *model, const char *configuration,
                            const void *printer);
  int (DEPLOYER_CALL *prepare) (const char *projectDir, const char *projectFile,
                                const DeployerHost *host, const char *configuration);
  int (DEPLOYER_CALL *finalize) (const char *projectDir, const char *projectFile,
                                 const DeployerHost *host, const char *configuration);
  const struct DeployerClass *(DEPLOYER_CALL *setPrinter) (const void *ignored);
  const void *(DEPLOYER_CALL *getPrinter) (void);
} DeployerClass;

/* Passed to SETDEPLOYERPRINTER, changes nothing and yields the registered printer. */
#define DEPLOYER_PRINTER_UNCHANGED ((const DeployerHostPrinter *)(uintptr_t)-1)

/* The deployer class. */
const DeployerClass *DEPLOYER_CALL DEPLOYER (void);
/* Registers the host printer (NULL clears it) and yields the registered one. */
const DeployerHostPrinter *DEPLOYER_CALL SETDEPLOYERPRINTER (const DeployerHostPrinter *printer);

#ifdef __cplusplus
}
#endif

#endif /* DEPLOYER_H */
