// Pose composition: the channels each bone samples this frame (base animation, queued layers and
// their partners, aiming), the sampling with cross-fades from the bone history, the look-at and the
// player's spine twist, the model-space pass and the ragdoll's bones. Channels and history are flat
// per-bone arrays; nothing here allocates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zragdoll.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmath.h"
#include "engine/zstdlib/zrayrect.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Degree = Pi / 180.0f;
// Turns radians into key frames: a full turn spans 64 frames, so 90 degrees (Pi / 2) gives 16 and
// 45 degrees gives 8.
constexpr float FramesPerTurn = 64.0f / (2.0f * Pi);
// The aim origin: this far along the aiming hand's axis, or at this height without an aim height.
constexpr float HandReach = 55.0f;
constexpr float DefaultAimHeight = 113.0f;
// A history without a track starts its fade this long ago: no fade.
constexpr ZTime NoFadeStart = -1024000;
// Look-at.
constexpr float LookTurnRate = 4.0f * Pi;
constexpr float LookSideLimit = 70.0f * Degree;
constexpr float LookDownLimit = 60.0f * Degree;
constexpr float LookUpLimit = 40.0f * Degree;
constexpr float LookReferenceLow = 0.4f;
constexpr u32 SmallTwistFlag = 0x400;
constexpr float SmallTwist = 0.15f;
constexpr float LargeTwist = 0.35f;
constexpr float CorrectionLift = 10.0f;
constexpr const char* UncorrectedClass = "Vanguard2";
constexpr ZVec3 Up = {0.0f, 1.0f, 0.0f};

// Without a system interface the step is 0, so the look direction set in ApplyLookAt gets no turn
// for that frame.
float FrameTime() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

// The frame whose composition with m is the identity (m orthonormal).
ZMat3 InverseFrame(const ZMat3& m) {
  // Identity times the transpose of m is just the transpose, which equals the inverse only while
  // the rows of m are unit length and perpendicular. A scaled matrix would come back wrongly
  // scaled.
  ZMat3 identity, inverse;
  identity.SetIdentity();
  Mat3MultiplyTransposedTo(inverse, identity, m);
  return inverse;
}

// The local record placed in the parent's model frame.
ZMatPos PlaceInParent(const ZMatPos& local, const ZMatPos& parent) {
  ZMat3 rotation;
  // The two arguments differ in form: the local record holds a quaternion in the bytes of its
  // matrix, while parent.mat must already be a real matrix. Rotations compose child first, then
  // parent, and the position is turned by the parent before the parent's position is added.
  QuatToMat3(rotation, ZBoneModifyBase::BoneRotation(local));
  ZMatPos model;
  Mat3MultiplyTo(model.mat, rotation, parent.mat);
  model.pos = parent.mat.LocalToParent(local.pos) + parent.pos;
  return model;
}

// The parent whose model record a bone is placed in: its own, else the root.
int ParentForPose(const ZSkeletonData* skeleton, int bone) {
  // The root itself also answers 0, so a loop that climbs with this must stop at bone 0 on its
  // own.
  int parent = skeleton ? skeleton->ParentOf(bone) : -1;
  return parent >= 0 ? parent : 0;
}

// Brings a time into the clip: with length 10, 23 becomes 3, and -3 stays -3 after fmod and is
// lifted to 7. A length of 0 or less returns the time unchanged, since fmod by zero gives no
// number.
float WrapTime(float time, float length) {
  if (length <= 0.0f) return time;
  float wrapped = std::fmod(time, length);
  return wrapped < 0.0f ? wrapped + length : wrapped;
}

// Calls visit(track, bone) for every track of the set whose bone id maps to a bone of the count other
// than the root.
template <class Visit>
void ForEachTrackBone(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, u32 trackSet, int boneCount,
                      Visit visit) {
  int tracks = animSet->GetTrackCount(trackSet);
  for (int t = 0; t < tracks; ++t) {
    u32 track = animSet->GetTrack(trackSet, t);
    u8 bone = skeleton->MapByte(animSet->GetTrackBoneId(track));
    // Callers index channels, offsets and records with the bone, so the test against the count
    // keeps those accesses within m_boneCount. Bone 0 is left out because the root is never
    // sampled from a track.
    if (bone != 0 && bone != ZSkeletonData::NoBone && bone < boneCount) visit(track, bone);
  }
}

ZMat3 MulRest(const ZSkeletonData* skeleton, int bone, const ZMat3& model) {
  // The rest rotation goes first, the model matrix second. ApplyLookAt relies on this order when
  // it takes the head's rest rotation out again.
  ZMat3 out;
  Mat3MultiplyTo(out, skeleton->RestRotation(bone), model);
  return out;
}

}  // namespace

// Records ----------------------------------------------------------------------------------------------

void ZBoneModifyBase::CopyBoneRotation(ZMatPos* bone, const ZQuat& rotation) {
  // The quaternion overlays the first bytes of the matrix and leaves the remaining ones as they
  // were. Until ToModelSpace has run, the mat of a bone other than the root must therefore be read
  // through BoneRotation and not as a matrix.
  memcpy(static_cast<void*>(&bone->mat), &rotation, sizeof rotation);
}

ZQuat ZBoneModifyBase::BoneRotation(const ZMatPos& bone) {
  ZQuat q;
  memcpy(&q, &bone.mat, sizeof q);
  return q;
}

// Works only while the bones are still parent-relative. It collects the chain upwards, then places
// it downwards: for 5 below 2 below the root the chain is {5, 2}, so 2 is placed in the root and 5
// in that result. Once ToModelSpace has run, the records are matrices and this would misread them
// as quaternions.
ZMatPos ZBoneModifyBase::ModelBoneMatrix(const ZMatPos* bones, int bone, const ZSkeletonData* skeleton) {
  int count = skeleton ? skeleton->boneCount : 1;
  int chain[MaxRagdollBones + 160];
  int length = 0;
  // From the bone up to (not including) the root; a damaged chain ends where it loops.
  for (int b = bone; b > 0 && length < count && length < int(std::size(chain));
       b = ParentForPose(skeleton, b))
    chain[length++] = b;
  // The root's record is used as it stands, as a real matrix and model position. A bone of 0 or
  // less leaves the chain empty and answers the root.
  ZMatPos model = bones[0];
  while (length > 0) model = PlaceInParent(bones[chain[--length]], model);
  return model;
}

void ZBoneModifyBase::SetBoneFromModel(ZMatPos* bones, int bone, const ZMat3& wanted,
                                       const ZSkeletonData* skeleton) {
  // The root has no parent to be relative to, and its record holds a matrix that a quaternion
  // would partly overwrite.
  if (bone <= 0) return;
  ZMatPos parent = ModelBoneMatrix(bones, ParentForPose(skeleton, bone), skeleton);
  ZMat3 local;
  // A model matrix is local times parent, so the local rotation is the wanted matrix times the
  // parent's inverse. Only the rotation is stored back; the bone keeps its local position.
  Mat3MultiplyTo(local, wanted, InverseFrame(parent.mat));
  ZQuat q;
  Mat3ToQuat(q, local);
  CopyBoneRotation(&bones[bone], q);
}

// Converts in place from the low indices up, so the parent's record is already a model matrix when
// a child reads it. It must run once per pose: a second run would read the finished matrices as
// quaternions. Bone 0 is skipped because it is in model space from the start.
void ZBoneModifyBase::ToModelSpace(ZMatPos* bones, const ZSkeletonData* skeleton) {
  if (!skeleton) return;
  for (int i = 1; i < skeleton->boneCount; ++i) {
    int parent = ParentForPose(skeleton, i);
    // Parents come before their children; one that does not is taken as the root.
    bones[i] = PlaceInParent(bones[i], bones[parent < i ? parent : 0]);
  }
}

// The whole pass -----------------------------------------------------------------------------------

void ZBoneModifyBase::ComposePose(ZLNKOBJ* character, ZMatPos* bones, ZBoneHistory* history,
                                  ZBoneChannel* channels) {
  const ZSkeletonData* skeleton = character->GetSkeleton();
  ZBoneAnimSet* animSet = character->GetAnimState();
  if (IsAnimDriven()) {
    // The channels are built before anything is sampled, so an aim that starts at the hand reads
    // the hand's record as the caller's array held it on entry.
    BuildChannels(animSet, skeleton, channels, character, bones);
    SampleChannels(animSet, bones, history, channels);
    // The look-at reads and writes parent-relative quaternions, so it has to come after the
    // sampling and before the model-space pass.
    ApplyLookAt(bones, skeleton, character);
    ToModelSpace(bones, skeleton);
  } else if (!m_ragdoll) {
    // With a ragdoll present the stored pose is not fetched, because ApplyRagdollBones has the
    // ragdoll write the bones instead.
    character->GetStoredPose(bones);
  }
  ApplyRagdollBones(bones, skeleton, character);
  // The bounds come last so that they include the ragdoll's bones or the player's correction.
  if (skeleton) UpdateBoneBounds(bones, skeleton->boneBoxes);
}

// Channels -----------------------------------------------------------------------------------------

void ZBoneModifyBase::FillBaseChannels(ZBoneChannel* channels, ZLNKOBJ* character) {
  for (int i = 1; i < m_boneCount; ++i) {
    const ZBoneAnimState* anim = character->GetBoneAnim(i);
    // A bone without animation state keeps its zeroed channel. Track 0 then makes SampleBone
    // repeat the pose in the history.
    if (!anim) continue;
    ZBoneChannel& channel = channels[i];
    channel.track = anim->track;
    channel.crossFade = anim->crossFade;
    // A locked bone runs on its own loop time, wrapped to the clip's length, and the layers
    // applied before the aim pass it by. Other bones take the current frame as it is.
    if (anim->flags & ZBoneAnimState::LockMask) {
      channel.locked = 1;
      channel.time = WrapTime(anim->loopTime, anim->length);
    } else {
      channel.time = anim->currentFrame;
    }
  }
}

void ZBoneModifyBase::BuildChannels(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton,
                                    ZBoneChannel* channels, ZLNKOBJ* character, ZMatPos* bones) {
  if (!IsAnimDriven()) return;
  // Zero is a meaningful start: no track, no partner, no offset, not locked. The max keeps a
  // negative count from turning into a huge size.
  memset(static_cast<void*>(channels), 0, sizeof(ZBoneChannel) * size_t(std::max(m_boneCount, 0)));
  FillBaseChannels(channels, character);
  // Only the base animation remains for such a character. Clearing the look weight here also makes
  // ApplyLookAt return early later in the same pass.
  if (character->SuppressesLayers()) {
    m_layerCount = 0;
    m_aimWeight = 0.0f;
    m_lookWeight = 0.0f;
    return;
  }
  ZEngineDataBase* database = EngineDataBase();
  // ApplyLookAt clears both weights at the end of each pass, so a paused frame takes the values
  // saved there and the head and the aim hold their pose.
  if (database && database->IsPaused()) {
    m_lookWeight = m_lastLookWeight;
    m_aimWeight = m_lastAimWeight;
  }
  if (!animSet || !skeleton) return;
  // Splits the layers around the aim at the first one flagged StopHere. With five layers and the
  // flag on the third, layers 0 and 1 go under the aim and 2 to 4 over it. Without a flagged layer
  // stop equals the count, and the second ApplyLayers call has nothing to do.
  int stop = 0;
  while (stop < m_layerCount &&
         !(m_layers[stop].flags && (*m_layers[stop].flags & ZBoneModifyLayer::StopHere)))
    ++stop;
  ApplyLayers(animSet, skeleton, channels, character, 0, stop, false);
  if (m_aimWeight != 0.0f && character->GetAimTracks())
    ApplyAim(animSet, skeleton, channels, character, bones);
  ApplyLayers(animSet, skeleton, channels, character, stop, m_layerCount, true);
}

void ZBoneModifyBase::ApplyLayers(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton,
                                  ZBoneChannel* channels, ZLNKOBJ* character, int first, int end, bool last) {
  for (int i = first; i < end; ++i) {
    const ZBoneModifyLayer& layer = m_layers[i];
    ApplyLayerTracks(animSet, skeleton, channels, layer, character, last);
    // The flagged layer uses up its successor: ++i hands the next layer over as a partner and the
    // loop then steps past it, so it is not applied as a layer of its own. On the last layer of
    // the range the flag has no effect, and layers above the aim are never paired.
    bool partnered = !last && layer.flags && (*layer.flags & ZBoneModifyLayer::PartnerNext) && i + 1 < end;
    if (partnered) ApplyPartnerTracks(animSet, skeleton, channels, m_layers[++i]);
  }
}

void ZBoneModifyBase::ApplyLayerTracks(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton,
                                       ZBoneChannel* channels, const ZBoneModifyLayer& layer,
                                       ZLNKOBJ* character, bool last) {
  ForEachTrackBone(animSet, skeleton, layer.trackSet, m_boneCount, [&](u32 track, int bone) {
    ZBoneChannel& channel = channels[bone];
    // A locked bone keeps its base track here; the layers above the aim replace it regardless.
    if (!last && channel.locked) return;
    // Plain overwriting: where several layers have a track for the same bone, the one later in the
    // queue decides.
    channel.track = track;
    channel.time = layer.startTime;
    channel.crossFade = layer.crossFade;
    // The channel keeps a pointer into the layer's array, so that array has to stay alive until
    // SampleChannels has run.
    channel.offset = layer.offsets ? &layer.offsets[bone] : nullptr;
    if (last) return;
    if (ZBoneAnimState* anim = character->GetBoneAnim(bone)) anim->layerTookOver = true;
  });
}

void ZBoneModifyBase::ApplyPartnerTracks(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton,
                                         ZBoneChannel* channels, const ZBoneModifyLayer& partner) {
  ForEachTrackBone(animSet, skeleton, partner.trackSet, m_boneCount, [&](u32 track, int bone) {
    ZBoneChannel& channel = channels[bone];
    channel.partnerTrack = track;
    channel.partnerTime = partner.startTime;
    // The partner's crossFade serves as a blend weight and not as a fade time: 0 shows the first
    // track alone, 1 the partner alone.
    channel.partnerWeight = partner.crossFade;
  });
}

// The clip holds one vertical sweep per horizontal angle, at these frame offsets from b: 195 at 15
// degrees, 130 at 45, 0 at 90, 65 at 135 and 260 at 165. Each branch blends the two sweeps around
// w, the weight being the partner's share. At 112.5 degrees the times are b + 65 and b with weight
// 0.5.
void ZBoneModifyBase::AimKeyTimes(float w, float b, float* time, float* partnerTime, float* weight) {
  w = std::clamp(w, 15.0f * Degree, 165.0f * Degree);
  // Neighbouring branches agree where they meet, so the aim does not jump: at 90 degrees both give
  // sweep 0 in full, at 135 both give 65 and at 45 both give 130. A changed offset must be changed
  // on both sides of its boundary.
  if (w >= 90.0f * Degree && w <= 135.0f * Degree) {
    *time = b + 65.0f, *partnerTime = b, *weight = 1.0f - (w - 90.0f * Degree) / (45.0f * Degree);
  } else if (w >= 45.0f * Degree && w <= 90.0f * Degree) {
    *time = b + 130.0f, *partnerTime = b, *weight = (w - 45.0f * Degree) / (45.0f * Degree);
  } else if (w >= 135.0f * Degree) {
    *time = b + 260.0f, *partnerTime = b + 65.0f, *weight = 1.0f - (w - 135.0f * Degree) / (30.0f * Degree);
  } else {
    *time = b + 195.0f, *partnerTime = b + 130.0f, *weight = (w - 15.0f * Degree) / (30.0f * Degree);
  }
}

// The aim's key times: from the origin (the aiming hand, else the character at the aim height) to
// the target, its horizontal angle from the character's side axis and its vertical frame base.
ZBoneModifyBase::AimKeys ZBoneModifyBase::AimKeysFor(ZLNKOBJ* character, const ZSkeletonData* skeleton,
                                                     const ZMatPos* bones) {
  ZVec3 origin = {0.0f, m_aimHeight != 0.0f ? m_aimHeight : DefaultAimHeight, 0.0f};
  int hand = skeleton->named.aimHand;
  if ((skeleton->named.flags & ZNamedBones::AimHandIsOrigin) && hand > 0 && hand < m_boneCount)
    origin = bones[hand].pos + bones[hand].mat.ZAxis() * HandReach;
  // The fallback origin stands on the character's own axis, so the target is taken relative to the
  // character.
  ZVec3 v = m_aimTarget - origin;
  float flat = std::sqrt(v.x * v.x + v.z * v.z);
  // A target straight above or below has no horizontal direction; it counts as 90 degrees, the
  // middle of the range, which also avoids dividing by zero. The clamp keeps rounding from pushing
  // the ratio outside the domain of acos.
  float w = flat > 0.0f ? std::acos(std::clamp(v.x / flat, -1.0f, 1.0f)) : Pi / 2.0f;
  float b = std::atan2(v.y, flat) * FramesPerTurn;
  // A player-controlled character gets a single key, the horizontal angle in frames (90 degrees is
  // frame 16), without a partner. The vertical angle plays no part there.
  AimKeys keys = {w * FramesPerTurn, 0.0f, 0.0f, false};
  if (character->IsPlayerControlled()) return keys;
  AimKeyTimes(w, b, &keys.time, &keys.partnerTime, &keys.weight);
  keys.partner = true;
  return keys;
}

void ZBoneModifyBase::ApplyAim(ZBoneAnimSet* animSet, const ZSkeletonData* skeleton, ZBoneChannel* channels,
                               ZLNKOBJ* character, const ZMatPos* bones) {
  u32 aimSet = character->GetAimTracks();
  const ZBoneOffset* records = character->GetAimRecords();
  AimKeys keys = AimKeysFor(character, skeleton, bones);
  ForEachTrackBone(animSet, skeleton, aimSet, m_boneCount, [&](u32 track, int bone) {
    ZBoneChannel& channel = channels[bone];
    // While the aim is held, the track and time that the base animation or the layers chose stay
    // in place and only the cross-fade changes.
    if (m_aimHold) {
      channel.crossFade = AimHoldCrossFade;
      return;
    }
    channel.track = track;
    channel.time = keys.time;
    // The partner is the same track at a second time, which blends two sweeps of one clip. A 0
    // makes SampleBone skip the blend.
    channel.partnerTrack = keys.partner ? track : 0;
    channel.partnerTime = keys.partnerTime;
    channel.partnerWeight = keys.weight;
    channel.offset = records ? &records[bone] : nullptr;
    channel.crossFade = m_aimCrossFade;
  });
}

// Sampling -----------------------------------------------------------------------------------------

void ZBoneModifyBase::SampleChannels(ZBoneAnimSet* animSet, ZMatPos* bones, ZBoneHistory* history,
                                     const ZBoneChannel* channels) {
  if (!IsAnimDriven()) return;
  // Starts at 1: the root's record passes through as the caller gave it, and the later steps use
  // it as a matrix.
  for (int i = 1; i < m_boneCount; ++i) SampleBone(&bones[i], &history[i], animSet, channels[i]);
}

void ZBoneModifyBase::SampleBone(ZMatPos* bone, ZBoneHistory* history, ZBoneAnimSet* animSet,
                                 const ZBoneChannel& channel) {
  if (!IsAnimDriven()) return;
  // Nothing to sample, so the bone repeats its last output. The history stays untouched, and a
  // track that returns unchanged does not start a new fade.
  if (!channel.track || !animSet) {
    CopyBoneRotation(bone, history->rotation);
    bone->pos = history->position;
    return;
  }
  ZQuat rotation;
  ZVec3 position;
  animSet->SampleTrack(channel.track, channel.time, &rotation, &position);
  if (channel.partnerTrack) {
    ZQuat partnerRotation;
    ZVec3 partnerPosition;
    animSet->SampleTrack(channel.partnerTrack, channel.partnerTime, &partnerRotation, &partnerPosition);
    QuatSlerp(rotation, rotation, partnerRotation, channel.partnerWeight);
    position = Vec3Lerp(position, partnerPosition, channel.partnerWeight);
  }
  // The offset is added after the partner blend, so it applies in full whatever the partner's
  // weight.
  if (channel.offset) {
    rotation = QuatProduct(rotation, channel.offset->rotation);
    position += channel.offset->position;
  }
  ZTime now = EngineNow();
  if (history->track != s32(channel.track)) {
    // A change of track restarts the fade now. A bone that never had a track has no pose worth
    // fading from, so its start is set far enough back that t begins near 1000 and the track shows
    // at once.
    history->time = history->track != 0 ? now : NoFadeStart;
    history->track = s32(channel.track);
  }
  // The subtraction is done unsigned, so the difference stays right when the clock's value wraps.
  float t = float(s32(u32(now) - u32(history->time))) / 1024.0f;
  // With a cross-fade of 0 an elapsed time of 0 or more fails this test, which also keeps the
  // division below from meeting a zero.
  if (t < channel.crossFade) {
    float u = t / channel.crossFade;
    // Squaring makes the fade start gently: halfway through, u is 0.25. The history holds the
    // previous blended output and not the old track, so u is the share of the remaining gap closed
    // in this frame.
    u *= u;
    QuatSlerp(rotation, history->rotation, rotation, u);
    position = Vec3Lerp(history->position, position, u);
  }
  // Stored after the fade, because the next frame blends from what was actually shown.
  history->rotation = rotation;
  history->position = position;
  CopyBoneRotation(bone, rotation);
  bone->pos = position;
}

// Look-at ------------------------------------------------------------------------------------------

void ZBoneModifyBase::TwistSpine(ZMatPos* bones, const ZSkeletonData* skeleton, ZLNKOBJ* character) {
  int spine = skeleton->named.spine;
  if (spine <= 0 || spine >= m_boneCount) return;
  ZVec3 h = {m_lookTarget.x, 0.0f, m_lookTarget.z};
  h.NormalizeUnlessZero();
  const ZMat3& root = bones[0].mat;
  // Expresses the horizontal direction in the root's axes, with r[2] as x and r[0] as z, so the
  // twist depends on where the target lies relative to the body.
  h = {Vec3Dot(h, root.r[2]), Vec3Dot(h, root.r[1]), Vec3Dot(h, root.r[0])};
  float k = (character->GetPlayerStateFlags() & SmallTwistFlag) ? SmallTwist : LargeTwist;
  // The angle away from the negative z direction, of which the spine takes a share: a target 90
  // degrees to the side twists it by 31.5 degrees with LargeTwist and 13.5 with SmallTwist. The
  // side of the target then decides the sign.
  float alpha = std::acos(std::clamp(-h.z, -1.0f, 1.0f)) * k;
  if (h.x > 0.0f) alpha = -alpha;
  ZMat3 rotation;
  QuatToMat3(rotation, BoneRotation(bones[spine]));
  Mat3RotateColumnsEuler(rotation, ZVec3{-alpha, 0.0f, 0.0f} * m_lookWeight);
  ZQuat q;
  Mat3ToQuat(q, rotation);
  CopyBoneRotation(&bones[spine], q);
}

// The look direction within the head's reach: in the upright frame of the reference (the look
// reference bone's model matrix) for the player, in model space otherwise.
ZVec3 ZBoneModifyBase::LimitLookDirection(ZVec3 d, const ZMat3* reference) {
  // Built from the reference's r[2] and the world's up, so a leaning body does not tilt the limits
  // with it. It is filled and used only when a reference is given.
  ZMat3 upright = {};
  if (reference) {
    upright.r[1] = Up;
    upright.r[2] = Vec3Cross(reference->r[2], Up);
    upright.r[2].NormalizeUnlessZero();
    upright.r[0] = Vec3Cross(upright.r[2], Up);
    d = {Vec3Dot(d, upright.r[2]), Vec3Dot(d, upright.r[1]), Vec3Dot(d, upright.r[0])};
  }
  // Forward is negative z. Folding the sign away brings a target behind the head round to the
  // front, and the negation after the test restores the forward sign: z of 0.5 and -0.5 are
  // treated alike.
  d.z = std::fabs(d.z);
  RayRectTest(&d, LookSideLimit, LookDownLimit, LookSideLimit, LookUpLimit, nullptr);
  d.z = -d.z;
  if (reference) d = upright.r[2] * d.x + upright.r[1] * d.y + upright.r[0] * d.z;
  return d;
}

void ZBoneModifyBase::ApplyLookAt(ZMatPos* bones, const ZSkeletonData* skeleton, ZLNKOBJ* character) {
  if (!IsAnimDriven()) return;
  if (m_aimWeight != 0.0f && character->IsPlayerControlled() && skeleton && skeleton->referencePose &&
      m_boneCount > 1)
    CopyBoneRotation(&bones[1], skeleton->referencePose[1].rotation);
  // Saved before the weight can be reduced further down, so a paused frame that starts from it
  // does not apply the reduction twice.
  m_lastLookWeight = m_lookWeight;
  m_lastAimWeight = m_aimWeight;
  if (m_lookWeight == 0.0f) {
    // Forgetting the direction lets the next look begin straight at its target instead of turning
    // from an old one.
    m_lookDirection = {};
    m_aimWeight = 0.0f;
    return;
  }
  // The twist has to come before the head's model matrix is read, so that a head carried by the
  // spine is corrected from its twisted position.
  if (m_playerFlag && m_aimWeight != 0.0f && skeleton) TwistSpine(bones, skeleton, character);
  int head = skeleton ? skeleton->named.head : -1;
  if (head > 0 && head < m_boneCount) {
    ZMatPos headModel = ModelBoneMatrix(bones, head, skeleton);
    ZMat3 headMat = MulRest(skeleton, head, headModel.mat);
    ZVec3 wanted = m_lookTarget - headModel.pos;
    wanted.NormalizeUnlessZero();
    if (m_lookDirection.IsZero()) {
      m_lookDirection = wanted;
    } else {
      // Scales the turn with the frame's length, so the speed does not depend on the frame rate:
      // 1/60 of a second gives about 0.21.
      float t = LookTurnRate * FrameTime();
      Vec3Slerp(m_lookDirection, m_lookDirection, wanted, t, t);
    }
    ZMat3 reference;
    int lookRef = skeleton->named.lookReference;
    bool player = m_playerFlag && lookRef >= 0 && lookRef < m_boneCount;
    if (player) {
      reference = MulRest(skeleton, lookRef, ModelBoneMatrix(bones, lookRef, skeleton).mat);
      float y = reference.r[0].y;
      // Fades the look out as the reference tips over: full at y = 0.4, half at 0.3, nothing from
      // 0.2 down. At 0.4 the factor is exactly 1, so the fade sets in without a jump.
      if (y < LookReferenceLow) m_lookWeight *= std::max(0.0f, (y - 0.2f) * 5.0f);
    }
    ZVec3 d = LimitLookDirection(m_lookDirection, player ? &reference : nullptr);
    ZMat3 look;
    // Builds the head's axes around the look direction, with the side axis level because it is
    // perpendicular to the world's up.
    look.r[2] = d;
    look.r[1] = Vec3Cross(Up, d);
    look.r[1].NormalizeUnlessZero();
    look.r[0] = Vec3Cross(d, look.r[1]);
    // At full weight the look matrix is used directly. Otherwise the head turns part of the way
    // from its animated rotation, which includes the rest rotation just as look does.
    if (m_lookWeight != 1.0f) {
      ZQuat from, to, blended;
      Mat3ToQuat(from, headMat);
      Mat3ToQuat(to, look);
      QuatSlerp(blended, from, to, m_lookWeight);
      QuatToMat3(look, blended);
    }
    // The wanted model matrix without the head's rest rotation.
    ZMat3 model;
    // MulRest put the rest rotation on the left, so its inverse also goes on the left.
    // SetBoneFromModel then makes the result parent-relative again, as ToModelSpace expects.
    Mat3MultiplyTo(model, InverseFrame(skeleton->RestRotation(head)), look);
    SetBoneFromModel(bones, head, model, skeleton);
  }
  // Both weights last for one pass and have to be set again for the next.
  m_lookWeight = 0.0f;
  m_aimWeight = 0.0f;
}

// Ragdoll bones and the player's correction --------------------------------------------------------

void ZBoneModifyBase::ApplyRagdollBones(ZMatPos* bones, const ZSkeletonData* skeleton, ZLNKOBJ* character) {
  if (!IsAnimDriven() && m_ragdoll) {
    m_ragdoll->UpdateBones(bones);
    return;
  }
  // Reached by animated and stored poses alike, but it changes only a player-controlled character
  // whose layers are not suppressed.
  if (!m_playerFlag || !character->IsPlayerControlled() || character->SuppressesLayers() || !skeleton) return;
  const char* name = character->GetTypeName();
  if (name && StrCmpNoCase(name, UncorrectedClass) == 0) return;
  for (s32 bone : skeleton->named.correction) {
    // The bones are in model space by now, so moving one does not carry its children along; a bone
    // that should move has to be listed itself.
    if (bone >= 0 && bone < m_boneCount) bones[bone].pos.z += CorrectionLift;
  }
}
