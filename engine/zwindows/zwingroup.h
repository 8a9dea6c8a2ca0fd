// The group class of the window toolkit. Everything in a window system is a tree of these: a group
// finds its window system by walking up its parents, receives GUI events as message
// WinEventMessage (handing them to HandleEvent), and walks its children for pointer picks and 2D
// bounds.
//
// The window system a group found is cached as a GeomRef and resolved at each use, so a system
// deleted under it is never reached. A group that finds none caches nothing and asks again next time.
#pragma once

#include "engine/geomsbase/zgroup.h"
#include "engine/zwindows/zwinevent.h"

class ZWINDOWS;
struct ZWinPickQuery;

// Group flag of a group that its parent's walks leave out: a window system, or a group that has a
// camera of its own (the drawing core's group-tree walk skips it too).
constexpr u32 WINGROUPFLAG_OWNLAYER = 0x400;

class ZWINGROUP : public ZGROUP {
 public:
  ZWINGROUP(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGROUP(info, name, node) {}

  // Overrides -----------------------------------------------------------------------------------------
  // A real move marks every direct window object for placing its sprites anew.
  void SetPos(const ZVec3& pos) override;
  // The scene's set-up of the object: Reset.
  void PreInit() override;
  // A GUI event's handled byte becomes HandleEvent's answer, and the message counts as taken;
  // anything else goes to the geom's hook.
  void* OnMessage(u32 message, uword data) override;
  // Copies the group fields, keeping this group's own hidden bit.
  void CopyFrom(ZGEOM* other) override;

  // Toolkit operations --------------------------------------------------------------------------------
  // The group's reset, then its orientation becomes the identity.
  virtual void Reset();
  // Itself for a window system, else the parent's when the parent is a toolkit group; none otherwise.
  virtual ZWINDOWS* GetSystem();
  // The GUI event hook; nothing is handled here.
  virtual bool HandleEvent(ZWinEvent* event) {
    (void)event;
    return false;
  }
  // Hit test of the pointer over the visible children; offset and matrix place this group's parent.
  virtual void Pick(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix);
  // How far the group's contents are drawn moved from where they stand, in its pixels, by a camera
  // that draws the group alone (a scroll area's, which shows them moved up by the scroll).
  virtual ZVec3 GetContentsShift() { return {0.0f, 0.0f, 0.0f}; }
  // Has the node's bounds computed again, between the database's node-change brackets.
  virtual void Invalidate();
  // The 2D bounds of the active, visible children as centre and half extent.
  virtual void GetBounds2D(ZVec3* centre, ZVec3* halfExtent);

 protected:
  // The cached system's GeomRef; 0 while none was found.
  u32 m_systemRef = 0;
};

// The geom as a toolkit group; null for any other geom.
ZWINGROUP* AsWinGroup(ZGEOM* geom);
