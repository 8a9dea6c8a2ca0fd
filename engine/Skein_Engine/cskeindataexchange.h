// The engine's data exchange: entries of integers, floats, texts and typed references in insertion
// order, looked up by name without regard to case (the first entry of the right kind wins).
#pragma once

#include <string>
#include <vector>

#include "engine/Skein_Shared/skeinhostdataexchange.h"

class CSkeinDataExchange : public SkeinHostDataExchange_t {
 public:
  // The reference entry a geom adds for itself; reference lookups fall back to it.
  static constexpr const char* ThisGeomRefName = "<ThisGeomRef>";

  explicit CSkeinDataExchange(u32 initialRoom = 20);
  ~CSkeinDataExchange() override = default;

  s32 FindInt(const char* name) override;
  float FindFloat(const char* name) override;
  const char* FindString(const char* name) override;
  void UnsupportedLookup(uword first, uword second) override;
  // A reference entry of the name is made with its own type and value (an interface type bound to
  // the geom the value names). Otherwise, when the exchange holds "<ThisGeomRef>", an interface type
  // binds to that geom and any other type is made with the value 0. With neither the fatal-error
  // hook is called and null answered.
  OpaqueType_t* ResolveReference(const char* name, const char* requestedType,
                                 OpaqueFactory_t* maker) override;
  ZGEOM* FindGeom(const char* name) override;
  void AddReference(const char* name, u32 value, const char* typeName) override;
  void AddString(const char* name, const char* text) override;
  void AddFloat(const char* name, float value) override;
  void AddInt(const char* name, s32 value) override;

  u32 GetCount() const { return u32(m_entries.size()); }

 private:
  enum Kind : u32 { KindInt = 0, KindFloat = 1, KindText = 2, KindReference = 3 };
  struct Entry {
    Kind kind;
    u32 value;
    // The text of a text entry, the type name of a reference entry.
    std::string text;
    std::string name;
  };

  const Entry* Find(const char* name, Kind kind) const;
  void Append(Kind kind, const char* name, u32 value, const char* text);

  std::vector<Entry> m_entries;
};
