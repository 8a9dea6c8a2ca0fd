// Profile files from outside: whatever a profile file in the profiles folder holds, loading every
// profile checks it whole and keeps nothing of a damaged file; half the inputs are made files of
// the right size with the right CRC, so the record reader behind the check is reached too.
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/zlwsavedevicepc.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/ccom.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void IgnoreFatal() {}

class DocumentsSystem : public FuzzSystemBase {
 public:
  zstring GetUserDocumentsFolder() override { return documents.c_str(); }
  std::string documents;
};

struct Environment {
  Environment() {
    char folder[] = "/tmp/lw_profile_fuzz_XXXXXX";
    system.documents = std::string(mkdtemp(folder)) + "/";
    system.SetApplicationName("Warden");
    device.SetProfile(&profile);
    device.InitPaths();
    path = system.documents + "Warden/Profiles/fuzz.dat";
  }
  // The run's folder goes with it.
  ~Environment() {
    unlink(path.c_str());
    for (const char* folder : {"Warden/Profiles", "Warden", ""}) rmdir((system.documents + folder).c_str());
  }
  DocumentsSystem system;
  ZSysFileWintel files;
  CPlayerProfile profile;
  ZLWSaveDevicePC device;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  FatalErrorHook = IgnoreFatal;
  static Environment* environment = [] {
    static Environment made;
    return &made;
  }();
  if (size < 1 || size > 4096) return 0;
  std::vector<u8> file(data + 1, data + size);
  if (data[0] & 1) {
    file.resize(ZLWSaveDevicePC::FileSize, 0);
    const u32 crc = u32(crc32(crc32(0, nullptr, 0), file.data(), CPlayerProfile::RecordSize));
    for (int i = 0; i < 4; ++i) file[size_t(CPlayerProfile::RecordSize + i)] = u8(crc >> (8 * i));
  }
  GlobalCom.Clear();
  environment->files.WriteFile(environment->path.c_str(), file.data(), u32(file.size()));
  s32 status = ZLWSaveDevice::StatusNoCheck;
  environment->device.ExecuteCommand(ZLWSaveDevicePC::CommandLoadAllProfiles, &status);
  if (environment->device.GetLoadedCount() > 1) abort();
  return 0;
}
