/*
 * Serves script calls on an animated character: finding and playing animations, testing whether
 * there is room for them, tracking, footwear and a line test. CallMethod tries this class's own
 * table first and hands other indices to the geom interface. Operations resolve m_linkRef anew
 * through GetLinkObject or GetIkObject, so a character that has gone shows up as null. Plays by id
 * go through RecordOfId, which reports bad ids, and then StartAnim, which answers a job id or
 * sends the character "LNKANIMEND" so that waiting scripts continue. The room tests all end in
 * CanPlayAnimAtExt.
 */
#include "engine/ScriptInterfaces/zlinkif.h"

#include <cstring>
#include <memory>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZLinkIf::s_methodDefs[] = {
    {"TrackObject", ScriptMethod<&ZLinkIf::CallTrackObject>},                // 0
    {"DeleteAttachments", ScriptMethod<&ZLinkIf::DeleteAttachments>},        // 1
    {"SetFootWear", ScriptMethod<&ZLinkIf::CallSetFootWear>},                // 2
    {"DeleteAttachments", ScriptMethod<&ZLinkIf::DeleteAttachments>},        // 3
    {"GetAnimId", ScriptMethod<&ZLinkIf::GetAnimId>},                        // 4
    {"PlayAnim", ScriptMethod<&ZLinkIf::CallPlayAnim>},                      // 5
    {"PlayAnimEx", ScriptMethod<&ZLinkIf::CallPlayAnimEx>},                  // 6
    {"CanPlayANim", ScriptMethod<&ZLinkIf::CallCanPlayANim>},                // 7
    {"PlayAnimLoop", ScriptMethod<&ZLinkIf::CallPlayAnimLoop>},              // 8
    {"CanPlayAnimExt", ScriptMethod<&ZLinkIf::CanPlayAnimExt>},              // 9
    {"CanPlayAnimWithExt", ScriptMethod<&ZLinkIf::CanPlayAnimWithExt>},      // 10
    {"PlayAnimInterpolated", ScriptMethod<&ZLinkIf::PlayAnimInterpolated>},  // 11
};

// Built on the first call and shared by every instance; being a function-local static, it exists
// before a constructor uses it, whatever the order of static initialisation.
ScriptInterfaceMethods& ZLinkIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZLinkIf");
  return methods;
}

namespace {

// A debug switch: animations a character lacks are said.
const ZOptionNumber PrintMissingAnimsOption("PrintMissingAnims", AnyNumberRange);

// Asked once per run, by the first link interface made.
void ReadPrintMissingAnims(bool* read, bool* print) {
  // The flag is set on the first pass, so a later change of the option has no effect on this run.
  if (*read) return;
  *read = true;
  *print = false;
  PrintMissingAnimsOption.ReadPresenceSwitch(print);
}

const char* NameOr(const char* name, const char* fallback) { return name ? name : fallback; }

// A set's file name as the reports show it: "<no animfile>" without a set.
const char* SetNameOr(const char* name) { return name && *name ? name : "<no animfile>"; }

// The geom's name with its ancestors'.
zstring FullName(ZGEOM* geom) {
  zstring name;
  geom->GetName(&name, true);
  // Returned by value: callers use c_str() inside the Printf call, where the temporary lives until
  // the full expression ends.
  return name;
}

}  // namespace

// The base is constructed first, so GetBoundRef already answers the geom's reference when
// m_linkRef copies it.
ZLinkIf::ZLinkIf(ZGEOM* geom) : ZGeomIf(geom), m_linkRef(GetBoundRef()) {
  Methods().Ensure(this);
  ReadPrintMissingAnims(&s_optionRead, &s_printMissingAnims);
}

// The base consumes its part of the stream before LoadRef takes the next value; this order has to
// mirror Save.
ZLinkIf::ZLinkIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZGeomIf(stream, buffer), m_linkRef(LoadRef(stream)) {
  Methods().Ensure(this);
  ReadPrintMissingAnims(&s_optionRead, &s_printMissingAnims);
}

void ZLinkIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) ZGeomIf::CallMethod(call);
}

// Own rows go in ahead of the geom interface's. Swapping the two calls would shift the indices
// that compiled scripts use.
void ZLinkIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
  ZGeomIf::RegisterMethods(list);
}

void ZLinkIf::Save(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  ZGeomIf::Save(stream, buffer);
  SaveRef(stream, m_linkRef);
}

// A reference that no longer resolves and a geom of another class both end as null, since
// dynamic_cast passes null through. Callers need just one test.
ZLNKOBJ* ZLinkIf::GetLinkObject() const { return dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(m_linkRef)); }

ZIKLNKOBJ* ZLinkIf::GetIkObject() const { return dynamic_cast<ZIKLNKOBJ*>(GetLinkObject()); }

// Animations ------------------------------------------------------------------------------------

void ZLinkIf::SendAnimEnd(ZLNKOBJ* link) {
  auto values = std::make_unique<CCom>();
  values->SetLong("lAnimID", 0);
  ZMsgRecord<CCom> sent(values.get());
  link->ReceiveMessage(EngineMessageId("LNKANIMEND"), sent.Data(), nullptr);
}

s32 ZLinkIf::StartAnim(const ZAnimRecord* record, u32 flags, float a, float b, float, float d) {
  ZLNKOBJ* link = GetLinkObject();
  if (!link) return 0;
  // Flags 3 give PlayLoop plus LNKANIM_PROTECTED and flags 0 give PlayOnce; bits above bit 1 are
  // not looked at, so 4 also plays once.
  u32 mode = (flags & 1) ? PlayLoop : PlayOnce;
  if (flags & 2) mode += LNKANIM_PROTECTED;
  if (record) {
    // Taken while link is still known to be valid, so that the character can be looked up again
    // after PlayAnim.
    const u32 ref = ZGEOM::RefOf(link);
    ZLnkAnimJob* job = link->PlayAnim(record, mode, a, b, d);
    // Starting may end other animations, whose receivers may delete the character.
    if (job) return job->id;
    // The pointer is compared, not followed. Without this test the reports and SendAnimEnd below
    // would use a deleted character; with it gone, nobody is left to tell.
    if (ZGEOM::GeomOf(ref) != link) return 0;
  }
  // A failed start of a record flagged NeedsNoBones matches neither report, yet the end message
  // below is still sent for it.
  if (!record) {
    SysCom->SetSource(ZSRC)->Printf("Unknown animation (uinvalid animation header) requested for '%s'",
                                    FullName(link).c_str());
  } else if (!(record->Flags() & ZAnimRecord::NeedsNoBones)) {
    SysCom->SetSource(ZSRC)->Printf("No valid bones found in anim %s requested for '%s'", record->Name(),
                                    FullName(link).c_str());
  }
  // A script waiting for the end of the animation goes on.
  SendAnimEnd(link);
  return 0;
}

// Id 0 from PlayAnim, for instance, is reported as uninitialized, sends "LNKANIMEND" and gives
// null. A positive id is just looked up: if that yields null, this method neither reports nor
// sends anything.
const ZAnimRecord* ZLinkIf::RecordOfId(s32 id, const char* method, bool announceEnd) {
  if (id > 0) return ZLNKOBJ::AnimFromId(id);
  ZLNKOBJ* link = GetLinkObject();
  ZGEOM* parent = link ? link->GetParent() : nullptr;
  // The report names the character's parent, not the character; a missing parent and a nameless
  // one both become "<NONAME>".
  const char* owner = NameOr(parent ? parent->GetName() : nullptr, "<NONAME>");
  if (id == -1) {
    SysCom->SetSource(ZSRC)->Printf("ZLinkIf::%s: script on %s is using anims that don't exist", method,
                                    owner);
  } else if (id == 0) {
    SysCom->SetSource(ZSRC)->Printf("ZLinkIf::%s: script on %s is using uninitialized anim id's", method,
                                    owner);
  } else {
    Z_FAIL("an anim id is positive, 0 or -1");
  }
  if (announceEnd && link) SendAnimEnd(link);
  return nullptr;
}

// The answer 0 is written first and stands if the id is refused. RecordOfId has then already sent
// the end message, so skipping StartAnim keeps it from being sent twice.
void ZLinkIf::PlayById(ScriptCall& c, u32 flags, const char* method) {
  c.SetInt(0, 0);
  const ZAnimRecord* record = RecordOfId(c.Int(0), method, true);
  if (record) c.SetInt(0, StartAnim(record, flags, 0.0f, -1.0f, 0.0f, 1.0f));
}

void ZLinkIf::PlayAnim(ScriptCall& c) { PlayById(c, 0, "PlayAnim"); }

void ZLinkIf::PlayAnimLoop(ScriptCall& c) { PlayById(c, 1, "PlayAnimLoop"); }

// Goes around RecordOfId: a null record reaches StartAnim, which reports it and sends the end
// message, without telling id 0 from -1. Argument 4 lands in the parameter StartAnim leaves
// unnamed, so it has no effect there.
void ZLinkIf::PlayAnimEx(ScriptCall& c) {
  c.SetInt(0, 0);
  const ZAnimRecord* record = ZLNKOBJ::AnimFromId(c.Int(0));
  c.SetInt(0, StartAnim(record, u32(c.Int(1)), c.Float(2), c.Float(3), c.Float(4), 1.0f));
}

void ZLinkIf::PlayAnimInterpolated(ScriptCall& c) {
  c.SetInt(0, 0);
  const ZAnimRecord* record = RecordOfId(c.Int(0), "PlayAnimInterpolated", true);
  if (!record) return;
  // Each vector fills three argument slots: 1 to 3 for the position, 4 to 6 for the direction,
  // which leaves 7 for the time.
  ZVec3 position = c.CheckedVector(1);
  ZVec3 direction = c.CheckedVector(4);
  float time = c.CheckedFloat(7);
  s32 job = StartAnim(record, 0, 0.0f, -1.0f, 0.0f, 1.0f);
  c.SetInt(0, job);
  // Resolved after StartAnim because starting may delete the character; the job number is already
  // answered by then.
  ZLNKOBJ* link = GetLinkObject();
  if (!job || !link) return;
  ZMat3 mat;
  Mat3FromDirection(mat, &direction, nullptr);
  // A negative time spreads the blend over the whole animation: first frame 10 and last frame 40
  // give 30.
  if (time < 0.0f) time = float(record->LastFrame() - record->FirstFrame());
  link->BlendRootTo(mat, position, time);
}

// The default is -1, not 0, so a later PlayAnim with this id reports an animation that doesn't
// exist instead of an uninitialized id. A missing character gives -1 too, without a report.
void ZLinkIf::GetAnimId(ScriptCall& c) {
  c.SetInt(0, -1);
  const char* name = c.Text(0);
  ZLNKOBJ* link = GetLinkObject();
  if (!link) return;
  const ZAnimRecord* record = link->FindAnim(name);
  if (record) {
    c.SetInt(0, ZLNKOBJ::AnimToId(record));
    return;
  }
  SysCom->SetSource(ZSRC)->Printf("ERROR: Missing animation %s:%s for script", link->GetAnimSet1Name(),
                                  NameOr(name, ""));
  // The switch adds a second, longer report that also names the second set and the character with
  // its ancestors.
  if (s_printMissingAnims) {
    SysCom->SetSource(ZSRC)->Printf(
        "**ERROR: Unable to locate requested animation '%s' in animset '%s' or '%s' for character '%s'",
        NameOr(name, ""), SetNameOr(link->GetAnimSet1Name()), SetNameOr(link->GetAnimSet2Name()),
        FullName(link).c_str());
  }
}

void ZLinkIf::StopAllAnims(ScriptCall&) {
  if (ZLNKOBJ* link = GetLinkObject()) link->StopAnims(false);
}

// Room for animations ---------------------------------------------------------------------------

bool ZLinkIf::CanPlayAnimAt(const ZAnimRecord* record, float firstTime, float lastTime) {
  // Goes through the virtual CanPlayAnimAtExt, so a derived class that overrides that one changes
  // this test as well.
  return CanPlayAnimAtExt(record, firstTime, lastTime, DefaultRoomLimit1, DefaultRoomLimit2);
}

bool ZLinkIf::CanPlayAnimAtExt(const ZAnimRecord* record, float firstTime, float lastTime, float limit1,
                               float limit2) {
  ZIKLNKOBJ* ik = GetIkObject();
  if (!record || !ik) return false;
  ZMat3 mat;
  ZVec3 pos;
  // The test starts from where the character stands and faces at the moment of the call.
  ik->GetWorldMatPos(&mat, &pos);
  return ik->CanPlayMovingAnim(record, firstTime, lastTime, mat, pos, limit1, limit2);
}

// Tests the animation from its first to its last frame. A bad id is reported but no end message is
// sent, since nothing was due to start.
void ZLinkIf::CanPlayANim(ScriptCall& c) {
  c.SetInt(0, 0);
  const ZAnimRecord* record = RecordOfId(c.Int(0), "CanPlayANim", false);
  if (record) c.SetBool(0, CanPlayAnimAt(record, float(record->FirstFrame()), float(record->LastFrame())));
}

void ZLinkIf::CanPlayAnimExt(ScriptCall& c) {
  c.SetInt(0, 0);
  const ZAnimRecord* record = RecordOfId(c.Int(0), "CanPlayAnimExt", false);
  // Both limits are read before the record is tested, so their checks apply with a bad id too.
  float limit1 = c.CheckedFloat(1);
  float limit2 = c.CheckedFloat(2);
  if (record)
    c.SetBool(
        0, CanPlayAnimAtExt(record, float(record->FirstFrame()), float(record->LastFrame()), limit1, limit2));
}

// The script picks the span of time itself. There is no id report here: a null record simply
// answers false in CanPlayAnimAtExt.
void ZLinkIf::CanPlayAnimWith(ScriptCall& c) {
  c.SetInt(0, 0);
  c.SetBool(0, CanPlayAnimAt(ZLNKOBJ::AnimFromId(c.Int(0)), c.Float(1), c.Float(2)));
}

void ZLinkIf::CanPlayAnimWithExt(ScriptCall& c) {
  c.SetInt(0, 0);
  const ZAnimRecord* record = ZLNKOBJ::AnimFromId(c.Int(0));
  // With (10, 40, 50) here and -130 in argument 4, the span 10 to 40 is tested with the default
  // limits, as CanPlayAnimWith does for 10 and 40.
  ZVec3 times = c.CheckedVector(1);  // first time, last time, limit 1
  float limit2 = c.CheckedFloat(4);
  c.SetBool(0, CanPlayAnimAtExt(record, times[0], times[1], times[2], limit2));
}

// Tracking, footwear, attachments, lines -------------------------------------------------------

void ZLinkIf::TrackObject(ScriptCall& c) {
  s32 ref = c.Int(0);
  ZIKLNKOBJ* ik = GetIkObject();
  if (!ik) return;
  // Reference 0 is how a script stops tracking; a reference that no longer resolves stops it as
  // well.
  if (ref && NodeOfRef(ref)) {
    ik->TrackLinkObject(u32(ref), -1.0f, nullptr);
  } else {
    ik->StopTracking(0, nullptr);
  }
}

// An answer of 0 has several causes: "None" clears the footwear, an unknown material warns and
// keeps the old one, and a missing sound module or character changes nothing. The comparison with
// "None" is case-sensitive.
void ZLinkIf::SetFootWear(ScriptCall& c) {
  c.SetInt(0, 0);
  const char* material = c.Text(0);
  ZSoundDllBase* sound = EngineSoundModule();
  ZLNKOBJ* link = GetLinkObject();
  if (!sound || !link) return;
  if (material && strcmp(material, "None") == 0) {
    link->SetFootWear(0);
    return;
  }
  u32 found = sound->FindMaterial(material);
  if (found) {
    link->SetFootWear(found);
  } else {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZLinkIf::SetFootWear - Material %s not found",
                                    NameOr(material, ""));
  }
  c.SetInt(0, s32(found));
}

void ZLinkIf::DeleteAttachments(ScriptCall&) {
  if (ZLNKOBJ* link = GetLinkObject()) link->DeleteAttachments();
}

void ZLinkIf::TestLine(ScriptCall& c) {
  c.SetInt(0, 0);
  ZVec3 vector = c.Vector(0);
  ZLNKOBJ* link = GetLinkObject();
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!link || !root) return;
  ZMat3 mat;
  ZVec3 pos;
  link->GetWorldMatPos(&mat, &pos);
  ZColiLine line;
  line.start = pos;
  // The line starts 25 units above the character's position along axis 1: (100, 0, 50) becomes
  // (100, 25, 50).
  line.start[1] += 25.0f;
  // The script gives the vector in the character's own axes, so the same argument points elsewhere
  // once the character turns.
  line.delta = link->LocalToWorldDir(vector);
  c.SetBool(0, root->CollideLine(&line, 0));
}
