// The new-profile step's look at the profiles folder (the save device's check of a new profile: is
// its name taken, how many profiles are there) on folders of 2,000 and 20,000 files, against the
// least any such step does: reading the folder's names and asking each file's size. The ratio stays
// the same from the small folder to the large one when the step grows with the folder's size only.
#include <cstdio>
#include <string>
#include <vector>

#include "LWBackground/cplayerprofile.h"
#include "LWBackground/zlwsavedevicepc.h"
#include "bench/benchengine.h"
#include "bench/benchsystem.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "platform/win/pfile.h"

namespace {

class DocumentsSystem : public BenchSystem {
 public:
  zstring GetUserDocumentsFolder() override { return documents.c_str(); }
  std::string documents;
};

// A profiles folder of the given number of files, and a device with a profile over it.
class ProfileFolder {
 public:
  explicit ProfileFolder(int files) : m_project("profiles" + std::to_string(files)) {
    m_system.documents = m_project.Path() + "/";
    m_system.SetApplicationName("Warden");
    const std::string folder = m_project.Path() + "/Warden/Profiles/";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i) {
      if (FILE* file = fopen((folder + "player" + std::to_string(i) + ".dat").c_str(), "wb")) fclose(file);
    }
    m_profile.GetStats()->SetPlayerName("Newcomer");
    m_device.SetProfile(&m_profile);
    m_device.InitPaths();
  }

  bool CheckNewProfile() {
    s32 status = 0;
    return m_device.QueryCommand(ZLWSaveDevicePC::CommandSaveNewProfile, &status);
  }
  std::string Folder() const { return m_project.Path() + "/Warden/Profiles"; }

 private:
  BenchProject m_project;
  DocumentsSystem m_system;
  ZSysFileWintel m_files;
  CPlayerProfile m_profile;
  ZLWSaveDevicePC m_device;
};

// One folder of each size for the whole run: writing it takes longer than what is measured.
template <int Files>
ProfileFolder& FolderOf() {
  static ProfileFolder folder(Files);
  return folder;
}

template <int Files>
void NewProfileStep(benchmark::State& state) {
  ProfileFolder& folder = FolderOf<Files>();
  for (auto _ : state) benchmark::DoNotOptimize(folder.CheckNewProfile());
}

template <int Files>
void ListAndStat(benchmark::State& state) {
  const std::string path = FolderOf<Files>().Folder();
  for (auto _ : state) {
    std::vector<std::string> names;
    PlatformListDirectory(path.c_str(), &names);
    s64 total = 0;
    for (const std::string& name : names) total += PlatformFileSize((path + "/" + name).c_str());
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

BENCHMARK(NewProfileStep<2000>)->Name("NewProfileStep2000/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndStat<2000>)->Name("NewProfileStep2000/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(NewProfileStep<20000>)->Name("NewProfileStep20000/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(ListAndStat<20000>)->Name("NewProfileStep20000/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
