#include "tools/scenewriter/characteranims.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zactorlocomotion.h"
#include "engine/geomsextend/zboneid.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zquat.h"
#include "tools/scenewriter/figurewriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// A pose of the figure: bends about the figure's own sideways axis in degrees (negative: the limb
// swings forward, the spine bends forward), and how far the pelvis sinks.
struct Pose {
  float spine = 0, head = 0;
  float leftArm = 0, rightArm = 0, leftForearm = 0, rightForearm = 0;
  float leftThigh = 0, rightThigh = 0, leftCalf = 0, rightCalf = 0;
  float pelvisDrop = 0;
};

// The kinds of motion, each a few poses at fractions of the animation.
enum class Motion {
  Still,
  Walk,
  Run,
  Sneak,
  Crouch,  // sneaking on the spot: low on bent knees
  Swim,
  Aim,
  AimTwo,
  Hold,
  Reload,
  HitFront,
  HitBack,
  DieForward,
  DieBackward,
  PickUp,
  Reach,  // taking out, putting away, dropping, pushing: the right arm reaches and comes back
  Point,
  Nod,
  Throw,
  Hoist,  // hauling a line down hand over hand, the arms raised
  Punch,
  Kick,
  TurnLeft,   // a step on the spot, the left foot first
  TurnRight,  // the right foot first
};

struct Key {
  float at;  // fraction of the animation
  Pose pose;
};

Pose Gait(float swing, float knee, float phase) {
  // phase 0..1 over a stride pair: the left leg forward at 0.25, back at 0.75.
  const float s = std::sin(phase * 2 * std::numbers::pi_v<float>);
  Pose pose;
  pose.leftThigh = -swing * s;
  pose.rightThigh = swing * s;
  pose.leftCalf = knee * std::max(0.0f, s);
  pose.rightCalf = knee * std::max(0.0f, -s);
  pose.leftArm = swing * 0.5f * s;
  pose.rightArm = -swing * 0.5f * s;
  return pose;
}

Pose Aiming() {
  Pose pose;
  pose.rightArm = -85;
  pose.leftArm = -70;
  pose.leftForearm = -25;
  return pose;
}

std::vector<Key> KeysOf(Motion motion) {
  auto gait = [](float swing, float knee) {
    std::vector<Key> keys;
    for (float at : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) keys.push_back({at, Gait(swing, knee, at)});
    return keys;
  };
  Pose aim = Aiming();
  switch (motion) {
    case Motion::Still:
      return {{0, {}}, {1, {}}};
    case Motion::Walk:
      return gait(25, 20);
    case Motion::Run:
      return gait(40, 45);
    case Motion::Sneak: {
      std::vector<Key> keys = gait(20, 30);
      for (Key& key : keys) {
        key.pose.spine = -20;
        key.pose.pelvisDrop = 15;
      }
      return keys;
    }
    case Motion::Crouch: {
      Pose low;
      low.pelvisDrop = 35;
      low.spine = -20;
      low.leftThigh = low.rightThigh = -55;
      low.leftCalf = low.rightCalf = 85;
      return {{0, low}, {1, low}};
    }
    case Motion::Swim: {
      std::vector<Key> keys = gait(15, 10);
      // Swimming strokes: the arms reach four times as far, against the legs.
      for (Key& key : keys) {
        key.pose.leftArm *= -4;
        key.pose.rightArm *= -4;
      }
      return keys;
    }
    case Motion::Aim:
      return {{0, aim}, {1, aim}};
    case Motion::AimTwo: {
      Pose two = aim;
      two.leftArm = -85;
      two.leftForearm = 0;
      return {{0, two}, {1, two}};
    }
    case Motion::Hold: {
      Pose hold;
      hold.rightArm = -30;
      hold.rightForearm = -50;
      hold.leftArm = -35;
      hold.leftForearm = -70;
      return {{0, hold}, {1, hold}};
    }
    case Motion::Reload: {
      Pose down = aim;
      down.rightArm = -40;
      down.leftArm = -20;
      down.leftForearm = -80;
      return {{0, aim}, {0.5f, down}, {1, aim}};
    }
    case Motion::HitFront:
    case Motion::HitBack: {
      Pose hit;
      hit.spine = motion == Motion::HitFront ? 20.0f : -20.0f;
      hit.head = hit.spine * 0.75f;
      hit.leftArm = hit.rightArm = hit.spine;
      return {{0, {}}, {0.3f, hit}, {1, {}}};
    }
    case Motion::DieForward:
    case Motion::DieBackward: {
      const float side = motion == Motion::DieForward ? -1.0f : 1.0f;
      Pose falling, lying;
      falling.pelvisDrop = 40;
      falling.spine = 40 * side;
      falling.leftCalf = falling.rightCalf = 60;
      falling.leftThigh = falling.rightThigh = -50;
      lying.pelvisDrop = 85;
      lying.spine = 85 * side;
      lying.head = 10 * side;
      lying.leftArm = lying.rightArm = 60 * side;
      return {{0, {}}, {0.4f, falling}, {1, lying}};
    }
    case Motion::PickUp: {
      Pose low;
      low.pelvisDrop = 35;
      low.spine = -55;
      low.leftThigh = low.rightThigh = -60;
      low.leftCalf = low.rightCalf = 90;
      low.rightArm = -60;
      return {{0, {}}, {0.5f, low}, {1, {}}};
    }
    case Motion::Reach: {
      Pose reach;
      reach.rightArm = -45;
      reach.rightForearm = -45;
      return {{0, {}}, {0.5f, reach}, {1, {}}};
    }
    case Motion::Point: {
      Pose point;
      point.rightArm = -90;
      return {{0, {}}, {0.3f, point}, {0.7f, point}, {1, {}}};
    }
    case Motion::Nod: {
      Pose nod;
      nod.head = -15;
      return {{0, {}}, {0.5f, nod}, {1, {}}};
    }
    case Motion::Throw: {
      Pose back, out;
      back.rightArm = 50;
      back.spine = 10;
      out.rightArm = -120;
      out.spine = -15;
      return {{0, {}}, {0.4f, back}, {0.7f, out}, {1, {}}};
    }
    case Motion::Hoist: {
      Pose left, right;
      left.leftArm = -160;
      left.rightArm = -110;
      left.rightForearm = -40;
      right.leftArm = -110;
      right.leftForearm = -40;
      right.rightArm = -160;
      return {{0, {}}, {0.15f, left}, {0.35f, right}, {0.55f, left}, {0.75f, right}, {1, {}}};
    }
    case Motion::Punch: {
      Pose punch;
      punch.rightArm = -90;
      punch.spine = -10;
      return {{0, {}}, {0.4f, punch}, {1, {}}};
    }
    case Motion::Kick: {
      Pose kick;
      kick.rightThigh = -80;
      kick.spine = 10;
      return {{0, {}}, {0.4f, kick}, {1, {}}};
    }
    case Motion::TurnLeft:
    case Motion::TurnRight: {
      // The turn itself is the actor's: it turns the body while the steps play.
      Pose lead, follow;
      float& leadThigh = motion == Motion::TurnLeft ? lead.leftThigh : lead.rightThigh;
      float& leadCalf = motion == Motion::TurnLeft ? lead.leftCalf : lead.rightCalf;
      float& followThigh = motion == Motion::TurnLeft ? follow.rightThigh : follow.leftThigh;
      float& followCalf = motion == Motion::TurnLeft ? follow.rightCalf : follow.leftCalf;
      leadThigh = followThigh = -20;
      leadCalf = followCalf = 30;
      return {{0, {}}, {0.3f, lead}, {0.5f, {}}, {0.8f, follow}, {1, {}}};
    }
  }
  return {{0, {}}, {1, {}}};
}

float Bend(const Pose& pose, BoneId bone) {
  switch (bone) {
    case BoneId::SPINE:
      return pose.spine;
    case BoneId::HEAD:
      return pose.head;
    case BoneId::LEFT_UPPER_ARM:
      return pose.leftArm;
    case BoneId::RIGHT_UPPER_ARM:
      return pose.rightArm;
    case BoneId::LEFT_FOREARM:
      return pose.leftForearm;
    case BoneId::RIGHT_FOREARM:
      return pose.rightForearm;
    case BoneId::LEFT_THIGH:
      return pose.leftThigh;
    case BoneId::RIGHT_THIGH:
      return pose.rightThigh;
    case BoneId::LEFT_CALF:
      return pose.leftCalf;
    case BoneId::RIGHT_CALF:
      return pose.rightCalf;
    default:
      return 0;
  }
}

// The bone's rotation bent by the degrees, as the set's 16-bit keys hold it (1 is 32512): the bend
// turns the bone's rest frame about the figure's sideways axis.
std::array<s16, 4> BendKey(u8 boneId, float degrees) {
  const float half = -degrees * std::numbers::pi_v<float> / 360.0f;
  ZMat3 bend, turned;
  QuatToMat3(bend, ZQuat{std::sin(half), 0, 0, std::cos(half)});
  Mat3MultiplyTo(turned, FigureWriter::RestRotation(boneId), bend);
  ZQuat q;
  Mat3ToQuat(q, turned);
  auto part = [](float value) { return s16(std::lround(value * 32512.0f)); };
  return {part(q.x), part(q.y), part(q.z), part(q.w)};
}

// Which bones a row's tracks drive. A row of the upper body leaves the root, the pelvis and the legs
// to whatever else plays: a walk goes on under it.
enum class Reach { WholeBody, UpperBody };

struct Row {
  std::string name;
  Motion motion;
  float travel = 0;
  s32 lastFrame = 24;
  Reach reach = Reach::WholeBody;
};

Motion MotionOfHeroAnim(const std::string& name) {
  auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
  if (has("Sneak_Walk") || has("Sneak_Run") || has("CC_Walk")) return Motion::Sneak;
  if (has("Sneak_Stand")) return Motion::Crouch;
  if (has("Swim_Stand")) return Motion::Still;
  if (has("Swim")) return Motion::Swim;
  if (has("Walk")) return Motion::Walk;
  if (has("Run")) return Motion::Run;
  if (has("Command")) return Motion::Point;
  if (has("Aim")) return Motion::Aim;
  return Motion::Still;
}

// The hero's rows first (the same names, travel and length), then the rest.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> list;
    for (const HeroWriter::Anim& anim : HeroWriter::Anims())
      list.push_back({anim.name, MotionOfHeroAnim(anim.name), anim.travel, anim.lastFrame});
    const std::vector<Row> more = {
        // Dying: the four directions and on the spot.
        {"Die_Forward", Motion::DieForward, 0, 30},
        {"Die_Forward_01", Motion::DieForward, 0, 30},
        {"Die_Backwards", Motion::DieBackward, 0, 30},
        {"Die_Backwards_01", Motion::DieBackward, 0, 30},
        {"Die_On_Spot", Motion::DieForward, 0, 30},
        // Hit reactions.
        {"Hit_Shoulder_Front_Left", Motion::HitFront, 0, 12},
        {"Hit_Shoulder_Back_Left", Motion::HitBack, 0, 12},
        {"Hit_Shoulder_Front_Right", Motion::HitFront, 0, 12},
        {"Hit_Shoulder_Back_Right", Motion::HitBack, 0, 12},
        {"Hit_Leg_Front_Left", Motion::HitFront, 0, 12},
        {"Hit_Leg_Back_Left", Motion::HitBack, 0, 12},
        {"Hit_Leg_Front_Right", Motion::HitFront, 0, 12},
        {"Hit_Leg_Back_Right", Motion::HitBack, 0, 12},
        {"Hit_Torso_Front", Motion::HitFront, 0, 12},
        {"Hit_Torso_Back", Motion::HitBack, 0, 12},
        {"CC_Hit_Head_Front_01", Motion::HitFront, 0, 12},
        // The hero's reactions, by the names the player asks for a zone and side: the upper body
        // flinches while the legs go on with the walk, so fire does not hold the hero where he stands.
        {"HitShoulderLeftFront", Motion::HitFront, 0, 12, Reach::UpperBody},
        {"HitShoulderLeftBack", Motion::HitBack, 0, 12, Reach::UpperBody},
        {"HitShoulderRightFront", Motion::HitFront, 0, 12, Reach::UpperBody},
        {"HitShoulderRightBack", Motion::HitBack, 0, 12, Reach::UpperBody},
        {"HitTorsoFront", Motion::HitFront, 0, 12, Reach::UpperBody},
        {"HitTorsoBack", Motion::HitBack, 0, 12, Reach::UpperBody},
        {"HitLegLeftFront", Motion::HitFront, 0, 12, Reach::UpperBody},
        {"HitLegRightFront", Motion::HitFront, 0, 12, Reach::UpperBody},
        {"HitStunGun", Motion::HitFront, 0, 24},
        // Close combat and throwing.
        {"CC_Kick_01", Motion::Kick, 0, 15},
        {"CC_Punch_Head_01", Motion::Punch, 0, 12},
        // The punch with the rifle in the hands: the blow lands at frame 12, within the swing.
        {"CC_Punch_Head_Rifle_01", Motion::Punch, 0, 20},
        {"UB_CC_Stand", Motion::Hold},
        {"Throw", Motion::Throw, 0, 20},
        {"UB_Throw", Motion::Throw, 0, 20},
        // Hand actions: taking out, putting away, dropping, picking up, pushing, swapping.
        {"Pull_Item_L", Motion::Reach, 0, 12},
        {"Pull_Item_R", Motion::Reach, 0, 12},
        {"Pull_Gun_L", Motion::Reach, 0, 12},
        {"Pull_Gun_R", Motion::Reach, 0, 12},
        {"Put_Gun_L", Motion::Reach, 0, 12},
        {"Put_Gun_R", Motion::Reach, 0, 12},
        {"Drop_Item_L", Motion::Reach, 0, 12},
        {"Drop_Item_R", Motion::Reach, 0, 12},
        {"Pick_Up_L", Motion::PickUp, 0, 24},
        {"Pick_Up_R", Motion::PickUp, 0, 24},
        {"Push_Button_L", Motion::Reach, 0, 12},
        {"Push_Button_R", Motion::Reach, 0, 12},
        {"UB_Swap_Hands", Motion::Reach, 0, 12},
        {"UB_Get_Item", Motion::Reach, 0, 12},
        {"UB_Put_Back", Motion::Reach, 0, 12},
        {"UB_Get_Back", Motion::Reach, 0, 12},
        // Reloading, for every weapon kind.
        {"UB_reload_revolver", Motion::Reload, 0, 30},
        {"UB_reload_magnum", Motion::Reload, 0, 30},
        {"ub_reload_bison", Motion::Reload, 0, 30},
        {"UB_reload_SPAS12", Motion::Reload, 0, 40},
        {"ub_reload_pistol", Motion::Reload, 0, 30},
        {"UB_reload_rifle", Motion::Reload, 0, 40},
        {"ub_reload_smg", Motion::Reload, 0, 30},
        {"UB_reload_shotgun", Motion::Reload, 0, 40},
        {"UB_reload_pumpgun", Motion::Reload, 0, 40},
        {"UB_reload_rpg7", Motion::Reload, 0, 40},
        {"UB_reload_gun", Motion::Reload, 0, 30},
        {"UB_chamber_pumpgun", Motion::Reload, 0, 15},
        // Talking and listening.
        {"UB_Listen_01", Motion::Nod},
        {"UB_Listen_02", Motion::Nod},
        {"UB_Listen_03", Motion::Nod},
        {"UB_Listen_04", Motion::Nod},
        {"UB_Talk_01", Motion::Nod},
        {"UB_Talk_02", Motion::Nod},
        {"UB_Talk_03", Motion::Nod},
        {"UB_Talk_04", Motion::Nod},
        // Pointing and the squad orders.
        {"UB_Point_Right", Motion::Point},
        {"UB_Command_Hold_Pos", Motion::Point},
        {"UB_Command_Get_Back", Motion::Point},
        {"UB_Command_Hold_Pos_Rifle", Motion::Point},
        {"UB_Command_Get_Back_Rifle", Motion::Point},
        // Aiming (firing holds the aim) and holding the weapons.
        {"UB_Aim_Rifle", Motion::Aim},
        {"UB_Aim_Two_Guns", Motion::AimTwo},
        {"UB_Aim_Gun", Motion::Aim},
        {"UB_Aim_Rpg7", Motion::Aim},
        {"UB_Aim_Rifle_Walking", Motion::Aim},
        {"UB_Aim_Rifle_FirstPerson", Motion::Aim},
        {"UB_Hold_Rifle", Motion::Hold},
        {"UB_Hold_Rifle_Crouching", Motion::Hold},
        {"UB_Run_Rifle", Motion::Hold},
        {"UB_Hold_Gun", Motion::Hold},
        {"UB_Aim_Pumpgun", Motion::Aim},
        {"UB_Aim_Rpg_FirstPerson", Motion::Aim},
        {"Aim_MiniGun", Motion::Aim},
        {"UB_Hold_RPG7", Motion::Hold},
        {"UB_Hold_Grenade", Motion::Hold},
        {"UB_Hold_Molotov", Motion::Hold},
        {"UB_Hold_Medikit", Motion::Hold},
        {"UB_In_Water", Motion::Hold},
        // The hero's other hand actions.
        {"Punch_Stand_BaseBallBat", Motion::Punch, 0, 15},
        {"Slash_Knife_Forward", Motion::Punch, 0, 15},
        // A charge leaves the hand past frame 32 and is laid past frame 128.
        {"Place_C4", Motion::PickUp, 0, 135},
        {"Climb_Up_Sewer", Motion::PickUp, 0, 30},
        // Working the level's objects: the flag is taken at frame 45 and raised at the last, a fence
        // gate opens past frame 140 (one under current shocks past frame 36) and a manhole past
        // frame 139.
        {"Raise_Flag", Motion::Hoist, 0, 60},
        {"Open_Fence", Motion::Reach, 0, 150},
        {"Open_Fence_Eletricity", Motion::HitBack, 0, 50},
        {"Open_Sewer", Motion::PickUp, 0, 150},
        // Turning on the spot, the move records' turn columns.
        {"TurnLeft45", Motion::TurnLeft, 0, 10},
        {"TurnLeft90", Motion::TurnLeft, 0, 15},
        {"TurnLeft135", Motion::TurnLeft, 0, 20},
        {"TurnRight45", Motion::TurnRight, 0, 10},
        {"TurnRight90", Motion::TurnRight, 0, 15},
        {"TurnRight135", Motion::TurnRight, 0, 20},
        // Serving a mortar: the turner works its wheel, the carriers bring a shell up and the loader
        // drops it in; a round lasts as long as they take.
        {"M_Turner1", Motion::Reach, 0, 75},
        {"M_Grenade_Carrier_K2", Motion::PickUp, 0, 75},
        {"M_Grenade_Carrier_K3", Motion::PickUp, 0, 75},
        {"M_Grenade_Rep_K4", Motion::Throw, 0, 75},
    };
    list.insert(list.end(), more.begin(), more.end());
    return list;
  }();
  return rows;
}

// The columns of the turns on the spot, each played by the animation of its name.
struct TurnColumn {
  s32 column;
  const char* anim;
};
constexpr TurnColumn TurnColumns[] = {
    {ActorLocomotion::TurnLeft45, "TurnLeft45"},   {ActorLocomotion::TurnLeft90, "TurnLeft90"},
    {ActorLocomotion::TurnLeft135, "TurnLeft135"}, {ActorLocomotion::TurnRight45, "TurnRight45"},
    {ActorLocomotion::TurnRight90, "TurnRight90"}, {ActorLocomotion::TurnRight135, "TurnRight135"},
};

// Whether the bone is the spine or hangs from it: the bones an upper-body row drives.
bool IsUpperBody(const std::vector<SkeletonBone>& bones, size_t bone) {
  for (s32 b = s32(bone); b >= 0; b = bones[size_t(b)].parent)
    if (BoneId(bones[size_t(b)].boneId) == BoneId::SPINE) return true;
  return false;
}

const void* NextSibling(const void* chunk) {
  return static_cast<const u8*>(chunk) + (LoadLE32(static_cast<const u8*>(chunk) + 4) & CHUNK::SizeMask);
}

}  // namespace

std::vector<std::string> CharacterAnimWriter::Names() {
  std::vector<std::string> names;
  for (const Row& row : Rows()) names.push_back(row.name);
  return names;
}

std::vector<u8> CharacterAnimWriter::AnimationSet() {
  AnimFileBuilder file;
  const std::vector<SkeletonBone>& bones = FigureWriter::Bones();
  // Bones that hold still share a track per length.
  std::map<std::pair<size_t, s32>, u32> stillTracks;
  for (const Row& row : Rows()) {
    const std::vector<Key> keys = KeysOf(row.motion);
    AnimFileBuilder::SetAnim anim;
    anim.name = row.name;
    anim.lastFrame = row.lastFrame;
    anim.words[2] = std::bit_cast<u32>(row.travel);
    for (size_t b = 0; b < bones.size(); ++b) {
      if (row.reach == Reach::UpperBody && !IsUpperBody(bones, b)) continue;
      const SkeletonBone& bone = bones[b];
      const BoneId id = BoneId(bone.boneId);
      const ZVec3 local = bone.position - (bone.parent >= 0 ? bones[size_t(bone.parent)].position : ZVec3{});
      bool moves = false;
      for (const Key& key : keys)
        moves |= Bend(key.pose, id) != 0 || (id == BoneId::PELVIS && key.pose.pelvisDrop != 0);
      u32 record = 0;
      if (!moves) {
        auto [slot, added] = stillTracks.try_emplace({b, row.lastFrame}, 0);
        if (added)
          slot->second = file.AddTrack(
              StillTrack(file, bone.boneId, u32(row.lastFrame), local, BendKey(bone.boneId, 0)));
        record = slot->second;
      } else {
        std::vector<u32> frames;
        std::vector<ZVec3> positions;
        std::vector<std::array<s16, 4>> rotations;
        for (const Key& key : keys) {
          const u32 frame = u32(std::lround(key.at * float(row.lastFrame)));
          if (!frames.empty() && frame <= frames.back()) continue;
          frames.push_back(frame);
          positions.push_back(id == BoneId::PELVIS ? local - ZVec3{0, key.pose.pelvisDrop, 0} : local);
          rotations.push_back(BendKey(bone.boneId, Bend(key.pose, id)));
        }
        TrackRecord track = file.AddKeyedTrack(frames, positions, rotations);
        track.boneId = bone.boneId;
        record = file.AddTrack(track);
      }
      anim.tracks.push_back({bone.name, record});
    }
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

s32 CharacterAnimWriter::AnimOffset(const std::vector<u8>& directory, const std::string& set,
                                    const std::string& anim) {
  if (directory.size() < 8 || !ChunkImageIsValid(directory.data(), u32(directory.size()))) return 0;
  const void* entry = ChunkImageFirstChild(directory.data());
  for (u32 i = 0, count = ChunkImageChildCount(directory.data()); i < count;
       ++i, entry = NextSibling(entry)) {
    const char* name = reinterpret_cast<const char*>(ChunkImageData(entry));
    if (!name || set != name || !ChunkImageChildCount(entry)) continue;
    const void* file = ChunkImageFirstChild(entry);
    const void* child = ChunkImageFirstChild(file);
    for (u32 n = 0, children = ChunkImageChildCount(file); n < children; ++n, child = NextSibling(child)) {
      if (LoadLE32(child) != 10) continue;
      const u8* header = ChunkImageData(child);
      if (ChunkImageDataSize(child) >= ZAnimRecord::Size &&
          strncmp(reinterpret_cast<const char*>(header), anim.c_str(), ZAnimRecord::IndexAt) == 0)
        return s32(header - directory.data());
    }
  }
  return 0;
}

CharacterAnimWriter::MoveTypes CharacterAnimWriter::WriteMoveTypes(PrimBufferWriter& prims,
                                                                   const std::vector<u8>& directory) {
  auto record = [&](s32 moveType, const char* forward, const char* backward) {
    ZMoveTypeRecord out{};
    out.moveType = moveType;
    out.columns[ZActor::COLUMN_STAND] = {AnimOffset(directory, AnimFile, "Stand"), 0};
    out.columns[ZActor::COLUMN_FORWARD] = {AnimOffset(directory, AnimFile, forward), 0};
    out.columns[ZActor::COLUMN_BACKWARD] = {AnimOffset(directory, AnimFile, backward), 0};
    for (const TurnColumn& turn : TurnColumns)
      out.columns[turn.column] = {AnimOffset(directory, AnimFile, turn.anim), 0};
    return prims.Bytes(&out, sizeof out);
  };
  MoveTypes types;
  types.walk = record(ZActor::MOVE_WALK, "Walk_Forward", "Walk_Backward");
  types.run = record(ZActor::MOVE_RUN, "Run_Forward", "Run_Backwards");
  return types;
}
