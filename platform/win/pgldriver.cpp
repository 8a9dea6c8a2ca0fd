#include "platform/win/pgldriver.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/pleakcheck.h"

bool PlatformIsGlDriverFile(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const size_t length = strlen(name);
  const char dri[] = "_dri.so";
  const size_t driLength = sizeof dri - 1;
  return (length > driLength && strcmp(name + length - driLength, dri) == 0) ||
         strncmp(name, "libgallium", 10) == 0;
}

std::vector<std::string> PlatformLoadedGlDrivers() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name && *info->dlpi_name && PlatformIsGlDriverFile(info->dlpi_name))
          static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  return drivers;
}

void PlatformKeepGlDriverLoaded() {
  // Listed first, opened after: the loader's list is not to be changed while it is walked. Each
  // opening holds the library for good: its handle is never closed.
  for (const std::string& driver : PlatformLoadedGlDrivers())
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

#ifdef LW_LEAK_CHECKS
// The test build's leak check leaves the GL driver's blocks to the driver: it keeps some of them only
// through its threads' storage, which the check does not read (scripts/test.sh says why), and Mesa
// 22.3.6-1+deb12u2 keeps a 128-byte block each time it is loaded. A block counts as the driver's when
// a function of the driver made it; the driver stays loaded (above), so the check can name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dri.so\nleak:libgallium\n"; }
#endif
