/*
 * Builds a two-column roll from one string and drives it from two sides: the frame event scrolls
 * it, and the drawing passes paint it and watch its position. The roll is laid out in PreInit with
 * the references ReadProperties took in, so the properties must be read first. Both sides share
 * m_autoStartCounter, which updates raise and a drawing pass clears.
 */
#include "LWBackground/zcredits.h"

#include <cstring>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZCredits, "ZSTDOBJ", ZCredits::TypeId, 0);

ZCredits::ZCredits(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}

ZCredits::~ZCredits() = default;

void ZCredits::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  s32 refs[3] = {0, 0, 0};
  block->GetInts(refs, 3);
  m_rowParentRef = u32(refs[0]);
  m_fontRef = u32(refs[1]);
  m_cameraRef = u32(refs[2]);
  bool autoStart = false;
  block->GetBools(&autoStart, 1);
  m_autoStart = autoStart;
  block->NextGroup();
}

void ZCredits::PreInit() {
  ZSTDOBJ::PreInit();
  ZEngineDataBase* database = EngineDataBase();
  BuildLines(database ? database->GetLocaleText("All", "CreditList") : "");
}

void ZCredits::BuildLines(const char* text) {
  auto roll = std::make_unique<CCreditsText>();
  roll->Layout(m_rowParentRef, m_fontRef);
  m_copy = AddLines(roll.get(), text);
  m_text = std::move(roll);
}

std::unique_ptr<char[]> ZCredits::AddLines(CCreditsText* roll, const char* text) {
  for (int i = 0; i < LeadingLines; ++i) roll->AddLine2("");
  if (!text) text = "";
  const size_t length = std::strlen(text);
  // The extra byte takes the terminator along, which ends the last line when no line feed does.
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), text, length + 1);
  // Every line ends at a line feed or at the end of the copy, never past it.
  char* line = copy.get();
  char* const end = line + length;
  while (true) {
    // "Foo\n Bar" gives "Foo" on the left, then "Bar" on the right. After a final line feed the
    // search covers zero bytes and finds nothing, so one empty left line is added and the loop
    // ends.
    char* feed = static_cast<char*>(std::memchr(line, '\n', size_t(end - line)));
    if (feed) *feed = '\0';
    if (line[0] == ' ')
      roll->AddLine2(line + 1);
    else
      roll->AddLine(line);
    if (!feed) break;
    line = feed + 1;
  }
  return copy;
}

void ZCredits::PostInit() {
  ZSTDOBJ::PostInit();
  if (auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_cameraRef))) camera->AddAttachedNode(GetNode());
  AddClassCall(EVENT_FRAME, 0);
}

void ZCredits::Start() {
  // Needed again after PostInit, because FrameUpdate switches the event off when an auto-started
  // roll goes undrawn.
  AddClassCall(EVENT_FRAME, 0);
  if (auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_cameraRef))) camera->EnableRendering();
  m_started = true;
}

void ZCredits::FrameUpdate() {
  if (m_text) m_text->Scroll();
  if (!m_autoStart || m_autoStartCounter >= AutoStartUpdates) return;
  // The counter goes 0, 1, 2 when no pass clears it; at 2 the event is switched off and the
  // scrolling done so far is undone.
  if (++m_autoStartCounter == AutoStartUpdates) {
    DisableClassCall(EVENT_FRAME);
    if (m_text) m_text->Rewind();
  }
}

void ZCredits::Draw(ZViewBase* view, ZDrawList*, const ZMat3&, const ZVec3&) {
  DrawPass(view, view ? dynamic_cast<ZCAMERA*>(view->GetCurrentCamera()) : nullptr);
}

bool ZCredits::CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
  DrawPass(context ? context->GetView() : nullptr, dynamic_cast<ZCAMERA*>(camera));
  return false;
}

void ZCredits::DrawPass(ZViewBase* view, ZCAMERA* camera) {
  if (m_autoStart) {
    // A counter of 2 means the updates have stopped, so they must be switched on again; at 0 or 1
    // they still run.
    if (m_autoStartCounter > 1) Start();
    m_autoStartCounter = 0;
  }
  if (!m_text) return;
  if (view) m_text->Draw(view, camera);
  const u32 line = u32(m_text->GetPosition());
  // The roll has gone round from its last line to its first.
  if (line < m_lastLine) StopFilm();
  m_lastLine = line;
}

void ZCredits::StopFilm() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  s32 film = 0;
  database->GetSceneCom()->GetLongValue("MovieControl", &film);
  if (film) SendMessageToRef(u32(film), EngineMessageId("StopMovieCut"), 0);
}

void* ZCredits::OnMessage(u32 message, uword data) {
  if (message == EngineMessageId("Msg_Activate")) Start();
  return ZSTDOBJ::OnMessage(message, data);
}
