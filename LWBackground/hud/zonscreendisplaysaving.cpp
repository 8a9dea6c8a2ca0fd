// The display's properties and its saved record. Every geom is written as its GeomRef; the texture
// table and the inventory counts as 32-bit integers, so the record keeps its size on any machine.
#include <cstring>

#include "LWBackground/zonscreendisplay.h"
#include "engine/drawing/zspritesystem.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/dblk.h"

namespace {

// The crosshair references in the order the properties give them.
constexpr const char* CrossHairPropertyOrder[] = {
    "chGun",         "chGunS",         "chRifle",   "chRifleS",   "chMountedGun", "chMountedGunS",
    "chRocket",      "chRocketS",      "chGrenade", "chGrenadeS", "chMedic",      "chMedicS",
    "chMoveRecruit", "chMoveRecruitS", "chSniper",  "chShotgun",  "chShotgunS",   "chBinoculars"};
constexpr int CrossHairProperties = int(std::size(CrossHairPropertyOrder));

s32 KindOfCrossHair(const char* name) {
  for (s32 kind = 1; kind < ZOnScreenDisplay::CrossHairKinds; ++kind)
    if (std::strcmp(ZOnScreenDisplay::CrossHairGeomName(kind), name) == 0) return kind;
  return 0;
}

constexpr s32 ReservedValue = 100000000;

}  // namespace

void ZOnScreenDisplay::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  // A texture entry names a texture of the scene by its id; any other entry (or 0) names none and
  // leaves the table's entry as the data gives it.
  s32 textureIds[TextureCount] = {};
  for (s32& id : textureIds) {
    if (block->GetType() == DBLK_LONG)
      block->GetInts(&id, 1);
    else
      block->SkipEntry();
  }
  s32 crossHairs[CrossHairProperties] = {};
  block->GetInts(crossHairs, CrossHairProperties);
  for (int i = 0; i < CrossHairProperties; ++i)
    m_crossHairRefs[KindOfCrossHair(CrossHairPropertyOrder[i])] = u32(crossHairs[i]);
  s32 values[3] = {};
  block->GetInts(values, 3);  // iNrHero, HelpGroupFont, chMoveFriend
  m_heroNumber = values[0];
  m_helpFontRef = u32(values[1]);
  m_crossHairRefs[KindOfCrossHair("chMoveFriend")] = u32(values[2]);
  s32 pieces[WheelPieceRefs] = {};
  block->GetInts(pieces, WheelPieceRefs);
  for (int i = 0; i < WheelPieceRefs; ++i) m_wheelPieceRefs[i] = u32(pieces[i]);
  s32 refs[6] = {};
  block->GetInts(refs, 6);  // fontAkzidenz, coGeneral, amScoutV, amScoutH, amDefendV, amDefendH
  m_fontRef = u32(refs[0]);
  m_widgetParentRef = u32(refs[1]);
  for (int i = 0; i < 4; ++i) m_markerModelRefs[i] = u32(refs[2 + i]);
  s32 table[TableInts] = {};
  block->GetInts(table, TableInts);
  for (int i = 0; i < TextureCount; ++i) m_textures[i] = {table[3 * i], table[3 * i + 1], table[3 * i + 2]};
  block->NextGroup();
  MakeTextureSprites(textureIds);
}

// The widgets draw sprites: each texture the data names gets a sprite of its own, whose handle
// becomes the table entry's. Without a sprite system the table stays as the data gives it.
void ZOnScreenDisplay::MakeTextureSprites(const s32 (&textureIds)[TextureCount]) {
  ReleaseTextureSprites();
  ZSpriteSystem* sprites = GetSpriteSystem();
  if (!sprites) return;
  for (int i = 0; i < TextureCount; ++i) {
    if (textureIds[i] <= 0) continue;
    m_ownSprites[i] = sprites->CreateSprite(u32(textureIds[i]), ZSpriteSystem::DrawModeBlend, 0);
    if (m_ownSprites[i]) m_textures[i].handle = s32(m_ownSprites[i]);
  }
}

void ZOnScreenDisplay::ReleaseTextureSprites() {
  ZSpriteSystem* sprites = GetSpriteSystem();
  for (u32& handle : m_ownSprites) {
    if (handle && sprites) sprites->FreeSprite(handle);
    handle = 0;
  }
}

bool ZOnScreenDisplay::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  SaveState(writer);
  if (m_widgets)
    for (const auto* list : {&m_widgets->always, &m_widgets->split, &m_widgets->play})
      for (ZOSDWidget* widget : *list) widget->Save(writer);
  SaveOrderMarkers(writer);
  return true;
}

void ZOnScreenDisplay::SaveState(ZSaveGame* writer) {
  writer->Write(s32(0))->Write(m_health)->Write(m_crossHair);
  writer->Write(m_crossHairOffset[0])->Write(m_crossHairOffset[1])->Write(0.0f);
  for (u32 ref : m_wheelPieceRefs) writer->Write(s32(ref));
  writer->Write(m_wheelSegment)->Write(m_wheelOpen)->Write(m_wheelClosing)->Write(m_wheelBlinkTime);
  writer->Write(m_rememberedSegment)->Write(m_deselectDelay)->Write(m_promptTime)->Write(m_promptPulse);
  writer->Write(ReservedValue)->Write(s32(m_heroRef))->Write(m_heroNumber);
  writer->Write(s32(m_drawnCrossHairRefs[0]))->Write(s32(m_drawnCrossHairRefs[1]))->Write(m_mode);
  writer->Write(s32(m_windowCameraRef))->Write(s32(m_mapCameraRef))->Write(m_windowByte);
  for (const ZOSDTexture& texture : m_textures)
    writer->Write(texture.handle)->Write(texture.width)->Write(texture.height);
  for (s32 count : m_inventory) writer->Write(count);
}

bool ZOnScreenDisplay::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  LoadState(reader);
  if (reader->HasFailed()) return false;
  // Widgets keep no pointers in their records: they are made anew and read their state. Their text
  // objects are the saved game's, restored with the scene's other objects made at run time and
  // named in the widgets' records: objects made here would be left over in the scene, one set more
  // at every load.
  ReadSettings();
  MakeWidgets(TextObjects::FromSavedGame);
  if (GetNode()) {
    ZMat3 identity;
    identity.SetIdentity();
    SetMat(identity);
  }
  return LoadWidgets(reader) && LoadOrderMarkers(reader);
}

void ZOnScreenDisplay::LoadState(ZLoadGame* reader) {
  s32 reserved = 0, heroRef = 0, crossHairs[2] = {}, windowCamera = 0, mapCamera = 0;
  float reservedFloat = 0.0f;
  reader->Read(&reserved);
  reader->ReadRecord(&m_health, &m_crossHair, &m_crossHairOffset[0], &m_crossHairOffset[1], &reservedFloat);
  for (u32& ref : m_wheelPieceRefs) {
    s32 value = 0;
    reader->Read(&value);
    ref = u32(value);
  }
  reader->ReadRecord(&m_wheelSegment, &m_wheelOpen, &m_wheelClosing, &m_wheelBlinkTime, &m_rememberedSegment,
                     &m_deselectDelay, &m_promptTime, &m_promptPulse, &reserved, &heroRef, &m_heroNumber,
                     &crossHairs[0], &crossHairs[1], &m_mode, &windowCamera, &mapCamera, &m_windowByte);
  for (ZOSDTexture& texture : m_textures)
    reader->ReadRecord(&texture.handle, &texture.width, &texture.height);
  for (s32& count : m_inventory) reader->Read(&count);
  // A saved sprite handle named a sprite of the run that saved it: the display's own stay, and
  // the widgets' records are translated to them once loaded.
  m_loadedRemap.pairs.clear();
  for (int i = 0; i < TextureCount; ++i) {
    if (!m_ownSprites[i]) continue;
    m_loadedRemap.pairs.push_back({m_textures[i].handle, s32(m_ownSprites[i])});
    m_textures[i].handle = s32(m_ownSprites[i]);
  }
  if (m_crossHair < 0 || m_crossHair >= CrossHairKinds) m_crossHair = 0;
  m_heroRef = u32(heroRef);
  m_drawnCrossHairRefs[0] = u32(crossHairs[0]);
  m_drawnCrossHairRefs[1] = u32(crossHairs[1]);
  m_windowCameraRef = u32(windowCamera);
  m_mapCameraRef = u32(mapCamera);
}

bool ZOnScreenDisplay::LoadWidgets(ZLoadGame* reader) {
  for (const auto* list : {&m_widgets->always, &m_widgets->split, &m_widgets->play})
    for (ZOSDWidget* widget : *list)
      if (!widget->Load(reader)) return false;
  for (const auto* list : {&m_widgets->always, &m_widgets->split, &m_widgets->play})
    for (ZOSDWidget* widget : *list) widget->RemapTextures(m_loadedRemap);
  // The bars follow the state just read.
  ApplyHealthBar();
  return !reader->HasFailed();
}
