/*
 * Loads the VodezaPower library at run time and holds the one main object made from it. Create
 * drops what was held, then goes through Load, which finds the library, fetches its functions and
 * checks its versions before the factory is called. A failure records a code and text through Fail
 * and unloads the library, so a set m_library means a fully checked one between calls. Release may
 * be called repeatedly.
 */
#include "engine/audio/synth/_wintel/vodezapower/zvodezapowerclient.h"

#include <dlfcn.h>

#include "platform/win/pwin.h"

namespace {

std::string ProgramFolder() {
  std::string path = PlatformExecutablePath();
  size_t slash = path.rfind('/');
  // Keeps the final slash so the library name can be appended: "/opt/game/run" gives "/opt/game/".
  // A path without a slash gives an empty string, which makes Load skip this folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ZVodezaPowerClient::~ZVodezaPowerClient() { Release(); }

void ZVodezaPowerClient::Fail(int code, const std::string& text) {
  m_errorCode = code;
  m_errorText = text;
}

bool ZVodezaPowerClient::Open(const std::string& path) {
  // RTLD_NOW makes unresolved symbols fail here and not in a later call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded afterwards.
  m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return m_library != nullptr;
}

bool ZVodezaPowerClient::Load() {
  if (m_library) return true;
  std::string folder = ProgramFolder();
  // The copy beside the program wins; only without one is the loader asked for the bare name.
  if ((folder.empty() || !Open(folder + LibraryName)) && !Open(LibraryName)) {
    Fail(ERROR_NOTFOUND, std::string("Error loading ") + LibraryName + " - file not found.");
    return false;
  }
  m_create = reinterpret_cast<VodezaPowerCreateFunction>(dlsym(m_library, "VodezaPowerCreate"));
  m_release = reinterpret_cast<VodezaPowerReleaseFunction>(dlsym(m_library, "VodezaPowerRelease"));
  m_errorCodeOf =
      reinterpret_cast<VodezaPowerErrorCodeFunction>(dlsym(m_library, "VodezaPowerLastErrorCode"));
  m_errorTextOf =
      reinterpret_cast<VodezaPowerErrorTextFunction>(dlsym(m_library, "VodezaPowerLastErrorText"));
  if (!m_create || !m_release || !m_errorCodeOf || !m_errorTextOf) {
    Fail(ERROR_NOFACTORY, std::string("Error getting the factory function from ") + LibraryName);
    Unload();
    return false;
  }
  if (CheckVersions()) return true;
  Unload();
  return false;
}

// Both versions must equal those of the header this was built with, as a newer interface is
// refused like an older one. Load unloads the library when this returns false.
bool ZVodezaPowerClient::CheckVersions() {
  auto interface =
      reinterpret_cast<VodezaPowerVersionFunction>(dlsym(m_library, "VodezaPowerInterfaceVersion"));
  auto level = reinterpret_cast<VodezaPowerVersionFunction>(dlsym(m_library, "VodezaPowerLevelVersion"));
  if (!interface || !level) {
    Fail(ERROR_NOFACTORY, std::string("Error getting the factory function from ") + LibraryName);
    return false;
  }
  if (interface() < VodezaPowerHeaderInterfaceVersion) {
    Fail(ERROR_LOWERINTERFACE, "The VodezaPower Level One library has a LOWER INTERFACE version!");
    return false;
  }
  if (interface() > VodezaPowerHeaderInterfaceVersion) {
    Fail(ERROR_HIGHERINTERFACE, "The VodezaPower Level One library has a HIGHER INTERFACE version!");
    return false;
  }
  if (level() != VodezaPowerHeaderLevelVersion) {
    Fail(ERROR_LEVEL, "The found VodezaPower library has a different LEVEL version!");
    return false;
  }
  return true;
}

VPMain* ZVodezaPowerClient::Create(int major, int minor, int build, float level, void* window, bool device) {
  Release();
  if (!Load()) return nullptr;
  m_main = m_create(major, minor, build, level, window, device, nullptr, nullptr);
  if (m_main) return m_main;
  const char* text = m_errorTextOf();
  // Fail takes the text as a std::string, so it is copied before Unload removes the library that
  // supplied the pointer.
  Fail(m_errorCodeOf(), text ? text : "");
  Unload();
  return nullptr;
}

void ZVodezaPowerClient::Release() {
  // m_release lies in the library itself, so the object must go before Unload.
  if (m_main) m_release(m_main);
  m_main = nullptr;
  Unload();
}

void ZVodezaPowerClient::Unload() {
  if (m_library) dlclose(m_library);
  m_library = nullptr;
  // The function pointers would lead into unmapped code after dlclose, so they are cleared with
  // the handle.
  m_create = nullptr;
  m_release = nullptr;
  m_errorCodeOf = nullptr;
  m_errorTextOf = nullptr;
}
