// Locale files built in code: a node of entries sorted by name (case folded), each entry a child
// node or a leaf of flags and texts, written in the tree's packed layout.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class LocaleNode {
 public:
  // A leaf of flags 1 with the text, or of the flags and texts given.
  LocaleNode& Leaf(const std::string& name, const std::string& text) { return Leaf(name, 1, text, ""); }
  LocaleNode& Leaf(const std::string& name, u8 flags, const std::string& first, const std::string& second) {
    Entry entry{name, nullptr, {flags}};
    if (flags & 1) entry.content.insert(entry.content.end(), first.c_str(), first.c_str() + first.size() + 1);
    if (flags & 2)
      entry.content.insert(entry.content.end(), second.c_str(), second.c_str() + second.size() + 1);
    m_entries.push_back(std::move(entry));
    return *this;
  }
  // A child node, filled by the caller through the reference answered.
  LocaleNode& Node(const std::string& name) {
    m_entries.push_back({name, std::make_unique<LocaleNode>(), {}});
    return *m_entries.back().child;
  }
  std::vector<u8> Bytes() const {
    std::vector<const Entry*> sorted;
    for (const Entry& entry : m_entries) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
      return StrCmpNoCase(a->name.c_str(), b->name.c_str()) < 0;
    });
    std::vector<u8> names, offsets;
    for (size_t i = 0; i < sorted.size(); ++i) {
      if (i > 0) {
        u32 offset = u32(names.size());
        for (int b = 0; b < 4; ++b) offsets.push_back(u8(offset >> (8 * b)));
      }
      names.insert(names.end(), sorted[i]->name.c_str(),
                   sorted[i]->name.c_str() + sorted[i]->name.size() + 1);
      std::vector<u8> content = sorted[i]->child ? sorted[i]->child->Bytes() : sorted[i]->content;
      names.insert(names.end(), content.begin(), content.end());
    }
    std::vector<u8> bytes = {u8(sorted.size())};
    bytes.insert(bytes.end(), offsets.begin(), offsets.end());
    bytes.insert(bytes.end(), names.begin(), names.end());
    return bytes;
  }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<LocaleNode> child;
    std::vector<u8> content;
  };
  std::vector<Entry> m_entries;
};
