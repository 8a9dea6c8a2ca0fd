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
    // The flags, then each text the flags name with its terminator.
    const size_t firstSize = flags & 1 ? first.size() + 1 : 0;
    const size_t secondSize = flags & 2 ? second.size() + 1 : 0;
    std::vector<u8> content(1 + firstSize + secondSize);
    content[0] = flags;
    std::copy_n(first.c_str(), firstSize, content.begin() + 1);
    std::copy_n(second.c_str(), secondSize, content.begin() + 1 + long(firstSize));
    m_entries.push_back({name, nullptr, std::move(content)});
    return *this;
  }
  // The child node of the name, made when there is none yet, filled by the caller through the
  // reference answered: writers that each add texts to one section share it.
  LocaleNode& Node(const std::string& name) {
    for (Entry& entry : m_entries)
      if (entry.child && entry.name == name) return *entry.child;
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
    std::vector<u8> bytes(1 + offsets.size() + names.size());
    bytes[0] = u8(sorted.size());
    std::copy(names.begin(), names.end(), std::copy(offsets.begin(), offsets.end(), bytes.begin() + 1));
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
