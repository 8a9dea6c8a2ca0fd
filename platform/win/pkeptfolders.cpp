/*
 * One mutex-guarded list, filled by the first function and searched by the second, links the two;
 * names are compared byte for byte, so case counts.
 */
#include "platform/win/pkeptfolders.h"

#include <mutex>
#include <vector>

namespace {

struct KeptFolderNames {
  std::mutex lock;
  std::vector<std::string> names;  // without a closing '/'
};

KeptFolderNames& KeptFolders() {
  static KeptFolderNames kept;
  return kept;
}

}  // namespace

void PlatformKeepFolderName(const std::string& folder) {
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (name.find('\\') == std::string::npos) return;
  KeptFolderNames& kept = KeptFolders();
  std::lock_guard<std::mutex> guard(kept.lock);
  for (const std::string& known : kept.names) {
    if (known == name) return;
  }
  kept.names.push_back(name);
}

size_t PlatformKeptFolderLength(const std::string& path) {
  KeptFolderNames& kept = KeptFolders();
  std::lock_guard<std::mutex> guard(kept.lock);
  for (const std::string& name : kept.names) {
    const size_t n = name.size();
    // The match must end the path or stop at a separator: "/home/a\b" gives 9 for "/home/a\b/x"
    // but does not match "/home/a\bc".
    if (path.compare(0, n, name) == 0 && (path.size() == n || path[n] == '/' || path[n] == '\\')) return n;
  }
  return 0;
}
