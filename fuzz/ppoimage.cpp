// Loads a compiled script image from arbitrary bytes: the container, the body and its tables, then
// the same bytes again as a child of the first image, and a few lookups on what loaded.
#include <cstdint>
#include <memory>

#include "engine/Skein_Engine/chostinterface.h"
#include "engine/Skein_Engine/ppofile.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zsyscom.h"

namespace {

// Returns to its caller, so the code behind a failed check also runs on damaged input.
void IgnoreFatal() {}

// The type library is one instance shared by every input, so the flag keeps these types from being
// added again on each run.
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  FatalErrorHook = IgnoreFatal;
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetInstance();
  library->addNewType("Int", "LONG", "", "float,bool", KindValue, 4, 1, nullptr);
  library->addNewType("Float", "FLOAT", "", "int", KindValue, 4, 1, nullptr);
  library->addHandleType("SceneRef", "", "ZGEOMREF", "Int", "");
}

// Gives null when either the container or the body is refused. The parent is a raw pointer, so the
// caller keeps it alive.
std::unique_ptr<VMImageInfo_t> LoadImage(const uint8_t* data, size_t size, VMImageInfo_t* parent) {
  SerialInfo_t file;
  file.Attach(const_cast<uint8_t*>(data), s32(size));
  PpoFile_t container;
  if (!container.Read(&file, "fuzz.ppo")) return nullptr;
  auto image = std::make_unique<VMImageInfo_t>();
  // Set before Load, so the body is already read as a child's.
  image->SetParent(parent);
  bool mismatch = false;
  if (!image->Load(container.GetBody(), true, &mismatch)) return nullptr;
  return image;
}

// Results are dropped: the calls themselves are the test, with indices and names the image need
// not hold.
void Probe(VMImageInfo_t* image) {
  for (u32 i = 0; i < 8; ++i) {
    image->GetCommonString(i);
    image->GetStateName(image->GetCodeBase() + i);
    // Steps by four, so the addresses asked run from 0 to 28.
    image->IsDataAddress(i * 4);
    image->FindSignature(i);
    image->FindEventSignature(u16(i));
  }
  image->GetStateAddrFromName("Idle");
  image->FindEventSignatureByName("Hit");
  image->FindUserTypeSignature("Pair");
  image->GetDataSize();
  image->DumpSymbols();
  image->DumpCommonStrings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limit of 1048576 bytes also keeps the size within s32 for LoadImage.
  if (size > 1 << 20) return 0;
  SetUpOnce();
  // Declared before the image, so both outlive it.
  CHostInterface host;
  SKEINEventIds ids;
  std::unique_ptr<VMImageInfo_t> image = LoadImage(data, size, nullptr);
  if (!image) return 0;
  Probe(image.get());
  // The child is destroyed at the end of this statement, before its parent.
  if (std::unique_ptr<VMImageInfo_t> child = LoadImage(data, size, image.get())) Probe(child.get());
  return 0;
}
