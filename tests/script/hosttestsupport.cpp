/*
 * Builds compiled scripts for the tests, as files on disk or as images loaded straight from
 * memory. An image goes through the container reader first and the image loader second, and a
 * refusal by either gives null.
 */
#include "tests/script/hosttestsupport.h"

#include <sys/stat.h>

#include "engine/Skein_Shared/serialinfo.h"

void WriteScriptFile(const TempDir& dir, const std::string& name, const PpoAssembler& script) {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // mkdir makes one level at a time, so the prefixes are created from the outside in: a/b/c.ppo
  // needs a, then a/b. Its result is not looked at, so an existing folder is no obstacle.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(dir.File(path.substr(0, slash)).c_str(), 0755);
  dir.Write(path, script.File());
}

OpaqueType_t* RecordingMaker::Create(const char* typeName, uword value) {
  // A std::string must not be assigned a null pointer.
  type = typeName ? typeName : "";
  datum = value;
  ++calls;
  return new TestObject();
}

HostTest::HostTest() {
  RegisterBuiltinTypes(m_factories);
  m_system.SetEngine(m_database);
}

HostTest::~HostTest() = default;

std::unique_ptr<VMImageInfo_t> HostTest::Load(const PpoAssembler& assembler, VMImageInfo_t* parent,
                                              bool checkDigest, bool* mismatch) {
  return LoadFile(assembler.File(), parent, checkDigest, mismatch);
}

std::unique_ptr<VMImageInfo_t> HostTest::LoadFile(std::string file, VMImageInfo_t* parent, bool checkDigest,
                                                  bool* mismatch) {
  SerialInfo_t stream;
  stream.Attach(file.data(), s32(file.size()));
  PpoFile_t container;
  if (!container.Read(&stream, "test.ppo")) return nullptr;
  auto image = std::make_unique<VMImageInfo_t>();
  image->SetParent(parent);
  if (!image->Load(container.GetBody(), checkDigest, mismatch)) return nullptr;
  return image;
}
