// The draw base's records of what the renderer keeps between frames: one record per camera, room,
// geom node, light, primitive, primitive instance and texture, shared by every view of the draw base
// (the views keep smaller records of their own that point at these).
//
// Every record starts with a ZDrawEntry header. A record lives in the draw base's draw array of its
// kind and is made with the header {stamp 0, kind, flags 0x12, ring slot 0xFFFF} and every other
// field zero. A record that stands for a scene node, a texture or a primitive is named by a 12-bit
// draw id stored in that object (0: none); the draw base maps ids back to records. While a record is
// used in a frame its in-use bit is set; once discarded it waits in the draw base's garbage ring,
// where its ring slot is kept, until it is used again or released.
//
// Sizes follow the 64-bit layout (pointers are 8 bytes); nothing here is written to a file.
#pragma once

#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zquat.h"
#include "engine/zstdlib/ztypes.h"

class ZBaseGeom;
class ZGEOM;
struct ZTextureEntry;

enum ZDrawKind : u8 {
  DRAWKIND_NONE = 0,
  DRAWKIND_CAMERA = 1,
  DRAWKIND_ROOM = 2,
  DRAWKIND_GEOM = 3,
  DRAWKIND_LIGHT = 4,
  DRAWKIND_PRIM = 5,
  DRAWKIND_PRIMINST = 6,
  DRAWKIND_TEXTURE = 7,
};

// The common header of every draw record, the draw base's and the views'.
struct ZDrawEntry {
  enum Flag : u8 {
    InUse = 0x01,           // used in the current frame: not waiting in the garbage ring
    Owned = 0x02,           // set while the object that holds the record exists
    Extra = 0x04,           // views: asked for when a geom or instance is added
    Rekey = 0x08,           // views: the instance's sort key must be computed again
    Drawable = 0x10,        // set at construction; views clear it for geoms that draw nothing
    VisibilityMsg = 0x20,   // geoms: the node is told when it enters and leaves the view
    CustomDraw = 0x40,      // geoms: the geom draws itself and is asked every frame
    AddedThisFrame = 0x80,  // views: an instance a draw callback added in this frame
  };
  static constexpr u8 NewFlags = Owned | Drawable;
  static constexpr u16 NotInRing = 0xFFFF;

  explicit ZDrawEntry(ZDrawKind entryKind) : kind(entryKind) {}
  ZDrawEntry(const ZDrawEntry&) = delete;
  ZDrawEntry& operator=(const ZDrawEntry&) = delete;
  // Records in draw arrays are never destroyed; an embedded one loses its owned bit.
  ~ZDrawEntry() { flags &= u8(~Owned); }

  bool IsInUse() const { return (flags & InUse) != 0; }
  bool IsInRing() const { return ringIndex != NotInRing; }

  u32 stamp = 0;  // frame counter of the last use or discard
  ZDrawKind kind;
  u8 flags = NewFlags;
  u16 ringIndex = NotInRing;  // slot in the garbage ring
};

// A record that keeps the world transform of what it stands for.
struct ZPlacedEntry : ZDrawEntry {
  using ZDrawEntry::ZDrawEntry;
  ZMat3 mat = {};
  ZVec3 pos = {};
};

// A camera geom; its node's draw id names the record.
struct ZCameraEntry : ZDrawEntry {
  ZCameraEntry() : ZDrawEntry(DRAWKIND_CAMERA) {}
  u8 refCount = 0;          // views that hold the camera
  ZGEOM* camera = nullptr;  // null once the camera's node went away
};

// One node box of a room table, in the room's own frame: what the frustum classification reads.
struct ZRoomTableRecord {
  ZVec3 centre;
  float radius;    // the node's extent
  ZMat3 axes;      // the node's orientation in the room's frame
  ZVec3 halfSize;  // along the x, y and z axes of `axes`
};
static_assert(sizeof(ZRoomTableRecord) == 64, "room tables are 64-byte records");

// A room geom with its table: the boxes of the room's static nodes, as record array and node array
// in the same order (one arena block of count x (64 + pointer) bytes).
struct ZRoomEntry : ZPlacedEntry {
  enum RoomFlag : u8 { Rebuild = 0x01 };  // the table must be built again at the next acquisition
  ZRoomEntry() : ZPlacedEntry(DRAWKIND_ROOM) {}
  u32 word = 0;
  ZGEOM* room = nullptr;  // null once the room's node went away
  u16 recordCount = 0;
  u8 roomFlags = 0;
  u8 refCount = 0;  // views that hold the room
  ZBaseGeom** nodes = nullptr;
  ZRoomTableRecord* records = nullptr;
};

struct ZPrimInstEntry;

// One drawable primitive of a geom entry: the primitive's offset in the renderer module's primitive
// buffer and the shared instance the views made for it (null until then).
struct ZPrimPair {
  ZPrimInstEntry* instance;
  u32 primitive;
  u32 spare;
};
static_assert(sizeof(ZPrimPair) == 16, "pairs are whole arena granules, so one can be given back alone");

// A bone's remembered local pose: what pose composition cross-fades from.
struct ZBoneHistory {
  ZQuat rotation;
  ZVec3 position;
  s32 track;  // -1: not taken from an animation track
  s32 time;
};
static_assert(sizeof(ZBoneHistory) == 36, "history records are nine words");

// The skinning block of a geom entry with bones: one arena block, zeroed when made.
//   0    32 bytes for the device layer's skinning record
//   32   the light record: 28 floats (object lighting)
//   144  world bone matrices, bones x 48 bytes
//        device bone matrices, bones x 48 bytes
//        bone history, bones x 36 bytes
//        with device skinning: 736 bytes for the device, at the next 16-byte boundary
struct ZSkinEntry {
  static constexpr u32 LightFloats = 28;
  static constexpr u32 LightFreshAt = 3;  // -1 while the light record was never filled
  static constexpr u32 HeadBytes = 32 + LightFloats * 4;
  static constexpr u32 PerBoneBytes = 2 * sizeof(ZMatPos) + sizeof(ZBoneHistory);
  static constexpr u32 DeviceAreaBytes = 736;

  // The block's size for the bone count, with or without the device area.
  static u32 BlockBytes(u32 bones, bool device) {
    u32 bytes = HeadBytes + PerBoneBytes * bones;
    return device ? DeviceAreaAt(bones) + DeviceAreaBytes : bytes;
  }
  static u32 DeviceAreaAt(u32 bones) { return (HeadBytes + PerBoneBytes * bones + 15) & ~15u; }

  u8 deviceRecord[32];
  float light[LightFloats];

  ZMatPos* GetBoneMatrices() { return reinterpret_cast<ZMatPos*>(this + 1); }
  ZMatPos* GetBoneMatrices2(u32 bones) { return GetBoneMatrices() + bones; }
  ZBoneHistory* GetBoneHistory(u32 bones) {
    return reinterpret_cast<ZBoneHistory*>(GetBoneMatrices2(bones) + bones);
  }
  u8* GetDeviceArea(u32 bones) { return reinterpret_cast<u8*>(this) + DeviceAreaAt(bones); }
};
static_assert(sizeof(ZSkinEntry) == ZSkinEntry::HeadBytes, "the bone arrays follow the head");

// A scene node that draws: its world transform, its drawable primitives and, for a character, its
// skinning block.
struct ZGeomEntry : ZPlacedEntry {
  enum GeomFlag : u8 {
    AnimatedPrim = 0x01,   // one of its primitives carries an animated value
    DeviceSkinned = 0x04,  // skinned on the device: the skinning block has a device area
    LightLink = 0x08,      // the link is the light entry of the node's light group
    OtherLink = 0x10,      // the link is of the second kind
  };
  ZGeomEntry() : ZPlacedEntry(DRAWKIND_GEOM) {}
  ZBaseGeom* node = nullptr;  // null once the node went away
  u8 geomFlags = 0;
  u8 refCount = 0;    // views that hold the geom
  u16 primCount = 0;  // pairs in `pairs`, at most MaxPrims
  u8 boneCount = 0;
  ZPrimPair* pairs = nullptr;
  ZDrawEntry* link = nullptr;
  ZSkinEntry* skin = nullptr;

  static constexpr int MaxPrims = 256;
  // The shared instance standing for the primitive; null when none.
  ZPrimInstEntry* FindPrimInst(u32 primitive) const;
};

// A light node.
struct ZLightEntry : ZPlacedEntry {
  ZLightEntry() : ZPlacedEntry(DRAWKIND_LIGHT) {}
  ZBaseGeom* node = nullptr;  // null once the node went away
  u8 refCount = 0;            // views that hold the light this frame
  u8 spare = 0;
  u16 linkCount = 0;  // geom entries whose light group it is
};

struct ZTextureDrawEntry;

// A primitive record of the renderer module's primitive buffer; its header's draw id names it.
struct ZPrimEntry : ZDrawEntry {
  static constexpr int MaxTextures = 3;
  ZPrimEntry() : ZDrawEntry(DRAWKIND_PRIM) {}
  u32 primitive = 0;  // offset in the primitive buffer
  u16 useCount = 0;   // shared instances that use it
  u16 textureCount = 0;
  u32 holders = 0;  // shared instances that point at it, used or not: it stays while any does
  ZTextureDrawEntry* textures[MaxTextures] = {};  // the first is the primitive's own texture
  void* device[2] = {};
};

// One drawn primitive of one geom entry, shared by the views that draw it.
struct ZPrimInstEntry : ZDrawEntry {
  ZPrimInstEntry() : ZDrawEntry(DRAWKIND_PRIMINST) {}
  u8 refCount = 0;  // views that hold it active
  u8 spare = 0;
  u16 subIndex = 0;  // its pair in the geom entry
  ZGeomEntry* geom = nullptr;
  ZPrimEntry* prim = nullptr;
  u32 viewMask = 0;  // bit i: view i has a record of it
  u16 level = 0;
  void* device = nullptr;

  // Stores the level truncated to 16 bits.
  void SetLevel(float value) { level = u16(s32(value)); }
};

// A texture of the device layer's table; the texture's draw-id field names it.
struct ZTextureDrawEntry : ZDrawEntry {
  ZTextureDrawEntry() : ZDrawEntry(DRAWKIND_TEXTURE) {}
  u32 refCount = 0;  // views that hold it
  u32 useCount = 0;  // view primitives that use it
  ZTextureEntry* texture = nullptr;
  void* device = nullptr;
};
