#include "tools/samplescene/depot/sampledepotflares.h"

#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/lightoverlaywriter.h"
#include "tools/scenewriter/particlewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// Just above the lamp's light, clear of its post, so that the post never hides the lamp from the
// camera.
constexpr float AboveLight = 12;

// The glow on the lamp, then flares of falling size toward the view's middle and a last one past
// it.
LightOverlayWriter::Overlay LampOverlay() {
  LightOverlayWriter::Overlay overlay;
  overlay.radius = 40;
  overlay.hotSpot = 0.3f;
  overlay.fallOff = 0.9f;
  overlay.flares = {
      {{0.0f, 0.16f}, {0.3f, 0.05f}, {0.55f, 0.08f}, {0.8f, 0.04f}, {1.0f, 0.06f}, {1.3f, 0.1f}}};
  return overlay;
}

}  // namespace

void SampleDepotFlares::Add(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  const u32 sprites = ParticleWriter::SingleSprites(prims, FlareTexture, ParticleWriter::Blend::Additive);
  const LightOverlayWriter::Overlay overlay = LampOverlay();
  for (const ZVec3& lamp : SampleDepotNames::LampsAt) {
    const ZVec3 at = lamp + ZVec3{0, SampleDepotNames::LampHeight + AboveLight, 0};
    LightOverlayWriter::Add(scene, OverlayName, parent, at, overlay, sprites);
  }
}

void SampleDepotFlares::AddTexture(TexturePackWriter& pack) {
  LightOverlayWriter::AddFlareTexture(pack, FlareTexture);
}
