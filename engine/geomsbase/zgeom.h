// The base class of every scene object. Only what the script host reads of a geom exists yet: its
// name and its parent.
#pragma once

#include <optional>
#include <string>

class ZGEOM {
 public:
  explicit ZGEOM(const char* name = nullptr, ZGEOM* parent = nullptr) : m_parent(parent) {
    if (name) m_name = name;
  }
  virtual ~ZGEOM() = default;

  // The geom's own name; null when it has none.
  const char* Name() const { return m_name ? m_name->c_str() : nullptr; }
  // The geom above this one; null at the root.
  ZGEOM* GetParent() const { return m_parent; }

 private:
  std::optional<std::string> m_name;
  ZGEOM* m_parent;
};
