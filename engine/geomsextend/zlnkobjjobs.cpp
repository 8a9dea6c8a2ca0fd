// ZLNKOBJ's animation jobs: starting and stopping them, bones taken and released, the job clock and
// callbacks, the ends of jobs, and the root motion of each frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zlnkboneanims.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

// Plays animations on an object's bones: a job is one play of an animation, stored in a record of
// the object's job table, and a bone slot points at the job that drives it. A play takes its bones
// at once or waits until another job ends. UpdateAnims advances the clocks, fires due callbacks,
// releases finished bones, turns the root track into a placement delta and feeds the pose. A job
// counts its bones and ends with the last, though its record stays until a later tick. Callbacks
// and end messages may remove jobs or the object, hence the guards around such calls.
static_assert(sizeof(ZLnkAnimJob) <= ZLNKOBJ::JobWords * sizeof(uword), "a job fits its record's words");
static_assert(alignof(ZLnkAnimJob) <= alignof(uword), "a job's record words are aligned for it");
static_assert(sizeof(ZLnkAnimCallback) <= (ZLNKOBJ::CallbackWords - 1) * sizeof(uword),
              "a callback fits the words after its always flag");

namespace {

// The flags word the modify frames of a pair are queued with: the first names the second its partner.
constexpr u32 PartnerFlags = ZBoneModifyLayer::PartnerNext;
// Links between animations are followed this deep at most: data may link them in a ring.
constexpr int MaxLinkDepth = 8;
// A requested end of exactly this value means that the caller asked for none, and AssignJobToBones
// then picks the end from the loop flag and the frame count.
constexpr float NoRequestedEnd = -1.0f;
// Clock rates (frames a second x 1024) at or past this are no clock: the product with a time
// would not fit 64 bits.
constexpr double MaxRate = 2147483648.0;

// The whole part of a frame count ratio, for frames the clock makes (finite, far inside 2^62).
s64 WholeLoops(float frame, float count) {
  // Frame 65 of a 30-frame animation gives 2, and frame -5 gives -1, because the ratio is floored
  // and not truncated. A count of zero or less, or one that is not a number, gives 0.
  if (!(count > 0.0f)) return 0;
  const double loops = std::floor(double(frame) / double(count));
  return std::isfinite(loops) ? s64(std::clamp(loops, -4.0e18, 4.0e18)) : 0;
}

// A value from a caller: what is not a number becomes the fallback.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Counts the links followed while a linked animation starts another.
struct LinkDepth {
  explicit LinkDepth(int* depth) : depth(depth) { ++*depth; }
  ~LinkDepth() { --*depth; }
  int* depth;
};
// Shared by all objects and raised for as long as a linked PlayAnim runs. With a limit of 8, a
// ring of links started from outside makes at most nine jobs: the first and eight linked ones.
int s_linkDepth = 0;

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// Callback record: the user value as its reference, then the always flag and the callback.
constexpr size_t AlwaysAt = 0;
// Counted from the word after the user value, so the callback itself begins at the third word of
// the record.
constexpr size_t CallbackAt = sizeof(uword);

// A copy of one callback record, taken so that the record can be removed before the callback runs
// and changes the table.
struct CallbackEntry {
  float at;
  uword user;
  bool always;
  ZLnkAnimCallback callback;
};

CallbackEntry EntryOf(SORTLINKREFTAB* table, uword* record) {
  return {table->GetSortValue(record), record[0], record[1] != 0,
          WordLoad<ZLnkAnimCallback>(record + 1, CallbackAt)};
}

uword* AddCallbackRecord(SORTLINKREFTAB* table, const CallbackEntry& entry, int mode) {
  uword* record = table->AddSorted(entry.user, entry.at, mode);
  WordStore(record + 1, AlwaysAt, uword(entry.always ? 1 : 0));
  WordStore(record + 1, CallbackAt, entry.callback);
  return record;
}

// A root motion a, then b given in the frame a ends in.
ZMatPos Then(const ZMatPos& a, const ZMatPos& b) {
  ZMatPos both;
  Mat3MultiplyTo(both.mat, b.mat, a.mat);
  both.pos = a.pos + a.mat.LocalToParent(b.pos);
  return both;
}

// The motion repeated k times, by squaring.
ZMatPos Repeated(const ZMatPos& step, s64 k) {
  ZMatPos result{Identity(), {}}, base = step;
  for (; k > 0; k >>= 1) {
    if (k & 1) result = Then(result, base);
    base = Then(base, base);
  }
  return result;
}

// The bits of the float are kept as they are and only the byte order is fixed, so a value written
// here reads back bit for bit through GetFloat.
void PutFloat(u8* at, float value) {
  u32 word;
  memcpy(&word, &value, 4);
  StoreLE32(at, word);
}

float GetFloat(const u8* at) {
  const u32 word = LoadLE32(at);
  float value;
  memcpy(&value, &word, 4);
  return value;
}

}  // namespace

// Callbacks ---------------------------------------------------------------------------------------------

uword* ZLnkAnimJob::AddCallback(float at, ZLnkAnimCallback callback, uword user) {
  return InsertCallback(at, callback, user, false, false);
}

uword* ZLnkAnimJob::AddCallbackAlways(float at, ZLnkAnimCallback callback, uword user) {
  return InsertCallback(at, callback, user, true, false);
}

uword* ZLnkAnimJob::InsertCallback(float at, ZLnkAnimCallback callback, uword user, bool always,
                                   bool afterEqual) {
  // The table is made with the first callback and deleted by RunCallbacks once empty, so a null
  // pointer is the normal state of a job without callbacks.
  if (!callbacks) callbacks = new SORTLINKREFTAB(ZLNKOBJ::CallbackRecordsPerBlock, ZLNKOBJ::CallbackWords);
  return AddCallbackRecord(callbacks, {at, user, always, callback}, afterEqual ? 2 : 0);
}

void ZLnkAnimJob::ClearCallbacks(bool fireAlways) {
  // The table is taken off the job before anything is called. A callback that adds another one
  // while this runs gets a fresh table and does not disturb the list being fired.
  std::unique_ptr<SORTLINKREFTAB> table(callbacks);
  callbacks = nullptr;
  if (!table || !fireAlways) return;
  std::vector<CallbackEntry> always;
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    CallbackEntry entry = EntryOf(table.get(), record);
    if (entry.always && entry.callback) always.push_back(entry);
  }
  table.reset();
  ZLNKOBJ* object = owner;
  ZLnkAnimGuard guard(object, this);
  // Only entries marked always are fired, in table order, with -1 in place of the current frame.
  // Their results are ignored, and the loop stops as soon as one of them removes the job.
  for (const CallbackEntry& entry : always) {
    (object->*entry.callback)(this, entry.at, -1.0f, 0);
    if (guard.JobGone()) return;
  }
}

void ZLnkAnimJob::RunCallbacks(float current) {
  // Asking twice for the same frame does nothing, which keeps a job whose clock stands still from
  // walking its table each tick. NewJob sets callbackFrame to -1 so that a first tick at frame 0
  // still runs.
  if (!callbacks || current == callbackFrame) return;
  callbackFrame = current;
  ZLNKOBJ* object = owner;
  ZLnkAnimGuard guard(object, this);
  // The search restarts at the first record on every pass, because the callback just run may have
  // added or removed others. The table is sorted by frame, so with entries at 10 and 20 and a
  // current frame of 15, the first fires and the second ends the loop.
  while (callbacks) {
    REFTABITER it;
    callbacks->StartLoop(&it);
    uword* record = callbacks->GetNextRecordNoCheck(&it);
    if (!record || callbacks->GetSortValue(record) > current) break;
    const CallbackEntry entry = EntryOf(callbacks, record);
    // Removed before the call, so that a callback which runs the table again does not meet itself.
    // The copied entry holds what the call needs.
    callbacks->RemoveAt(&it);
    const bool done = !entry.callback || (object->*entry.callback)(this, entry.at, current, entry.user);
    if (guard.JobGone()) return;
    if (done) continue;
    // A callback answers true: anything else is a programming error. Should the hook return, it is
    // asked again a loop later.
    Z_FAIL("an animation callback answers true");
    if (guard.JobGone() || !callbacks) return;
    // Put back one loop past the current frame: with 30 frames and a current frame of 12.5 it
    // comes due at 42.5. A frame count of 0 counts as 1, so that the new frame still lies ahead.
    AddCallbackRecord(
        callbacks, {float(std::max(frameCount, 1)) + current, entry.user, entry.always, entry.callback}, 0);
  }
  if (callbacks && callbacks->GetCount() == 0) {
    delete callbacks;
    callbacks = nullptr;
  }
}

// Saved forms ------------------------------------------------------------------------------------------

void ZLnkAnimJob::WriteRaw(u8 out[RawBytes]) const {
  memset(out, 0, RawBytes);
  PutFloat(out + 0, previousFrame);
  PutFloat(out + 4, frame);
  PutFloat(out + 8, frameCopy);
  StoreLE32(out + 12, u32(frameCount));
  StoreLE32(out + 20, flags);
  PutFloat(out + 24, endFrame);
  PutFloat(out + 28, startTime);
  PutFloat(out + 32, inverseFrameCount);
  PutFloat(out + 36, callbackFrame);
  PutFloat(out + 40, speed);
  PutFloat(out + 44, startOffset);
  PutFloat(out + 48, requestedStart);
  PutFloat(out + 52, requestedEnd);
  for (int i = 0; i < 3; ++i) StoreLE32(out + 56 + 4 * i, headerWords[i]);
  StoreLE32(out + 68, u32(boneCount));
  StoreLE32(out + 72, u32(id));
  memcpy(out + 76, name, sizeof name);
}

void ZLnkAnimJob::ReadRaw(const u8 in[RawBytes]) {
  previousFrame = GetFloat(in + 0);
  frame = GetFloat(in + 4);
  frameCopy = GetFloat(in + 8);
  frameCount = s32(LoadLE32(in + 12));
  flags = LoadLE32(in + 20);
  endFrame = GetFloat(in + 24);
  startTime = GetFloat(in + 28);
  inverseFrameCount = GetFloat(in + 32);
  callbackFrame = GetFloat(in + 36);
  speed = GetFloat(in + 40);
  startOffset = GetFloat(in + 44);
  requestedStart = GetFloat(in + 48);
  requestedEnd = GetFloat(in + 52);
  for (int i = 0; i < 3; ++i) headerWords[i] = LoadLE32(in + 56 + 4 * i);
  boneCount = s32(LoadLE32(in + 68));
  id = s32(LoadLE32(in + 72));
  memcpy(name, in + 76, sizeof name);
  // The stored bytes need not end in a zero, and the name is later used as a C string.
  name[sizeof name - 1] = 0;
}

void ZLnkBoneSlot::WriteRaw(u8 out[RawBytes]) const {
  memset(out, 0, RawBytes);
  PutFloat(out, frame);
  StoreLE32(out + 4, flags);
  memcpy(out + 8, packed, sizeof packed);
}

// Restores the frame, flags and packed words only. The job and track pointers keep their old
// values, though the flags read here may say that the bone is driven.
void ZLnkBoneSlot::ReadRaw(const u8 in[RawBytes]) {
  frame = GetFloat(in);
  flags = LoadLE32(in + 4);
  memcpy(packed, in + 8, sizeof packed);
}

// The job table -------------------------------------------------------------------------------------

std::vector<ZLnkAnimJob*> ZLNKOBJ::GetJobs() {
  std::vector<ZLnkAnimJob*> jobs;
  if (!m_jobs) return jobs;
  REFTABITER it;
  m_jobs->StartLoop(&it);
  while (uword* record = m_jobs->GetNextRecordNoCheck(&it)) jobs.push_back(JobOf(record));
  return jobs;
}

ZLnkAnimJob* ZLNKOBJ::FindJobIf(bool (*test)(const ZLnkAnimJob& job)) {
  if (!m_jobs) return nullptr;
  REFTABITER it;
  m_jobs->StartLoop(&it);
  while (uword* record = m_jobs->GetNextRecordNoCheck(&it)) {
    if (test(*JobOf(record))) return JobOf(record);
  }
  return nullptr;
}

ZLnkAnimJob* ZLNKOBJ::FindJob(s32 id) {
  for (ZLnkAnimJob* job : GetJobs()) {
    if (job->id == id) return job;
  }
  return nullptr;
}

bool ZLNKOBJ::HasAnimJobs() { return m_jobs && m_jobs->GetCount() > 0; }

ZLnkAnimJob* ZLNKOBJ::NewJob(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                             float speed) {
  if (!m_jobs) m_jobs = new LINKREFTAB(JobRecordsPerBlock, JobWords);
  // The record's first word keeps the flags as the caller gave them, and the job is built in the
  // words behind it. StartQueuedJob reads that first word back, since job->flags is not filled
  // until the job takes its bones.
  auto* job = new (m_jobs->Add(uword(flags)) + 1) ZLnkAnimJob{};
  ZEngineDataBase* database = EngineDataBase();
  // Without a database the ids count up from 1 and are shared by all objects.
  static s32 s_looseIds = 0;
  job->id = database ? database->NextUniqueId() : ++s_looseIds;
  job->callbackFrame = -1.0f;
  if (strlen(header->Name()) >= sizeof job->name)
    ZLOG("WARNING: Animation name \"%s\" is longer than %d characters: cut", header->Name(),
         int(sizeof job->name - 1));
  snprintf(job->name, sizeof job->name, "%s", header->Name());
  // Values that are not finite fall back to start frame 0, no requested end and speed 1, so that
  // none of them reaches the clock arithmetic.
  job->requestedStart = Finite(startFrame, 0.0f);
  job->requestedEnd = Finite(endFrame, NoRequestedEnd);
  job->header = header;
  job->speed = Finite(speed, 1.0f);
  job->owner = this;
  job->fitTable = ActivateAnimSegment(header);
  return job;
}

// Drops the job without firing its callbacks or telling its end; a caller that wants either must
// do it first. Slots that still name the job are cleared before its record goes, including ones no
// longer driven, because ReleaseBone leaves their pointer in place.
void ZLNKOBJ::RemoveJob(ZLnkAnimJob* job) {
  job->ClearCallbacks(false);
  for (ZLnkBoneSlot& slot : m_slots) {
    if (slot.job != job) continue;
    slot.job = nullptr;
    slot.flags &= ~(ZLnkBoneSlot::Driven | ZLnkBoneSlot::Blending);
  }
  m_jobs->RemoveRecord(RecordOf(job));
  NotifyJobRemoved(job);
}

// Starting ------------------------------------------------------------------------------------------

ZLnkAnimJob* ZLNKOBJ::PlayAnim(const ZAnimRecord* header, u32 flags, float startFrame, float endFrame,
                               float speed) {
  if (!header) return nullptr;
  ZLnkAnimJob* job = NewJob(header, flags, startFrame, endFrame, speed);
  ZLnkAnimGuard guard(this, job);
  // A job that starts now but gets no bone is removed again and the caller receives null. Without
  // this flag the job is only marked as queued, and takes its bones when a running job ends.
  if (flags & LNKANIM_STARTNOW) {
    const bool took = AssignJobToBones(job, flags);
    if (guard.JobGone()) return nullptr;
    if (!took) {
      RemoveJob(job);
      return nullptr;
    }
  } else {
    job->boneCount = ZLnkAnimJob::Queued;
  }
  // Only the first animation set is asked for a link. The linked play shares flags and frames but
  // runs at speed 1 whatever the speed of this one, and its job is not returned.
  const ZAnimRecord* linked = m_animSets[0] ? m_animSets[0]->GetLinkedAnim(header) : nullptr;
  if (linked && s_linkDepth < MaxLinkDepth) {
    LinkDepth depth(&s_linkDepth);
    PlayAnim(linked, flags, startFrame, endFrame, 1.0f);
  }
  // Starting the linked animation can end and remove this job, so the pointer is checked once more
  // before it is handed out.
  return guard.JobGone() ? nullptr : job;
}

ZLnkAnimJob* ZLNKOBJ::PlayAnimByName(const char* name, u32 flags, float startFrame, float endFrame) {
  const ZAnimRecord* header = FindAnim(name);
  if (!header)
    ZLOG("WARNING: unable to locate animation \"%s\" for character \"%s\"", name ? name : "", GetShownName());
  return PlayAnim(header, flags, startFrame, endFrame, 1.0f);
}

ZLnkAnimJob* ZLNKOBJ::PlayAnimNamed(const char* name, u32 flags) {
  const ZAnimRecord* header = FindAnim(name);
  if (!header)
    ZLOG("WARNING: unable to locate animation \"%s\" for character \"%s\"", name ? name : "", GetShownName());
  return PlayAnimSimple(header, flags);
}

ZLnkAnimJob* ZLNKOBJ::PlayAnimSimple(const ZAnimRecord* header, u32 flags) {
  return PlayAnim(header, flags, 0.0f, NoRequestedEnd, 1.0f);
}

// Looks at the root bone only, and the name is matched as a wildcard pattern. Null is returned
// both when the animation already plays there and when it could not be started.
ZLnkAnimJob* ZLNKOBJ::PlayAnimIfNew(const char* name, u32 flags) {
  return IsBonePlayingAnim(name, 0) ? nullptr : PlayAnimNamed(name, flags);
}

// How far the root's job is through its loop, as a fraction, when both it and the new job are
// phase-synchronised. At frame 45 of a 30-frame loop this is 15 / 30 = 0.5, so a new 40-frame
// animation starts at frame 20.
float ZLNKOBJ::StartPhase(u32 flags) {
  if (!(flags & LNKANIM_PHASESYNC) || m_slots.empty() || !(m_slots[0].flags & ZLnkBoneSlot::Driven))
    return 0.0f;
  const ZLnkAnimJob* root = m_slots[0].job;
  if (!root || !(root->flags & LNKANIM_PHASESYNC) || root->frameCount <= 0) return 0.0f;
  const float frame = JobFrameNow(*root, EngineNow());
  return std::fmod(frame, float(root->frameCount)) / float(root->frameCount);
}

// While a job takes its bones, jobs it ends do not start the queued one at once: the queued job
// starts when the bones are taken, so that it finds them as the new job left them.
struct ZLNKOBJ::AssignScope {
  explicit AssignScope(ZLNKOBJ* object) : object(object), guard(object, nullptr) { ++object->m_assigning; }
  ~AssignScope() {
    // Assignments can nest, because the messages sent by an ending job may start others. Only the
    // outermost one starts the queued job, and nothing is touched if the object went away
    // meanwhile.
    if (guard.OwnerGone()) return;
    // Nothing more starts while a failure unwinds.
    if (--object->m_assigning == 0 && object->m_queuedStartPending && std::uncaught_exceptions() == 0) {
      object->m_queuedStartPending = false;
      object->StartQueuedJob();
    }
  }
  ZLNKOBJ* object;
  ZLnkAnimGuard guard;
};

// Sets the job's clock, end and flags, then takes a bone for each track the skeleton knows. False
// means either that no bone was taken or that the job was removed on the way, so callers need
// their own guard to tell the two apart.
bool ZLNKOBJ::AssignJobToBones(ZLnkAnimJob* job, u32 flags) {
  AssignScope scope(this);
  const ZAnimRecord* header = job->header;
  // One counter serves all jobs of the object. It holds the number of the next loop end at which
  // TickJobs restarts a sound.
  m_loopCounter = 1;
  {
    ZLnkAnimGuard guard(this, job);
    StartAnimSound(job->name, header->Flags());
    if (guard.JobGone()) return false;
  }
  const u32 headerFlags = header->Flags();
  // The header counts the offset in frames and the job keeps it in seconds: 15 frames at 30 a
  // second give 0.5. An offset already set on the job is kept.
  if (!(flags & LNKANIM_NOOFFSET) && (headerFlags & ZAnimRecord::HasStartOffset) &&
      job->startOffset == 0.0f && header->FramesPerSecond() > 0)
    job->startOffset = float(header->StartOffset()) / float(header->FramesPerSecond());
  if ((headerFlags & ZAnimRecord::Loopable) && (flags & LNKANIM_HEADERLOOP)) flags |= LNKANIM_LOOP;
  if (headerFlags & ZAnimRecord::PhaseSynchronised) flags |= LNKANIM_PHASESYNC;
  if (headerFlags & ZAnimRecord::RootMotionAtEnd) flags |= LNKANIM_ROOTATEND;
  if (headerFlags & ZAnimRecord::Protected) flags |= LNKANIM_PROTECTED;
  job->frameCount = header->LastFrame() - header->FirstFrame();
  job->inverseFrameCount = job->frameCount ? 1.0f / float(job->frameCount) : 0.0f;
  const float phase = StartPhase(flags);
  // A phase of exactly 0 also leads here to the requested start frame, so synchronisation replaces
  // that frame only when the root is partway through its loop.
  job->frame = phase != 0.0f ? phase * float(job->frameCount) : job->requestedStart;
  job->previousFrame = job->frameCopy = job->frame;
  const double rate = double(header->FramesPerSecond()) * double(job->speed);
  const double now = double(EngineNow());
  // A rate of 0 holds the start frame: the clock is not asked.
  const double back =
      rate != 0.0 && std::isfinite(rate) ? std::floor(double(job->frame) / rate * 1024.0) : 0.0;
  // The start is moved back by the time the start frame stands for, so that the clock formula
  // yields that frame now. For frame 15 at 30 frames a second, 512 ticks are taken off: with the
  // clock at 2048 the start is 1.5 seconds, and JobFrameNow gives 15 again.
  job->startTime = float((now - (std::isfinite(back) ? back : 0.0)) / 1024.0);
  if (job->requestedEnd != NoRequestedEnd) {
    job->endFrame = job->requestedEnd;
  } else {
    job->endFrame = (flags & LNKANIM_LOOP) ? ZLnkAnimJob::Forever : float(job->frameCount);
  }
  job->flags = flags;
  for (int i = 0; i < 3; ++i) job->headerWords[i] = header->CopiedWord(i);
  const ZAnimFile* set = SetOf(header);
  ZLnkAnimGuard guard(this, job);
  for (u32 i = 0, count = set ? set->GetTrackCount(header) : 0; i < count; ++i) {
    const u8* track = set->GetTrack(header, i);
    // A track whose bone this skeleton lacks is skipped, so an animation can play on an object
    // that has only some of its bones.
    const int bone = GetBoneIndex(ZAnimFile::GetTrackBoneId(track));
    if (bone < 0 || bone >= m_boneCount) continue;
    const bool taken = AssignTrack(header, track, bone, job);
    if (guard.JobGone()) return false;
    // Counted only after the bone is taken, and this count decides when the job ends. Each later
    // loss of a bone takes one off in ReleaseBone.
    if (taken) ++job->boneCount;
  }
  return job->boneCount != 0;
}

// Gives the bone to the job but does not add to its bone count; that is left to the caller. False
// is returned when the bone is protected, out of range, or when the release of its old job removed
// the object.
bool ZLNKOBJ::AssignTrack(const ZAnimRecord* header, const u8* track, int bone, ZLnkAnimJob* job) {
  if (bone < 0 || bone >= m_boneCount) return false;
  const ZLnkBoneSlot& held = m_slots[size_t(bone)];
  // A job flagged as spare leaves bones alone that a protected job is driving. This must be
  // settled before the release below, which would already have taken the bone away.
  if ((held.flags & ZLnkBoneSlot::Driven) && held.job && (job->flags & LNKANIM_SPARE) &&
      (held.job->flags & LNKANIM_PROTECTED))
    return false;
  // The bone's job may end here, and its end is told to the world.
  if (!ReleaseBone(bone, false) || bone >= m_boneCount) return false;
  // Looked up anew, because the receivers of the old job's end may have changed the slots or the
  // number of bones.
  ZLnkBoneSlot& slot = m_slots[size_t(bone)];
  slot.fitRecord = job->fitTable ? job->fitTable + bone : nullptr;
  slot.job = job;
  slot.track = track;
  slot.flags |= ZLnkBoneSlot::Driven;
  const ZAnimFile* set = SetOf(header);
  slot.trackHandle = set ? m_ownAnimState->TrackFor(track, *set) : 0;
  // The pose shows the bone's new track from now on, before the next update.
  if (ZBoneAnimState* state = GetBoneAnim(bone)) {
    state->track = slot.trackHandle;
    state->currentFrame = job->frame;
    state->length = float(job->frameCount);
  }
  if (bone != 0) return true;
  // Sets the pose from which RootDelta measures the first step. A start partway in begins at that
  // frame's key, so the object does not jump by the motion before it; a start at frame 0 begins
  // from the identity.
  if (job->frame == 0.0f) {
    m_rootPose.mat.SetIdentity();
    m_rootPose.pos = {};
  } else {
    ZQuat q;
    m_ownAnimState->SampleKey(slot.trackHandle, true, job->frame, &q, &m_rootPose.pos);
    QuatToMat3(m_rootPose.mat, q);
  }
  return true;
}

// Releasing bones and ending jobs -----------------------------------------------------------------------

bool ZLNKOBJ::ReleaseBone(int bone, bool fallBack) {
  if (bone < 0 || bone >= m_boneCount) return true;
  ZLnkBoneSlot& slot = m_slots[size_t(bone)];
  if (!(slot.flags & ZLnkBoneSlot::Driven)) return true;
  // Cleared before the fallback, because AssignTrack releases the same bone again and must find it
  // free, or the old job would lose it twice.
  slot.flags &= ~(ZLnkBoneSlot::Driven | ZLnkBoneSlot::Blending);
  ZLnkAnimJob* released = slot.job;
  const ZSkeletonData* skeleton = fallBack ? GetSkeleton() : nullptr;
  const u8* records = skeleton ? skeleton->boneRecords : nullptr;
  if (records && bone < skeleton->boneCount && !m_inCutSequence &&
      records[size_t(bone) * ZSkeletonData::BoneRecordBytes + ZSkeletonData::HitZoneAt] != NoFallbackHitZone)
    FallBack(bone, released);
  // A count of zero or less belongs to a job that holds no bones or has already ended, and must
  // not be lowered or ended again.
  if (!released || released->boneCount <= 0) return true;
  if (--released->boneCount > 0) return true;
  return EndJob(released);
}

// The nearest driven ancestor with another job takes the bone when its animation has a track for it.
bool ZLNKOBJ::FallBack(int bone, ZLnkAnimJob* released) {
  const ZSkeletonData* skeleton = GetSkeleton();
  const char* recorded = GetBoneName(bone);
  if (!skeleton || !recorded) return false;
  // Copied with room for a terminator, since a recorded name may fill its whole field without one.
  char name[ZSkeletonData::NameSize + 1] = {};
  memcpy(name, recorded, strnlen(recorded, ZSkeletonData::NameSize));
  int steps = 0;
  // The step limit ends the walk even if the parent links form a ring.
  for (int above = skeleton->ParentOf(bone); above >= 0 && steps < m_boneCount;
       above = skeleton->ParentOf(above), ++steps) {
    const ZLnkBoneSlot& slot = m_slots[size_t(above)];
    if (!(slot.flags & ZLnkBoneSlot::Driven) || !slot.job || slot.job == released) continue;
    ZLnkAnimJob* job = slot.job;
    const ZAnimFile* set = SetOf(job->header);
    const u8* track = set ? set->FindTrack(job->header, name) : nullptr;
    if (track && AssignTrack(job->header, track, bone, job)) {
      ++job->boneCount;
      return true;
    }
    // Only the nearest suitable ancestor is asked. If its animation has no track for this bone,
    // the search does not go further up.
    return false;
  }
  return false;
}

bool ZLNKOBJ::EndJob(ZLnkAnimJob* job) {
  // Marked before anyone is told, so that a receiver finds the job already ended. The record stays
  // in the table, and a later tick fires its remaining always callbacks and removes it.
  job->boneCount = ZLnkAnimJob::Ended;
  if (!TellAnimEnded(job)) return false;
  if (m_assigning) {
    m_queuedStartPending = true;
    return true;
  }
  return StartQueuedJob();
}

// "LNKANIMEND" to itself (once initialised), then the hook; the receivers may end the object.
bool ZLNKOBJ::TellAnimEnded(const ZLnkAnimJob* job) {
  // Name, flags and id are copied first, because the receiver of the message may remove the job
  // before the hook needs them.
  char name[ZAnimRecord::NameSize];
  memcpy(name, job->name, sizeof name);
  const u32 flags = job->flags;
  const s32 id = job->id;
  ZLnkAnimGuard guard(this, nullptr);
  if (GetNode() && GetNode()->Has(ZBaseGeom::Initialised)) {
    auto values = std::make_unique<CCom>();
    values->SetText("strAnimName", name);
    values->SetLong("lAnimID", id);
    ZMsgRecord<CCom> sent(values.get());
    ReceiveMessage(m_animEndMessage, sent.Data(), this);
    if (guard.OwnerGone()) return false;
  }
  OnAnimEnded(name, flags);
  return !guard.OwnerGone();
}

bool ZLNKOBJ::StartQueuedJob() {
  for (ZLnkAnimJob* job : GetJobs()) {
    if (job->boneCount != ZLnkAnimJob::Queued) continue;
    // Taken off the queue before its bones are assigned, so that a start nested in this one does
    // not pick the same job again, and so that bones are counted from 0. Only the first queued job
    // found is started per call.
    job->boneCount = 0;
    ZLnkAnimGuard guard(this, nullptr);
    AssignJobToBones(job, u32(RecordOf(job)[0]));
    return !guard.OwnerGone();
  }
  return true;
}

// Stops all jobs, or with keep all but those whose header survives such a stop. Bones hold the
// frame they had reached, without falling back to an ancestor's animation. Only jobs that had
// bones announce their end, while queued ones vanish after their always callbacks.
void ZLNKOBJ::StopAnims(bool keep) {
  if (!m_jobs) return;
  StopAllAnimSounds();
  // The jobs that stop, known by their play numbers: a receiver of an end may start others in the
  // storage of stopped ones.
  std::vector<s32> stopping;
  std::vector<s32> running;
  for (ZLnkAnimJob* job : GetJobs()) {
    if (keep && (job->header->Flags() & ZAnimRecord::SurvivesKeepingStop)) continue;
    stopping.push_back(job->id);
    if (job->boneCount > 0) running.push_back(job->id);
  }
  for (ZLnkBoneSlot& slot : m_slots) {
    if (!(slot.flags & ZLnkBoneSlot::Driven) || !slot.job) continue;
    if (std::find(stopping.begin(), stopping.end(), slot.job->id) == stopping.end()) continue;
    slot.frame = slot.job->frame;
    slot.flags &= ~(ZLnkBoneSlot::Driven | ZLnkBoneSlot::Blending);
  }
  // All of them are marked before the first end is told. A receiver that ends another job then
  // cannot start a queued job that is itself being stopped.
  for (s32 id : stopping) {
    if (ZLnkAnimJob* job = FindJob(id)) job->boneCount = ZLnkAnimJob::Ended;
  }
  ZLnkAnimGuard guard(this, nullptr);
  for (s32 id : stopping) {
    ZLnkAnimJob* job = m_jobs ? FindJob(id) : nullptr;
    if (!job) continue;
    // A running job's end is told as any other end, without starting a queued job.
    if (std::find(running.begin(), running.end(), id) != running.end()) {
      if (!TellAnimEnded(job)) return;
      // Searched again by id after each call out, since the receiver may have removed the job and
      // the old pointer may now belong to another one.
      job = m_jobs ? FindJob(id) : nullptr;
      if (!job) continue;
    }
    job->ClearCallbacks(true);
    if (guard.OwnerGone()) return;
    if (m_jobs && (job = FindJob(id)) != nullptr) RemoveJob(job);
  }
}

void ZLNKOBJ::ReleaseAllBones() {
  ZLnkAnimGuard guard(this, nullptr);
  for (int bone = 0; bone < m_boneCount; ++bone) {
    if (!ReleaseBone(bone, false)) return;
  }
  for (ZLnkBoneSlot& slot : m_slots) {
    slot.frame = 0.0f;
    slot.fitRecord = nullptr;
    slot.track = nullptr;
    slot.trackHandle = 0;
    slot.flags &= ~(ZLnkBoneSlot::Driven | ZLnkBoneSlot::Blending);
  }
  // Jobs that a release started have no bones now: they run on without any.
  for (ZLnkAnimJob* job : GetJobs()) job->boneCount = std::min(job->boneCount, 0);
}

// An idle bone goes on showing its last track at the frame it stopped at, because ShowBones
// changes only the frame of such bones. This drops the track from both slot and pose.
void ZLNKOBJ::ClearIdleBoneTracks() {
  for (int bone = 0; bone < m_boneCount; ++bone) {
    ZLnkBoneSlot& slot = m_slots[size_t(bone)];
    if (slot.flags & ZLnkBoneSlot::Driven) continue;
    slot.track = nullptr;
    slot.trackHandle = 0;
    if (ZBoneAnimState* state = GetBoneAnim(bone)) state->track = 0;
  }
}

void ZLNKOBJ::FireAnimCallbacks(const char* pattern) {
  ZLnkAnimGuard guard(this, nullptr);
  for (int bone = 0; bone < m_boneCount; ++bone) {
    const ZLnkBoneSlot& slot = m_slots[size_t(bone)];
    if (!(slot.flags & ZLnkBoneSlot::Driven) || !slot.job ||
        WildcardCompare(slot.job->name, pattern ? pattern : "") != 0)
      continue;
    // A frame beyond all others makes every waiting callback due. A job that drives several
    // matching bones fires once, since its callbackFrame already equals this value when the next
    // bone is reached.
    slot.job->RunCallbacks(ZLnkAnimJob::Forever);
    if (guard.Broken()) return;
  }
}

bool ZLNKOBJ::IsBonePlayingAnim(const char* pattern, int bone) {
  const ZLnkBoneSlot* slot = GetBoneSlot(bone);
  return slot && (slot->flags & ZLnkBoneSlot::Driven) && slot->job && pattern &&
         WildcardCompare(slot->job->name, pattern) == 0;
}

bool ZLNKOBJ::IsPlayingAnim(const char* pattern, int bone) { return IsBonePlayingAnim(pattern, bone); }

// Modify frames ------------------------------------------------------------------------------------------

void ZLNKOBJ::AddPoseFrame(const ZAnimRecord* header, float value, float p, bool valueIsFrame, const u32* q) {
  const ZAnimFile* set = header ? SetOf(header) : nullptr;
  if (!set || !m_boneModifier) return;
  // A fraction is scaled by the length of the animation: 0.5 of frames 10 to 50 is frame 20,
  // counted from the first.
  const float frame = valueIsFrame ? value : value * float(header->LastFrame() - header->FirstFrame());
  m_boneModifier->AddFrame(ActivateAnimSegment(header), m_ownAnimState->TrackSetFor(header, *set), frame, p,
                           q);
}

void ZLNKOBJ::SetAimAnim(const ZAnimRecord* header) {
  const ZAnimFile* set = header ? SetOf(header) : nullptr;
  if (!set) return SetAimTracks(0, nullptr);
  SetAimTracks(m_ownAnimState->TrackSetFor(header, *set), ActivateAnimSegment(header));
}

void ZLNKOBJ::AddPoseFrames(const ZAnimRecord* a, float fractionA, const ZAnimRecord* b, float fractionB,
                            float p, float q) {
  // The pair must be queued one directly after the other, because the flags of the first refer to
  // the frame that follows it. The weights cross over: a is queued with q and b with p.
  AddPoseFrame(a, fractionA, q, false, &PartnerFlags);
  AddPoseFrame(b, fractionB, p, false, nullptr);
}

// The per-frame step ----------------------------------------------------------------------------------

float ZLNKOBJ::JobFrameNow(const ZLnkAnimJob& job, ZTime now) const {
  const double rate = std::floor(double(job.header->FramesPerSecond()) * double(job.speed) * 1024.0);
  // A rate or a frame count of 0 holds the start frame.
  if (!(std::fabs(rate) < MaxRate) || rate == 0.0 || job.frameCount == 0) return job.frame;
  const s64 a = s64(rate);
  const s64 b = ZTimeTruncatedTicks(job.startTime);
  // Subtracted as unsigned words and then read as signed, so the result stays right when the tick
  // counter wraps: from 0xFFFFFFFB to 5 is 10 ticks. A start slightly ahead of now gives a small
  // negative time.
  const s64 elapsed = s32(u32(now) - u32(b));
  return float(double((a * elapsed) >> 10) / 1024.0);
}

// False means that the pass was cut short because a callback removed the job, the table or the
// object; the rest of the frame's job work must then be skipped. endReached is set if any job is
// at its end, and is not cleared here.
bool ZLNKOBJ::TickJobs(ZTime now, bool* endReached) {
  LINKREFTAB* table = m_jobs;
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    ZLnkAnimJob* job = JobOf(record);
    ZLnkAnimGuard guard(this, job);
    if (job->boneCount == ZLnkAnimJob::Ended) {
      job->ClearCallbacks(true);
      if (guard.JobGone() || m_jobs != table) return false;
      // Released bones may still point at this job, and their pointers must go before the record
      // does.
      for (ZLnkBoneSlot& slot : m_slots) slot.job = slot.job == job ? nullptr : slot.job;
      table->RemoveAt(&it);
      continue;
    }
    if (job->boneCount == ZLnkAnimJob::Queued) continue;
    job->previousFrame = job->frameCopy;
    job->frame = job->frameCopy = JobFrameNow(*job, now);
    job->RunCallbacks(job->frame);
    if (guard.JobGone() || m_jobs != table) return false;
    // Written as a negation so that a frame which is not a number also counts as an end. The job
    // is not ended here: EndBones and TakeRootMotion release its bones, which ends it.
    if (!(job->frame < job->endFrame)) *endReached = true;
    // With a counter of 1 and 30 frames, nothing happens until frame 30; the counter then becomes
    // 2 and waits for frame 60.
    if (job->frameCount == 0 || WholeLoops(std::floor(job->frame), float(job->frameCount)) != m_loopCounter)
      continue;
    ++m_loopCounter;
    const u32 flags = job->header->Flags();
    if (AreAnimSoundsDone()) StopAnimSound(job->name, flags);
    // A sound still playing from the loop before plays on: a loop starts it again only once its
    // channel is done.
    if (!*endReached && IsAnimSoundDone(m_soundChannels[ChannelOf(flags)])) StartAnimSound(job->name, flags);
    if (guard.JobGone() || m_jobs != table) return false;
  }
  return true;
}

// Bones whose job reached its end show its end frame and fall back; bone 0 ends with the root motion.
bool ZLNKOBJ::EndBones() {
  ZLnkAnimGuard guard(this, nullptr);
  // The root is left out, because its last motion must be measured by TakeRootMotion before the
  // bone is let go.
  for (int bone = 1; bone < m_boneCount; ++bone) {
    ZLnkBoneSlot& slot = m_slots[size_t(bone)];
    const ZLnkAnimJob* job = slot.job;
    if (!(slot.flags & ZLnkBoneSlot::Driven) || !job || job->frame < job->endFrame) continue;
    const bool whole = job->endFrame == float(job->frameCount) || job->frameCount == 0;
    // An end of 75 in a 30-frame animation shows frame 15. An end equal to the frame count is kept
    // as it is, since the remainder would turn the last frame into the first.
    slot.frame = whole ? job->endFrame : std::fmod(job->endFrame, float(job->frameCount));
    if (!ReleaseBone(bone, true) || guard.Broken()) return false;
  }
  return true;
}

void ZLNKOBJ::SampleRoot(float frame, ZMat3* rot, ZVec3* pos) {
  const u32 track = m_slots.empty() ? 0 : m_slots[0].trackHandle;
  ZQuat q;
  m_ownAnimState->SampleTrack(track, frame, &q, pos);
  QuatToMat3(*rot, q);
}

// Gives the motion from the stored root pose to the one at this frame, seen from the stored pose,
// and then stores the new one. Calls must therefore follow the order of play: from x = 3 to x = 5
// without a turn gives 2, and the same frame asked again gives 0.
void ZLNKOBJ::RootDelta(float frame, ZMat3* rot, ZVec3* pos) {
  m_slots[0].frame = frame;
  ZMat3 r;
  ZVec3 p;
  SampleRoot(frame, &r, &p);
  if (m_slots[0].flags & ZLnkBoneSlot::Blending) {
    BlendDelta(r, p, rot, pos);
  } else {
    Mat3MultiplyTransposedTo(*rot, r, m_rootPose.mat);
    *pos = m_rootPose.mat.ParentToLocal(p - m_rootPose.pos);
  }
  // Updated during a blend too, although BlendDelta does not use it, so that the plain steps after
  // the blend go on from the right pose.
  m_rootPose.mat = r;
  m_rootPose.pos = p;
}

// The way from the object's placement now to where the blend puts it at this root pose.
void ZLNKOBJ::BlendDelta(const ZMat3& r, const ZVec3& p, ZMat3* rot, ZVec3* pos) {
  const ZLnkAnimJob* job = m_slots[0].job;
  const float range = m_blendEndFrame - m_blendStartFrame;
  // Runs from 0 at the blend's start frame to 1 at its end: from 10 to 20, frame 15 gives 0.5. An
  // empty range or a missing job gives 1, which puts the whole offset in at once and ends the
  // blend.
  float t = range > 0.0f && job ? (job->frame - m_blendStartFrame) / range : 1.0f;
  if (!(t < 1.0f)) {
    t = 1.0f;
    m_blendStartFrame = -1.0f;
    m_slots[0].flags &= ~ZLnkBoneSlot::Blending;
  }
  ZMat3 offset;
  Mat3Interpolate(offset, Identity(), m_blendOffset.mat, t);
  ZMat3 carried, target;
  Mat3MultiplyTo(carried, r, m_blendStart.mat);
  Mat3MultiplyTo(target, offset, carried);
  const ZVec3 targetPos =
      carried.LocalToParent(m_blendOffset.pos * t) + m_blendStart.mat.LocalToParent(p) + m_blendStart.pos;
  ZMat3 world;
  ZVec3 worldPos;
  // Measured from where the object really is and not from the last pose, so that a move made by
  // something else in between is evened out by the next step.
  GetWorldMatPos(&world, &worldPos);
  // The steps below use the transposed matrix as the inverse, which holds only for a pure
  // rotation.
  Mat3Orthonormalize(world);
  Mat3MultiplyTransposedTo(*rot, target, world);
  *pos = world.ParentToLocal(targetPos - worldPos);
}

// Bends the root motion so that the object arrives at the given placement after this many frames.
// It works out where the root track's pose at the end frame would put the object from here, and
// keeps the difference for BlendDelta to add bit by bit. If the track leads to x = 10 and 12 is
// wanted, the offset is 2, half of it added at the midpoint. False if no job drives the root.
bool ZLNKOBJ::BlendRootTo(const ZMat3& mat, const ZVec3& pos, float frames) {
  if (m_slots.empty() || !(m_slots[0].flags & ZLnkBoneSlot::Driven) || !m_slots[0].job) return false;
  ZLnkAnimJob* job = m_slots[0].job;
  // A job that saves its root motion for the end would give the blend no steps, so it moves frame
  // by frame from now on.
  job->flags &= ~LNKANIM_ROOTATEND;
  m_slots[0].flags |= ZLnkBoneSlot::Blending;
  m_blendStartFrame = job->frame;
  m_blendEndFrame = job->frame + frames;
  GetWorldMatPos(&m_blendStart.mat, &m_blendStart.pos);
  ZMat3 r;
  ZVec3 p;
  SampleRoot(m_blendEndFrame, &r, &p);
  ZMat3 reached;
  Mat3MultiplyTo(reached, r, m_blendStart.mat);
  const ZVec3 reachedPos = m_blendStart.mat.LocalToParent(p) + m_blendStart.pos;
  Mat3MultiplyTransposedTo(m_blendOffset.mat, mat, reached);
  m_blendOffset.pos = reached.ParentToLocal(pos - reachedPos);
  return true;
}

// The root job's motion since the last frame: to its frame in this loop, to its end, or over the
// loop ends it passed. False once the object is gone.
bool ZLNKOBJ::TakeRootMotion() {
  ZLnkAnimJob* job = m_slots[0].job;
  const float c = job->frame, p = job->previousFrame, count = float(job->frameCount);
  const s64 n = WholeLoops(c, count), m = WholeLoops(p, count);
  // The product is formed in double, so that a high loop number costs less precision in the
  // remaining frame.
  const float local = count > 0.0f ? c - float(double(n) * double(count)) : c;
  ZMat3 rot;
  ZVec3 pos;
  if (c < job->endFrame && n == m) {
    RootDelta(local, &rot, &pos);
  } else if (!(c < job->endFrame)) {
    const bool whole = job->endFrame == count || count <= 0.0f;
    // Measured only up to the end frame, however far the clock has run past it, so the object
    // stops where the animation does.
    RootDelta(whole ? job->endFrame : std::fmod(job->endFrame, count), &rot, &pos);
    m_rootRotDelta = rot;
    m_rootPosDelta = pos;
    // The deltas are stored before this call, since the release may tell the job's end and remove
    // the object.
    return ReleaseBone(0, true);
  } else {
    // Wrapped: to the loop's end, every whole loop between (each from the identity), then from the
    // loop's start into the new loop, each step going on from where the one before ended.
    ZMatPos motion;
    // Going from frame 25 to 95 of a 30-frame loop: first 25 to 30, then two whole loops, then 0
    // to 5. The root pose is set to the identity at each loop start, because otherwise the jump
    // from the last key to the first would count as motion backwards.
    RootDelta(count, &motion.mat, &motion.pos);
    m_rootPose = {Identity(), {}};
    ZMatPos loop;
    RootDelta(count, &loop.mat, &loop.pos);
    motion = Then(motion, Repeated(loop, std::max<s64>(n - m - 1, 0)));
    m_rootPose = {Identity(), {}};
    ZMatPos last;
    RootDelta(local, &last.mat, &last.pos);
    motion = Then(motion, last);
    rot = motion.mat;
    pos = motion.pos;
  }
  m_rootRotDelta = rot;
  m_rootPosDelta = pos;
  return true;
}

// Driven bones show their job's track and frame to the pose composition; others the frame they
// ended at.
void ZLNKOBJ::ShowBones() {
  for (int bone = 0; bone < m_boneCount && size_t(bone) < m_boneAnims.size(); ++bone) {
    const ZLnkBoneSlot& slot = m_slots[size_t(bone)];
    ZBoneAnimState& state = m_boneAnims[size_t(bone)];
    if ((slot.flags & ZLnkBoneSlot::Driven) && slot.job) {
      state.track = slot.trackHandle;
      state.currentFrame = slot.job->frame;
      state.length = float(slot.job->frameCount);
    } else {
      state.currentFrame = slot.frame;
    }
  }
}

// Does the object's animation work for one frame, leaving the root's motion in the two delta
// members. True means that there is motion to apply, from the root job or the bone modifier. False
// also covers an object that was removed on the way, so a caller that goes on using it needs a
// check of its own.
bool ZLNKOBJ::UpdateAnims() {
  m_rootRotDelta.SetIdentity();
  m_rootPosDelta = {};
  ZLnkAnimGuard guard(this, nullptr);
  bool endReached = false;
  bool whole = !m_jobs || TickJobs(EngineNow(), &endReached);
  if (guard.OwnerGone()) return false;
  // The sounds are carried once the frame's root motion is known.
  const bool carrySounds = whole;
  if (whole && endReached) {
    whole = EndBones();
    if (guard.OwnerGone()) return false;
  }
  // Read after EndBones, whose messages may have given the root another job.
  const ZLnkAnimJob* root = m_slots.empty() ? nullptr : m_slots[0].job;
  bool moved = false;
  // A job that keeps its root motion for the end is skipped until an end is reached. The stored
  // root pose stays where it was meanwhile, so the one delta taken then covers the way from there.
  if (whole && m_jobs && root && (m_slots[0].flags & ZLnkBoneSlot::Driven) &&
      (endReached || !(root->flags & LNKANIM_ROOTATEND))) {
    const bool alive = TakeRootMotion();
    if (!alive || guard.OwnerGone()) return false;
    ShowBones();
    // Runs after ShowBones and with the deltas already filled, since it is handed both and may
    // change them before they are applied.
    if (m_boneModifier) m_boneModifier->Update(this, &m_rootRotDelta, &m_rootPosDelta);
    moved = true;
  } else {
    ShowBones();
    moved = m_boneModifier && m_boneModifier->Update(this, &m_rootRotDelta, &m_rootPosDelta);
  }
  if (carrySounds && !guard.OwnerGone()) UpdateAnimSounds();
  return moved;
}
