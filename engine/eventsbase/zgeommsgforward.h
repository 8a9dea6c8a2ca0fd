// Message forwarding: the messages that reach a geom are passed on. ZGEOM_MsgForward passes them to
// one target geom (a forwarder attached at run time: to its geom's parent); ZGEOM_MsgForwardToActors
// passes them to every character of the scene's character list "TrackLinkObjects", optionally only
// within a range and under another message. Either may filter for one message. Neither forwards to
// its own geom, and a forwarder that receives its message again while passing it on (a cycle of
// forwarders) logs a warning and stops there.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLIST;

class ZGEOM_MsgForward : public ZRoutineBase {
 public:
  // The target (a GeomRef) and the filter (a message; 0 passes every message).
  void ReadProperties(DBREAD* reader) override;
  // A forwarder attached at run time targets its geom's parent and passes every message.
  void OnInit() override;
  // The target and the filter.
  void CopyFrom(ZEventBase* other) override;
  // Passes the message with its data to the target; always 0.
  int OnMessage(u16 message, uword data) override;
  // The target (32 bits) and the filter (16 bits).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u32 GetTarget() const { return m_target; }
  u16 GetFilter() const { return m_filter; }
  // Points the forwarder elsewhere (a GeomRef): an owner that forwards past its parent.
  void SetTarget(u32 target) { m_target = target; }

 private:
  u32 m_target = 0;
  u16 m_filter = 0;
  bool m_sending = false;
};

class ZGEOM_MsgForwardToActors : public ZRoutineBase {
 public:
  static constexpr const char* ListName = "TrackLinkObjects";
  // Ranges count hundreds of world units.
  static constexpr float RangeUnit = 100.0f;

  // The filter, the forwarded message (0: the received one) and the range (0 or less: any
  // distance), then finds the character list; a forwarder attached at run time reads nothing and
  // forwards nothing.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The filter, the forwarded message, the range and the list.
  void CopyFrom(ZEventBase* other) override;
  // Passes the message to every listed character in range but the forwarder's own geom; always 0.
  int OnMessage(u16 message, uword data) override;
  // The filter and forwarded message (16 bits each), the range, and whether the list was found.
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u16 GetFilter() const { return m_filter; }
  u16 GetForwarded() const { return m_forwarded; }
  float GetRange() const { return m_range; }
  // The character list while it exists.
  ZLIST* GetList() const;

 private:
  // The list below the scene's root group; a warning when there is none.
  void FindList();
  bool InRange(ZGEOM* owner, ZGEOM* member) const;

  u16 m_filter = 0;
  u16 m_forwarded = 0;
  float m_range = 0.0f;
  u32 m_list = 0;  // GeomRef of the list
  bool m_sending = false;
};
