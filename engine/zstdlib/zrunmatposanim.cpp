#include "engine/zstdlib/zrunmatposanim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimdecode.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

// The key data of a chunk, its tables as offsets into the scene image (the database's buf data).
struct MatPosKeys {
  s32 count = 0;
  s32 firstFrame = 0;
  s32 lastFrame = 0;
  s32 framesPerKey = 1;
  ZAnimTrack rotation, position;

  bool HasKeys() const { return count > 0 && position.pool; }
  // Where key k stands in the frames of the key tables (the position tables': each track's own
  // tables place its keys when it is decoded).
  float KeyTime(s32 k) const {
    return k > 0 ? float(ZAnimBitTable{position.pool, position.poolSize, position.keyToFrame}.Entry(u32(k)))
                 : 0.0f;
  }
};

constexpr u32 KeysDataBytes = 40;  // four counts and six table offsets
constexpr u32 RotKeyBytes = 8;
constexpr u32 PosKeyBytes = 12;

struct SceneImage {
  const u8* data = nullptr;
  u32 size = 0;
};

SceneImage CurrentSceneImage() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? SceneImage{database->GetBufData(), database->GetBufDataSize()} : SceneImage{};
}

// Whether the chunk's data holds its counts and offsets, every table starts inside the image and
// both key arrays lie inside it whole.
bool KeysFit(const void* chunk, const SceneImage& image) {
  if (!chunk || ChunkImageDataSize(chunk) < KeysDataBytes) return false;
  const u8* data = ChunkImageData(chunk);
  s32 count = s32(LoadLE32(data));
  if (count < 0 || !image.data) return false;
  for (int i = 0; i < 6; ++i) {
    if (LoadLE32(data + 16 + 4 * i) >= image.size) return false;
  }
  auto arrayFits = [&](int table, u32 keyBytes) {
    return u64(LoadLE32(data + 16 + 4 * table)) + u64(count) * keyBytes <= image.size;
  };
  return arrayFits(2, RotKeyBytes) && arrayFits(5, PosKeyBytes);
}

// The chunk's keys; none (identity, origin) when they do not fit the scene image.
MatPosKeys ReadKeys(const void* chunk) {
  SceneImage image = CurrentSceneImage();
  MatPosKeys keys;
  if (!KeysFit(chunk, image)) return keys;
  const u8* data = ChunkImageData(chunk);
  keys.count = s32(LoadLE32(data));
  keys.firstFrame = s32(LoadLE32(data + 4));
  keys.lastFrame = s32(LoadLE32(data + 8));
  keys.framesPerKey = s32(LoadLE32(data + 12));
  auto offset = [data](int table) { return LoadLE32(data + 16 + 4 * table); };
  keys.rotation = {image.data, image.size, offset(0), offset(1), offset(2)};
  keys.position = {image.data, image.size, offset(3), offset(4), offset(5)};
  return keys;
}

// The placement at key time t; identity and origin when the chunk has no keys to read.
void PlaceAt(const MatPosKeys& keys, float t, ZMat3* matrix, ZVec3* position) {
  if (!keys.HasKeys()) {
    matrix->SetIdentity();
    position->Set(0.0f, 0.0f, 0.0f);
    return;
  }
  AnimDecodePosKey(position, t, keys.count, keys.position);
  ZQuat rotation;
  AnimDecodeRotKey(&rotation, t, keys.count, keys.rotation);
  QuatToMat3(*matrix, rotation);
}

}  // namespace

bool ZRunMatPosAnim::ChunkFits(const void* chunk) { return KeysFit(chunk, CurrentSceneImage()); }

void ZRunMatPosAnim::Start(const void* chunk, ZTime startTime, bool loop, float speed) {
  m_chunk = chunk;
  m_startTime = startTime;
  m_loop = loop;
  m_speed = speed;
  MatPosKeys keys = chunk ? ReadKeys(chunk) : MatPosKeys{};
  m_frameStart = float(keys.firstFrame);
  m_frameEnd = float(keys.lastFrame);
}

void ZRunMatPosAnim::SetFrameStart(float frame) {
  if (!m_chunk) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZRunMatPosAnim::SetFrameStart Tried to used matpos chunk=0");
    return;
  }
  MatPosKeys keys = ReadKeys(m_chunk);
  m_frameStart =
      std::clamp(frame, float(keys.firstFrame), std::max(float(keys.firstFrame), float(keys.lastFrame)));
}

void ZRunMatPosAnim::SetFrameEnd(float frame) {
  if (!m_chunk) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZRunMatPosAnim::SetFrameEnd Tried to used matpos chunk=0");
    return;
  }
  MatPosKeys keys = ReadKeys(m_chunk);
  m_frameEnd =
      frame < float(keys.firstFrame) || frame > float(keys.lastFrame) ? float(keys.lastFrame) : frame;
}

float ZRunMatPosAnim::GetAnimEndTime() {
  if (!m_chunk) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZRunMatPosAnim::GetAnimEndTime Tried to used matpos chunk=0");
    return 0.0f;
  }
  return float(ReadKeys(m_chunk).lastFrame);
}

// Positions are counted in 1/1024 frames. Played backwards when the start frame lies above the end
// frame; the frame always stays between the two.
float ZRunMatPosAnim::FrameAt(ZTime now, bool* finished) const {
  *finished = false;
  bool backwards = m_frameStart > m_frameEnd;
  double elapsed = std::max<double>(0.0, double(s64(now) - s64(m_startTime)));
  double start = double(m_frameStart) * 1024.0, end = double(m_frameEnd) * 1024.0;
  double travelled = double(m_speed) * elapsed;
  double position = backwards ? start - travelled : start + travelled;
  if (!m_loop && (backwards ? position <= end : position >= end)) {
    *finished = true;
    return m_frameEnd;
  }
  // Whole 1/1024 frames; a damaged chunk's frames may span more than a count of them can hold, and
  // such a range plays its start frame as an empty one does.
  const double range = std::trunc(double((m_frameEnd - m_frameStart) * 1024.0f));
  if (range == 0.0 || !(std::fabs(range) <= double(INT32_MAX))) return m_frameStart;
  double frame = m_frameStart + std::fmod(position - start, range) / 1024.0;
  return float(std::clamp(frame, double(std::min(m_frameStart, m_frameEnd)),
                          double(std::max(m_frameStart, m_frameEnd))));
}

float ZRunMatPosAnim::GetMatPos(ZTime now, ZMat3* matrix, ZVec3* position) {
  if (!m_chunk) {
    matrix->SetIdentity();
    position->Set(0.0f, 0.0f, 0.0f);
    return 0.0f;
  }
  bool finished;
  float frame = FrameAt(now, &finished);
  MatPosKeys keys = ReadKeys(m_chunk);
  // The key tables count frames in steps of frames per key from the first frame; the time stays
  // between the first key and the last, wherever the tables place them.
  float keyTime = (frame - float(keys.firstFrame)) / float(keys.framesPerKey > 0 ? keys.framesPerKey : 1);
  keyTime = std::max(0.0f, std::min(keyTime, keys.KeyTime(keys.count - 1)));
  PlaceAt(keys, keyTime, matrix, position);
  return finished ? -1.0f : keyTime;
}

void ZRunMatPosAnim::GetAnimBounds(ZVec3* centre, ZVec3* halfSize, const ZVec3& localCentre,
                                   const ZVec3& localHalfSize, bool relative) {
  centre->Set(0.0f, 0.0f, 0.0f);
  halfSize->Set(0.0f, 0.0f, 0.0f);
  MatPosKeys keys = m_chunk ? ReadKeys(m_chunk) : MatPosKeys{};
  if (!keys.HasKeys()) return;
  ZMat3 firstMatrix;
  ZVec3 firstPosition;
  PlaceAt(keys, 0.0f, &firstMatrix, &firstPosition);
  ZVec3 low = {MathHuge, MathHuge, MathHuge}, high = {-MathHuge, -MathHuge, -MathHuge};
  for (s32 k = 0; k < keys.count; ++k) {
    ZMat3 matrix;
    ZVec3 position;
    PlaceAt(keys, keys.KeyTime(k), &matrix, &position);
    if (relative) {
      position -= firstPosition;
      Mat3MultiplyTransposedTo(matrix, matrix, firstMatrix);
    }
    ZVec3 boxCentre = matrix.LocalToParent(localCentre) + position;
    ZVec3 boxHalf = localHalfSize;
    Mat3AbsTransform(matrix, boxHalf);
    Vec3Min(low, boxCentre - boxHalf);
    Vec3Max(high, boxCentre + boxHalf);
  }
  *halfSize = (high - low) * 0.5f;
  *centre = (high + low) * 0.5f;
}

void ZRunMatPosAnim::Save(ZSaveGame* stream) {
  stream->Write(s32(m_startTime));
  stream->Write(m_speed);
  stream->Write(m_loop);
  stream->Write(m_frameStart);
  stream->Write(m_frameEnd);
}

void ZRunMatPosAnim::Load(ZLoadGame* stream) {
  s32 startTime = 0;
  stream->Read(&startTime);
  m_startTime = startTime;
  stream->Read(&m_speed);
  stream->Read(&m_loop);
  stream->Read(&m_frameStart);
  stream->Read(&m_frameEnd);
  if (!m_chunk) return;
  MatPosKeys keys = ReadKeys(m_chunk);
  float first = float(keys.firstFrame), last = float(keys.lastFrame);
  m_frameStart = std::clamp(std::trunc(m_frameStart), first, std::max(first, last));
  float end = std::trunc(m_frameEnd);
  m_frameEnd = end < first || end > last ? last : end;
}
