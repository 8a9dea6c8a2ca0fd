// The script interface "Link_If": the geom interface of an animated character, adding animation
// lookup and playing, room tests for animations, tracking other objects, the footwear of footsteps
// and the removal of the objects a character keeps attached. Its own methods (indices 0 to 11) are
// followed by the geom interface's (12 to 63). The methods are virtual operations as well, so the
// actor interfaces built on it reuse them unchanged.
//
// The interface keeps two references: the geom the geom methods address (which SetContext moves)
// and the character the link methods address, fixed at creation. Both are resolved on every call;
// a character that no longer resolves, or a geom that is not a linked object, leaves the link
// methods with their default results. Tracking and room tests need an inverse-kinematics
// character; on another one they do nothing and answer 0.
//
// Animation ids are offsets of animation headers in the scene's animation data (only headers of open
// animation sets count): 0 is an id never set, -1 an animation that was not found. A started
// animation is answered with its job's play number.
#pragma once

#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/geomsextend/zlnkobj.h"

class ZIKLNKOBJ;

class ZLinkIf : public ZGeomIf {
 public:
  static constexpr u32 MethodCapacity = 50;
  static constexpr float DefaultRoomLimit1 = 50.0f;
  static constexpr float DefaultRoomLimit2 = -130.0f;

  // Bound to the geom, which is also the character (null: nothing).
  explicit ZLinkIf(ZGEOM* geom);
  // Load constructor: the geom part, then the character's saved GeomRef.
  ZLinkIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer);

  void CallMethod(MethodCall_t* call) override;
  void RegisterMethods(OpaqueMethodList_t* list) override;
  const char* GetTypeName() override { return "Link_If"; }
  // The geom part, then the character's GeomRef as a 32-bit integer.
  void Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;

  // The operations derived interfaces reuse. Script calls read their arguments from the call.
  virtual void SetFootWear(ScriptCall& c);
  virtual void TrackObject(ScriptCall& c);
  // The modes StartAnim plays with: once, or looping (both start at once).
  static constexpr u32 PlayOnce = LNKANIM_STARTNOW;
  static constexpr u32 PlayLoop = LNKANIM_STARTNOW | LNKANIM_LOOP;

  // Plays the animation (flag bit 0 loops, bit 1 adds mode 0x800; c is not passed on) and answers
  // the job's play number; on failure the character hears "LNKANIMEND" with "lAnimID" 0 and 0 is
  // answered.
  virtual s32 StartAnim(const ZAnimRecord* record, u32 flags, float a, float b, float c, float d);
  virtual void PlayAnimEx(ScriptCall& c);
  virtual void CanPlayANim(ScriptCall& c);
  // The room test with the limits 50 and -130.
  virtual bool CanPlayAnimAt(const ZAnimRecord* record, float firstTime, float lastTime);
  // False for a null record or a character that is not an inverse-kinematics one.
  virtual bool CanPlayAnimAtExt(const ZAnimRecord* record, float firstTime, float lastTime, float limit1,
                                float limit2);
  virtual void CanPlayAnimWith(ScriptCall& c);
  virtual void PlayAnim(ScriptCall& c);
  virtual void PlayAnimLoop(ScriptCall& c);
  virtual void StopAllAnims(ScriptCall& c);
  virtual void TestLine(ScriptCall& c);

  // The character the link methods address; null when it no longer resolves or is none.
  ZLNKOBJ* GetLinkObject() const;
  static ScriptInterfaceMethods& Methods();
  // Whether "PrintMissingAnims" was set when the first link interface was made.
  static bool PrintsMissingAnims() { return s_printMissingAnims; }

 private:
  static const ScriptMethodDef s_methodDefs[];

  void DeleteAttachments(ScriptCall& c);
  void GetAnimId(ScriptCall& c);
  void CanPlayAnimExt(ScriptCall& c);
  void CanPlayAnimWithExt(ScriptCall& c);
  void PlayAnimInterpolated(ScriptCall& c);

  // The entries bound to the virtual operations.
  void CallSetFootWear(ScriptCall& c) { SetFootWear(c); }
  void CallTrackObject(ScriptCall& c) { TrackObject(c); }
  void CallPlayAnim(ScriptCall& c) { PlayAnim(c); }
  void CallPlayAnimEx(ScriptCall& c) { PlayAnimEx(c); }
  void CallCanPlayANim(ScriptCall& c) { CanPlayANim(c); }
  void CallPlayAnimLoop(ScriptCall& c) { PlayAnimLoop(c); }

  // The character when it is an inverse-kinematics one.
  ZIKLNKOBJ* GetIkObject() const;
  // The record of an id above 0; otherwise the id report naming the method, and null. A failed
  // start is sent for ids the report covers when announceEnd is set, so waiting scripts go on.
  const ZAnimRecord* RecordOfId(s32 id, const char* method, bool announceEnd);
  // Plays argument 0's animation with the flags; the method name is the report's.
  void PlayById(ScriptCall& c, u32 flags, const char* method);
  // "LNKANIMEND" with "lAnimID" 0 to the character.
  void SendAnimEnd(ZLNKOBJ* link);

  u32 m_linkRef = 0;
  static inline bool s_printMissingAnims = false;
  static inline bool s_optionRead = false;
};
