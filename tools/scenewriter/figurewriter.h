// The characters' figure: one skinned body whose skeleton carries every bone kind the character code
// looks up (ground, pelvis, the spine, neck and head, both arms with clavicle and hand, both legs down
// to the toes), its skin a box around each bone, and the textures that tell the roles apart. The
// hero, the squad member and the guards share the figure and differ by the texture they are drawn
// with.
//
// The figure stands on its ground bone at the origin, 180 units (centimetres) tall, facing -z (as a
// character whose matrix is unturned) with its left side towards -x.
#pragma once

#include <vector>

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/ztypes.h"
#include "tools/scenewriter/animfixtures.h"

class PrimBufferWriter;
class TexturePackWriter;

struct FigureWriter {
  // The roles the textures tell apart.
  enum class Role { Hero, Squad, Guard };
  static constexpr Role Roles[] = {Role::Hero, Role::Squad, Role::Guard};
  static constexpr s32 TextureSide = 64;

  // A bone's frame relative to its parent's at rest: the model's axes, but for the head, whose frame
  // turns a quarter about the upright axis so that its x axis looks forward, where the character code
  // takes the eyes to look.
  static ZMat3 RestRotation(u8 boneId);
  // The skeleton, the root first and every parent before its children; boxes in the bones' frames.
  static const std::vector<SkeletonBone>& Bones();
  // The index in Bones() of the bone of the kind (a BoneId value); -1 when the figure has none.
  static int IndexOf(u8 boneId);

  // Writes the skinned record drawn with the texture; answers its offset.
  static u32 Write(PrimBufferWriter& prims, u16 texture);
  // The role's texture (TextureSide x TextureSide pixels, A8R8G8B8): a body colour with a belt, a
  // collar and the role's own mark on the chest.
  static std::vector<u32> TexturePixels(Role role);
  // Adds the role's texture to the pack under the id.
  static void AddTexture(TexturePackWriter& pack, Role role, u16 id);
};
