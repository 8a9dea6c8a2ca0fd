/*
 * Builds fonts, edit controls, pictures and frames for window-object tests by writing their
 * resources and property blocks in memory and letting the engine classes read them back. The
 * constructor installs the renderer, puts the font resource into the primitive buffer, then
 * creates the sprite holder and the font; the helpers hang further objects below the window
 * system. Later resources are appended to the same primitive data, and their handles go into
 * pictures and fonts. Queued sprites, projected corners and quad textures are copied out as plain
 * values to compare. Property writes are positional, so their order must match what ReadProperties
 * takes.
 */
#include "tests/zwindows/winobjtestsupport.h"

#include <string>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/geomsbase/primtestsupport.h"

WinObjTest::WinObjTest(u32 nodes, u32 objectBytes) : WinTest(nodes, objectBytes) {
  renderer->SetPrimControl(prims);
  system->InstallRenderer(renderer);
  fontHandle =
      WriteSpriteResource(buffer, FontResourceData(FontHeight, FontHeight, TestGlyphs(), TestKerning()));
  // The font record has to be written before this call; resources made after it go through
  // AddResource instead.
  buffer.Install(renderer, 0x10000);
  holder = static_cast<ZWINOBJSPRITEHOLDER*>(Add("Holder", "ZWINOBJSPRITEHOLDER"));
  font = AddFont("Font");
  // The projection the render window gives the toolkit's camera.
  ZCAMERA* camera = windows->GetCamera();
  camera->SetupProjection(camera->GetFov(), 1.0f, 20000.0f, float(WinTestWidth), float(WinTestHeight), 1.0f);
}

WinObjTest::~WinObjTest() {
  // The objects give their sprites back before the sprite system goes.
  DeleteGeoms();
  // Detached before the delete, so the system is not left holding a pointer to a destroyed
  // renderer.
  system->InstallRenderer(nullptr);
  delete renderer;
}

std::vector<FontGlyph> WinObjTest::TestGlyphs() {
  std::vector<FontGlyph> glyphs = SmallBitmapFont::Glyphs(FontTexture);
  FontGlyph umlaut{};
  for (FontGlyph& glyph : glyphs) {
    if (glyph.code == '~') glyph.advance = WideAdvance;
    if (glyph.code == 'A') umlaut = glyph;
  }
  // One character beyond ASCII, drawn as its base letter.
  umlaut.code = 0xC4;
  // Appended after the loop, because growing the vector inside it would invalidate the iterators
  // the loop runs on.
  glyphs.push_back(umlaut);
  return glyphs;
}

std::vector<FontKerning> WinObjTest::TestKerning() { return {{'A', 'V', KerningAV}, {'V', 'A', KerningVA}}; }

ZEditControl* WinObjTest::AddEdit(const char* name, ZGEOM* parent, s32 maxWidth, bool withFont) {
  auto* control = AddAs<ZEditControl>(name, "ZEditControl", parent);
  // The text child is named after the control, so "Edit" gets "EditText", and it is in place
  // before Initialise runs on the control.
  AddText((std::string(name) + "Text").c_str(), "", "ZCHAROBJ", control);
  Properties properties;
  properties.WriteGroup();  // the group's section
  properties.WriteLong(1);  // visible
  properties.WriteLong(0);  // disabled
  properties.WriteLong(0);  // value
  properties.WriteGroup();
  // Reference 0 stands for no font; the field is still written so that the values after it keep
  // their positions.
  properties.WriteGeomRef(withFont ? Ref(font) : 0);
  properties.WriteLong(EditKeptValue);
  properties.WriteLong(s32(EditCaretColour));
  properties.WriteLong(maxWidth);
  properties.WriteGroup();
  DBLK block = properties.Read();
  control->ReadProperties(&block);
  control->Initialise();
  return control;
}

u32 WinObjTest::AddResource(const std::vector<u8>& data) {
  // Appended behind the buffer's records: what fonts already read stays where it is.
  PrimBufferWriter record;
  const u32 at = WriteSpriteResource(record, data);
  const std::vector<u8> bytes = record.Part();
  // Only the bytes from the resource's own start are appended, without what the scratch writer put
  // before it. With a start of 16 in a part of 116 bytes, 100 bytes go over. The handle to use is
  // the one answered here, since the start counts within the scratch part alone.
  return prims->AppendDynamic(bytes.data() + at, u32(bytes.size() - at));
}

ZTTFONT* WinObjTest::AddFont(const char* name, u32 handle) {
  auto* made = static_cast<ZTTFONT*>(Add(name, "ZTTFONT", windows));
  made->SetFontData(handle ? handle : fontHandle);
  made->PreInit();
  return made;
}

std::vector<float> WinObjTest::ScreenRect(const ZSpriteDraw& draw, const ZSpriteQuad& quad, float width,
                                          float height) {
  ZVec3 corners[4];
  ZSpriteQueue::Corners(draw, quad, corners);
  ZCAMERA* camera = windows->GetCamera();
  // The limits start inside out, so the first corner replaces all four of them.
  float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
  for (const ZVec3& corner : corners) {
    ZVec3 screen;
    camera->ProjectToScreen(&screen, corner);
    // The projection measures from the screen's centre in fractions of its size: x = 0 at width
    // 640 gives pixel 320, and x = -0.5 gives pixel 0.
    const float x = (screen.x + 0.5f) * width, y = (screen.y + 0.5f) * height;
    low[0] = std::min(low[0], x);
    low[1] = std::min(low[1], y);
    high[0] = std::max(high[0], x);
    high[1] = std::max(high[1], y);
  }
  return {low[0], low[1], high[0], high[1]};
}

std::vector<std::pair<ZSpriteDraw, std::vector<ZSpriteQuad>>> WinObjTest::Queued() {
  std::vector<std::pair<ZSpriteDraw, std::vector<ZSpriteQuad>>> out;
  view.GetSpriteQueue().ForEach([&](const ZSpriteDraw& draw, const ZSpriteQuad* quads) {
    out.push_back({draw, std::vector<ZSpriteQuad>(quads, quads + draw.quadCount)});
  });
  return out;
}

std::vector<std::pair<u32, u32>> SpritesOf(ZWINOBJ* object) {
  std::vector<std::pair<u32, u32>> out;
  ZSpriteSystem* sprites = GetSpriteSystem();
  for (u32 i = 0; i < object->GetSpriteCount(); ++i) {
    const ZSpriteEntry* entry = sprites->GetSprite(object->GetSpriteHandles()[i]);
    // A handle without an entry still yields a pair, (0, 0), so that positions in the result match
    // the object's sprite indices.
    out.push_back(entry ? std::make_pair(entry->texture, entry->drawMode) : std::make_pair(0u, 0u));
  }
  return out;
}

ZWINPIC* PictureTest::AddPicture(const char* name, u32 handle) {
  auto* picture = static_cast<ZWINPIC*>(Add(name, "ZWINPIC", windows));
  Properties properties;
  for (s32 value : {0, 0, 255, 0}) properties.WriteLong(value);
  properties.WriteGroup();
  properties.WriteLong(s32(handle));
  properties.WriteGroup();
  DBLK block = properties.Read();
  picture->ReadProperties(&block);
  picture->PreInit();
  picture->GetBounds();
  return picture;
}

ZFRAME* PictureTest::AddFrame(std::vector<ZGEOM*> pieces, s32 width, s32 height, const char* name,
                              ZGEOM* parent) {
  auto* frame = static_cast<ZFRAME*>(Add(name, "ZFRAME", parent ? parent : windows));
  Properties properties;
  for (s32 value : {0, 0, 255, 0}) properties.WriteLong(value);
  properties.WriteGroup();
  std::vector<u32> refs;
  for (ZGEOM* piece : pieces) refs.push_back(Ref(piece));
  // The payload size is in bytes, four for each reference: nine pieces make 36.
  properties.WritePayload(DBLK_GEOMREFTAB, refs.data(), u32(refs.size() * 4));
  properties.WriteLong(width);
  properties.WriteLong(height);
  properties.WriteGroup();
  DBLK block = properties.Read();
  frame->ReadProperties(&block);
  frame->PreInit();
  return frame;
}

std::vector<u32> PictureTest::QuadTextures(ZWINOBJ* object) {
  std::vector<u32> textures(object->GetQuadCount());
  for (u32 s = 0; s < object->GetSpriteCount(); ++s) {
    const ZSpriteRecord& record = object->GetSpriteRecords()[s];
    // Sprites cover runs of quads. One with firstQuad 4 and quadCount 2 fills entries 4 and 5; a
    // quad that no sprite covers keeps texture 0.
    for (u32 q = 0; q < record.quadCount; ++q) textures[record.firstQuad + q] = object->GetSprite(s);
  }
  return textures;
}
