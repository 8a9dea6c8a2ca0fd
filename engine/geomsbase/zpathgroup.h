// The path group: a hidden group whose children describe a path; it also owns a table of further
// geoms that are deleted with it.
#pragma once

#include "engine/geomsbase/zgroup.h"

class ZPATHGROUP : public ZGROUP {
 public:
  static constexpr int OwnedRecords = 8;
  static constexpr u32 MarkerColour = 0xC08080;

  ZPATHGROUP(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZPATHGROUP() override;

  // The group hides itself.
  void PreInit() override { SetHidden(true); }

  // With exactly one child: the child's world transform, a size, a colour and the group's name go
  // to the group's debug query.
  virtual void DrawPathMarker();
  // Deletes every owned geom that still exists and empties the table.
  virtual void DeleteOwnedGeoms();

  REFTAB* GetOwnedGeoms() const { return m_owned; }

 private:
  REFTAB* m_owned;
};
