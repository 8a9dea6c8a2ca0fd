// A demolition charge (C4) the hero has laid. It counts ten seconds down: a red light blinks above
// it, it ticks once a second, the first player's HUD shows the time left, and the level object named
// by the scene value "ObjectItemNotify" hears "MSG_EVENT_STARTED" on its first frame. Then its geom
// receives "EXPLODE_explode" with {0, the damage list} so that the geom's Explode routine blows up,
// hurting characters only inside the list's boxes; the blast effect is copied in, the light goes, the
// notify object (when there is one) hears "MSG_ITEMNOTIFY", and the charge's geom goes.
//
// The damage list is the ZBombDamageList routine of the geom whose GeomRef the scene value
// "rLW_C4_BombDmgList" holds (the hero publishes it when laying the charge); a saved game keeps that
// GeomRef and puts it back. Every geom the charge names is a GeomRef, resolved at each use: any
// message it sends may delete what it refers to, the charge's own geom included.
//
// Saved state (32-bit words unless said): the light, the notify object, start-not-yet-announced
// (one byte), the elapsed seconds (float), the blast template, the light template, the published
// damage list's GeomRef.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZBombDamageList;
class ZGameOSD;

// The data of "MSG_EVENT_STARTED" and "MSG_ITEMNOTIFY", sent by address inside a
// ZMsgRecord<ItemNotifyRecord> scope.
struct ItemNotifyRecord {
  const char* name = nullptr;  // the charge geom's name, or "<NONAME>"
  u32 ref = 0;                 // the charge geom's GeomRef
};

class ZLWItemBomb : public ZRoutineBase {
 public:
  static constexpr float CountdownSeconds = 10.0f;
  static constexpr float LightHeight = 100.0f;
  static constexpr u32 LightColour = 0xFF0000;
  static constexpr float LightNearRange = 100.0f;
  static constexpr float LightFarRange = 500.0f;
  // The scene values the charge reads.
  static constexpr const char* NotifyValue = "ObjectItemNotify";
  static constexpr const char* DamageListValue = "rLW_C4_BombDmgList";

  // The light template, the blast template and the tick sound; the countdown starts from 0.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Makes the blinking light from its template.
  void OnInit() override;
  // Takes the notify object from the scene value; the first player's HUD shows the time left.
  void OnStart() override;
  void OnFrameUpdate() override;
  // The notify object, the announcement flag, the elapsed time, the tick sound and both templates.
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  float GetElapsed() const { return m_elapsed; }
  u32 GetLightRef() const { return m_light; }
  u32 GetNotifyRef() const { return m_notify; }
  bool IsStartPending() const { return m_startPending; }

  // The damage list the scene value names; null when none is published or it is gone.
  static ZBombDamageList* PublishedDamageList();

 protected:
  // One tick of the countdown (the tick sound once).
  virtual void PlayTick();

 private:
  void RegisterMessages();
  void MakeLight();
  void UpdateLight();
  // The explosion and the end of the charge; the routine is gone afterwards.
  void Blow();
  // Copies the blast effect in at the charge; false once the charge's geom is gone.
  bool StartBlast(ZBombDamageList* list);
  // Sends the record naming the charge to the notify object.
  void Notify(u16 message);

  u32 m_lightTemplate = 0;
  u32 m_blastTemplate = 0;
  u32 m_tickSound = 0;
  u32 m_light = 0;
  u32 m_notify = 0;
  bool m_startPending = true;
  float m_elapsed = 0.0f;
  u16 m_msgExplode = 0;
  u16 m_msgItemNotify = 0;
  u16 m_msgActivate = 0;
  u16 m_msgEventStarted = 0;
};
