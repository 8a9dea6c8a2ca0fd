/*
 * Turns a property block into the look and motion values of one particle kind and makes the
 * template reachable by name and by controller index. ReadProperties fills the fields and derives
 * the colour ramp and terminal velocity from them; PreInit then links the next template by name,
 * and PostInit registers with the controller. Constructor and destructor keep the shared list that
 * Find searches, so a name resolves only while its template exists.
 */
#include "engine/geomsbase/zparticletemplate.h"

#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"

ZGEOM_CLASSINFO(ZParticleTemplate, "ZSTDOBJ", GEOMTYPE_ZPARTICLETEMPLATE, 0);

// The entries stand in the order in which ReadMotionProperties, ReadLinkProperties and
// ReadProperties consume them, so a new property needs its read at the matching place.
const char ZParticleTemplate::PropertyTemplate[] =
    "float fGravity[3]={0,-982,0};float fFriction=0.5f;float fMaxAge=1.0f;float fAgeVariation=0.0f;"
    "float fScale=100.0f;float fScaleGrow=1.0f;float fAngleSpeed=0.0f;float fAngleFactor=1.0f;"
    "float fScaleAcc=0.0f;float fAngleSpeedAcc=0.0f;bool bRandomStartAngle=true;FILE  fileEffect;"
    "ZGEOMREF rNextTemplate;char* szNextTemplateName;float fChanceTransfer=1.0f;"
    "float fColorKeys[32]={0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0};"
    "@int ParticleInstances;";

namespace {

const char TemplateListName[] = "ParticleTemplates";
constexpr float DegreesToRadians = 0.017453292f;
constexpr float MinFriction = 0.01f;

bool IsText(int type) { return type == DBLK_STRING || type == DBLK_FILE; }

// The lists templates made and not yet dropped. The scene's value store travels in saved games, so
// a handle read from it is trusted only when it names one of these.
ZLiveSet<REFTAB>& LiveTemplateLists() {
  static ZLiveSet<REFTAB> lists;
  return lists;
}

}  // namespace

ZParticleTemplate::ZParticleTemplate(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node), m_listedRef(ZGEOM::RefOf(this)) {
  // The first template of a scene creates the list here; later ones find it through the stored
  // handle.
  if (REFTAB* list = TemplateList(true)) list->Add(m_listedRef);
}

ZParticleTemplate::~ZParticleTemplate() {
  delete[] m_ramp;
  // Only this template leaves, so the others stay findable. Its reference is the one it was listed
  // under: the node may be on its way out already.
  if (REFTAB* list = TemplateList(false)) {
    // Removal comes before the count test, so the last template to leave sees an empty list and
    // drops it.
    list->TryRemove(m_listedRef);
    if (list->GetCount() == 0) DropTemplateList();
  }
}

REFTAB* ZParticleTemplate::TemplateList(bool create) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database || !SysMem) return nullptr;
  s32 handle = 0;
  database->GetSceneCom()->GetLongValue(TemplateListName, &handle);
  // A stored handle that names no live list counts as no list: a creating call then makes a new
  // one and overwrites the handle, the others answer null.
  if (REFTAB* list = LiveTemplateLists().FromHandle(REF(handle))) return list;
  if (!create) return nullptr;
  auto* list = new REFTAB(32, 0);
  LiveTemplateLists().Add(list);
  database->GetSceneCom()->SetLongTyped(TemplateListName, s32(SysMem->RefOf(list)), COMTYPE_GEOMREF);
  return list;
}

void ZParticleTemplate::DropTemplateList() {
  REFTAB* list = TemplateList(false);
  // The list leaves the live set before it is deleted, so a handle still in the value store can no
  // longer resolve to freed memory.
  LiveTemplateLists().Remove(list);
  delete list;
  if (ZEngineDataBase* database = EngineDataBase()) database->GetSceneCom()->Remove(TemplateListName, 0);
}

ZParticleTemplate* ZParticleTemplate::Of(u32 ref) {
  ZGEOM* geom = ref ? ZGEOM::GeomOf(ref) : nullptr;
  return geom && geom->IsKindOf(GEOMTYPE_ZPARTICLETEMPLATE) ? static_cast<ZParticleTemplate*>(geom) : nullptr;
}

u32 ZParticleTemplate::Find(const char* name) {
  REFTAB* list = TemplateList(false);
  if (!list || !name) return 0;
  REFTABITER it;
  list->StartLoop(&it);
  // The iterator's block, not the reference, tells the end of the list. References whose geom is
  // gone are passed over.
  for (uword ref = list->GetNext(&it); it.block; ref = list->GetNext(&it)) {
    ZGEOM* geom = ZGEOM::GeomOf(u32(ref));
    if (geom && strcmp(geom->GetShownName(), name) == 0) return u32(ref);
  }
  return 0;
}

void ZParticleTemplate::GetRootRef(u32* controllerRef, s32* index) {
  ZEngineDataBase* database = EngineDataBase();
  u32 ref = database ? database->GetParticleController() : 0;
  ZParticleController* controller = ZParticleController::Of(ref);
  if (!controller) ref = 0;
  // Index 0 means not registered, so AddTemplate runs once and later calls reuse its index.
  // Without a controller both answers are 0, but an index already held is kept for the next call.
  if (m_controllerIndex == 0 && controller) m_controllerIndex = controller->AddTemplate(ZGEOM::RefOf(this));
  *controllerRef = ref;
  *index = ref ? m_controllerIndex : 0;
}

void ZParticleTemplate::ResolveNextTemplate() {
  // A reference that is already set wins over the name. A failed search leaves it at 0, so a later
  // call searches again.
  if (rNextTemplate != 0 || szNextTemplateName.length() == 0) return;
  rNextTemplate = Find(szNextTemplateName.c_str());
  if (rNextTemplate == 0)
    ZLOG("WARNING: Can't find next template %s for template %s", szNextTemplateName.c_str(), GetShownName());
}

void ZParticleTemplate::LoadEffectPalette() {
  // The palette must be read before the ramp is built, since both use fColorKeys; without an
  // effect file the ramp comes from the keys of the properties.
  if (m_effectFile.length()) LoadEffectPaletteFile(m_effectFile.c_str(), fColorKeys);
  // Rebuilt in place, so batches that point at the ramp stay valid.
  if (!m_ramp) m_ramp = new u32[ColourRampSize];
  BuildColourRamp(fColorKeys, m_ramp);
}

void ZParticleTemplate::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  ReadMotionProperties(block);
  ReadLinkProperties(block);
  block->GetInts(&ParticleInstances, 1);
  block->NextGroup();
  FinishProperties();
}

// The motion and look values; blocks of older scene files lack the acceleration terms and the
// start-angle switch, which the entry types tell.
void ZParticleTemplate::ReadMotionProperties(DBLK* block) {
  block->GetFloats(fGravity, 3);
  for (float* value :
       {&fFriction, &fMaxAge, &fAgeVariation, &fScale, &fScaleGrow, &fAngleSpeed, &fAngleFactor})
    block->GetFloats(value, 1);
  // The block holds degrees and the fields hold radians, so 180 becomes about 3.14159. CopyFrom
  // copies the fields as they are and must not convert again.
  fAngleSpeed *= DegreesToRadians;
  fAngleFactor *= DegreesToRadians;
  fScaleAcc = fAngleSpeedAcc = 0.0f;
  // In a block without the acceleration terms the effect file name comes next. Testing for text
  // first keeps these reads from consuming it, and the zeros set above remain.
  if (!IsText(block->GetType())) {
    block->GetFloats(&fScaleAcc, 1);
    block->GetFloats(&fAngleSpeedAcc, 1);
    fScaleAcc *= DegreesToRadians;
    fAngleSpeedAcc *= DegreesToRadians;
  }
  bRandomStartAngle = true;
  // The switch is stored as a long; when the next entry has another type, it belongs to
  // ReadLinkProperties and stays unread.
  if (block->GetType() == DBLK_LONG) block->GetBools(&bRandomStartAngle, 1);
}

// The effect file, the next template and its chance, and the colour keys.
void ZParticleTemplate::ReadLinkProperties(DBLK* block) {
  char name[EffectNameLimit + 1];
  block->CopyString(name, sizeof name);
  m_effectFile = name;
  s32 next = 0;
  block->GetInts(&next, 1);
  rNextTemplate = u32(next);
  szNextTemplateName = "";
  // The optional entries are told by their type, and each default is set before its test, so a
  // second read of properties leaves no value of the first behind.
  if (block->GetType() == DBLK_STRING) szNextTemplateName = block->GetString();
  if (block->GetType() == DBLK_LONG) block->SkipEntry();
  fChanceTransfer = 1.0f;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&fChanceTransfer, 1);
  for (float& key : fColorKeys) key = 0.0f;
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(fColorKeys, EffectPaletteKeys * 4);
}

void ZParticleTemplate::FinishProperties() {
  LoadEffectPalette();
  // The floor must come before the division, which would otherwise meet zero. With the default
  // gravity of -982, friction 0.5 gives a terminal velocity of -1964, and friction 0 is raised to
  // 0.01 and gives -98200.
  if (fFriction <= MinFriction) fFriction = MinFriction;
  m_terminalVelocity = ZVec3{fGravity[0], fGravity[1], fGravity[2]} * (1.0f / fFriction);
}

bool ZParticleTemplate::Save(ZSaveGame* writer) {
  ZSTDOBJ::Save(writer);
  writer->Write(m_controllerIndex);
  return true;
}

bool ZParticleTemplate::Load(ZLoadGame* reader) {
  ZSTDOBJ::Load(reader);
  // The index follows the base class's state, as Save writes it. It has to match the template's
  // place in the controller's table, which is saved as well.
  reader->Read(&m_controllerIndex);
  LoadEffectPalette();
  return true;
}

void ZParticleTemplate::PreInit() {
  ZSTDOBJ::PreInit();
  // Find sees constructed templates only, so the next template must exist by now for its name to
  // resolve.
  ResolveNextTemplate();
}

void ZParticleTemplate::PostInit() {
  ZSTDOBJ::PostInit();
  u32 controller = 0;
  s32 index = 0;
  // Called for the registration alone; both answers are dropped. With no controller yet, the next
  // GetRootRef call registers instead.
  GetRootRef(&controller, &index);
}

void ZParticleTemplate::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  // The type must match exactly; for any other source only the base class's part is copied.
  if (!other || other->GetTypeId() != GEOMTYPE_ZPARTICLETEMPLATE) return;
  auto* source = static_cast<ZParticleTemplate*>(other);
  memcpy(fGravity, source->fGravity, sizeof fGravity);
  fFriction = source->fFriction;
  fMaxAge = source->fMaxAge;
  fAgeVariation = source->fAgeVariation;
  fScale = source->fScale;
  fScaleGrow = source->fScaleGrow;
  fScaleAcc = source->fScaleAcc;
  fAngleSpeed = source->fAngleSpeed;
  fAngleFactor = source->fAngleFactor;
  fAngleSpeedAcc = source->fAngleSpeedAcc;
  bRandomStartAngle = source->bRandomStartAngle;
  rNextTemplate = source->rNextTemplate;
  szNextTemplateName = source->szNextTemplateName;
  ParticleInstances = source->ParticleInstances;
  fChanceTransfer = source->fChanceTransfer;
  memcpy(fColorKeys, source->fColorKeys, sizeof fColorKeys);
  // The controller index and listed reference stay the copy's own, because they name its own
  // entries. The ramp is owned too: sharing the pointer would free it twice.
  m_effectFile = source->m_effectFile;
}
