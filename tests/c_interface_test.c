/* Compiled as C: shows that include/deployer.h is valid C and that a C host
 * linked against the library reaches both entry points. */
#include <stdio.h>
#include <string.h>

#include "deployer.h"

/* check counts each outcome and goes on after a failure; main turns a nonzero failure count into
   exit status 1. */
static int g_passed = 0;
static int g_failed = 0;

static void check(int condition, const char* what) {
  if (condition) {
    ++g_passed;
  } else {
    ++g_failed;
    printf("FAILED: %s\n", what);
  }
}

/* Set back to zero just before the run that is expected to print nothing. */
static int g_lines = 0;

/* Serves all three callbacks of a printer, so a line of whichever kind adds to the same counter. */
static void DEPLOYER_CALL count_line(void* context, const char* text) {
  (void)context;
  (void)text;
  ++g_lines;
}

static int g_asked = 0;

/* Agrees to whatever target it is asked about and counts the calls, so a count of zero shows that
   the host was not asked. */
static int DEPLOYER_CALL answer_yes(void* context, const char* target) {
  (void)context;
  (void)target;
  ++g_asked;
  return 1;
}

/* Has to run before anything else registers a printer, as its first check expects an empty slot.
   It leaves the slot empty again. */
static void test_printer_slot(void) {
  DeployerHostPrinter printer;
  memset(&printer, 0, sizeof printer);
  printer.output = count_line;
  printer.verbose = count_line;
  printer.debug = count_line;

  /* DEPLOYER_PRINTER_UNCHANGED reads the slot without changing it; the other calls yield what the
     slot holds after them. */
  check(SETDEPLOYERPRINTER(DEPLOYER_PRINTER_UNCHANGED) == NULL,
        "no printer before one is registered");
  check(SETDEPLOYERPRINTER(&printer) == &printer, "registering yields the printer");
  check(SETDEPLOYERPRINTER(DEPLOYER_PRINTER_UNCHANGED) == &printer, "unchanged keeps the printer");
  check(SETDEPLOYERPRINTER(NULL) == NULL, "NULL clears the slot");
  check(SETDEPLOYERPRINTER(DEPLOYER_PRINTER_UNCHANGED) == NULL, "the slot stays clear");
}

static void test_deployer_class(void) {
  const DeployerClass* deployer = DEPLOYER();
  DeployerHost host;
  DeployerHostPrinter printer;

  check(deployer != NULL, "DEPLOYER yields the class");
  if (deployer == NULL) return;
  check(deployer == DEPLOYER(), "always the same class");
  check(deployer->run && deployer->prepare && deployer->finalize && deployer->setPrinter &&
            deployer->getPrinter,
        "every operation is there");
  /* Depends on the order: the setPrinter call below makes a printer even from NULL, and from then
     on getPrinter no longer yields NULL. */
  check(deployer->getPrinter() == NULL, "no printer before the first run or setPrinter");
  check(deployer->setPrinter(NULL) == deployer, "setPrinter yields the class");
  check(deployer->getPrinter() != NULL, "setPrinter makes a printer");

  memset(&printer, 0, sizeof printer);
  printer.output = count_line;
  printer.verbose = count_line;
  printer.debug = count_line;
  SETDEPLOYERPRINTER(&printer);
  g_lines = 0;
  check(deployer->run("no-such-folder-3f9a/", "Shop.proj", NULL, NULL, NULL) == 0,
        "run without a deploy file fails");
  check(g_lines == 0, "run without a deploy file prints nothing");
  check(deployer->run(NULL, "Shop.proj", NULL, "release", NULL) == 0, "run without a folder fails");
  /* The registered printer is a local variable, so the slot is cleared before this function
     returns and the pointer dangles. */
  SETDEPLOYERPRINTER(NULL);

  memset(&host, 0, sizeof host);
  host.prepareDeployment = answer_yes;
  host.finalizeDeployment = answer_yes;
  check(deployer->prepare("no-such-folder-3f9a/", "Shop.proj", NULL, NULL) == 0,
        "prepare without a host fails");
  /* With a host given, a folder without a deploy file counts as success, since there is no target
     the host could refuse. */
  check(deployer->prepare("no-such-folder-3f9a/", "Shop.proj", &host, NULL) == 1,
        "prepare without a deploy file has nothing to ask");
  check(deployer->finalize("no-such-folder-3f9a/", "Shop.proj", &host, "Release") == 1,
        "finalize without a deploy file has nothing to ask");
  check(g_asked == 0, "no target was handed to the host");
}

int main(void) {
  test_printer_slot();
  test_deployer_class();
  printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
