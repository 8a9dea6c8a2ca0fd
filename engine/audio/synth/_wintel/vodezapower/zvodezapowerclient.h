// The program's side of the VodezaPower kit: loads the kit library from the program's folder, else
// by name, checks that its interface and level versions are this header's, and creates and
// releases the kit's main object through the library's entry points. Every failure leaves a code
// and a text (LastErrorCode, LastErrorText): the client's own for loading, the kit's for creating.
// Used on the main thread.
#pragma once

#include <string>

#include "platform/vodeza/vodezapower.h"

class ZVodezaPowerClient {
 public:
  static constexpr const char* LibraryName = "libVodezaPowerImplementation.so";
  enum Error {
    ERROR_NOTFOUND = 1,
    ERROR_NOFACTORY,
    ERROR_LOWERINTERFACE,
    ERROR_HIGHERINTERFACE,
    ERROR_LEVEL
  };

  ZVodezaPowerClient() = default;
  ZVodezaPowerClient(const ZVodezaPowerClient&) = delete;
  ZVodezaPowerClient& operator=(const ZVodezaPowerClient&) = delete;
  // Releases a main object still held and unloads the library.
  ~ZVodezaPowerClient();

  // The kit's main object (arguments as the kit's create takes them); null when the library
  // cannot be loaded or the kit refuses.
  VPMain* Create(int major, int minor, int build, float level, void* window, bool device);
  // Releases the main object (at once) and unloads the library.
  void Release();
  int LastErrorCode() const { return m_errorCode; }
  const char* LastErrorText() const { return m_errorText.c_str(); }

 private:
  bool Load();
  bool Open(const std::string& path);
  bool CheckVersions();
  void Fail(int code, const std::string& text);
  void Unload();

  void* m_library = nullptr;
  VPMain* m_main = nullptr;
  VodezaPowerCreateFunction m_create = nullptr;
  VodezaPowerReleaseFunction m_release = nullptr;
  VodezaPowerErrorCodeFunction m_errorCodeOf = nullptr;
  VodezaPowerErrorTextFunction m_errorTextOf = nullptr;
  int m_errorCode = 0;
  std::string m_errorText;
};
