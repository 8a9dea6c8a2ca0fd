#include "tests/script/hosttestsupport.h"

#include "engine/Skein_Shared/serialinfo.h"

OpaqueType_t* RecordingMaker::Create(const char* typeName, uword value) {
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
