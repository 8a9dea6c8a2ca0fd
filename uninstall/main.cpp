// The uninstall_launcher program: the launcher's steps with the uninstaller linked into this program,
// the user's registry store and documents folder, and the terminal. It takes no options.
#include "platform/win/pregistry.h"
#include "uninstall/uninstalllauncher.h"

// Bounds of the uninstaller program linked in at build time (uninstall/payload.S.in).
extern "C" const unsigned char lw_uninstaller_payload[];
extern "C" const unsigned char lw_uninstaller_payload_end[];

int main() {
  UninstallEnvironment environment;
  environment.payload = {lw_uninstaller_payload, lw_uninstaller_payload_end};
  environment.registryStore = PlatformRegistryStorePath();
  environment.documentsFolder = PlatformGetUserDocumentsFolder();
  UninstallLauncher launcher(environment);
  return launcher.UninstallMain();
}
