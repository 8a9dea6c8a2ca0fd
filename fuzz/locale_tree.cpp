// Locale files from outside: whatever the bytes hold, looking paths up in them, reading the texts of
// what is found and checking the whole tree must stay inside the block. The paths come from the
// input's first bytes (up to the first zero), the file from the rest.
#include <cstring>
#include <string>

#include "engine/enginedata/localeresource.h"
#include "engine/enginedata/localetree.h"
#include "fuzz/fuzzenvironment.h"

namespace {

void Sink(const char* text) {
  volatile size_t length = text ? strlen(text) : 0;
  (void)length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzCoreOnce();
  const u8* zero = static_cast<const u8*>(memchr(data, 0, size));
  if (!zero) return 0;
  std::string paths(reinterpret_cast<const char*>(data), size_t(zero - data));
  const u8* file = zero + 1;
  size_t fileSize = size - size_t(file - data);
  if (fileSize == 0) return 0;
  LocaleTree tree;
  tree.SetBlock(file, u32(fileSize));
  std::string failure;
  tree.IsWhole(&failure);
  // Each line is one path; the whole text is one more.
  size_t start = 0;
  for (;;) {
    size_t end = paths.find('\n', start);
    std::string path = paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
    LocaleResource resource;
    if (tree.GetResource(path.c_str(), &resource)) {
      Sink(resource.GetText());
      Sink(resource.GetSecondText());
    }
    Sink(tree.GetTextInFolder(path.c_str(), "key"));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
