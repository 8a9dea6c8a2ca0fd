/*
 * Runs the menu in which a player names a new profile, with a small second window that picks its
 * difficulty. Key buttons, the edit control and the prefill all end up in m_name, and
 * m_typedLengths records the byte length of each typed text so that Delete can take back a whole
 * one. The edit can change by itself, so code that alters or uses the name first calls
 * AdoptEditedName, and FitName afterwards trims the name to its width and writes it back to the
 * edit. The selector sends its choice as a message, which the menu keeps until Ok builds the
 * profile, sets the next level and closes towards the auto-save window or a warning.
 */
#include "LWGui/zwindownewmenu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrolplaces.h"
#include "engine/zwindows/zeditcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

constexpr const char* HelpSection = "Menu/HelpText";
constexpr const char* DifficultyKeys[4] = {"VeryEasy", "Easy", "Medium", "Hard"};

// The byte length of the longest prefix of text of at most limit bytes that ends on a whole UTF-8
// character.
size_t WholeCharacters(const char* text, size_t limit) {
  size_t length = strnlen(text, limit);
  // The loop tests the first byte left out: if that byte continues a character, the cut moves back
  // to the character's lead byte. With the bytes 61 C3 A9 and a limit of 2, A9 is a continuation,
  // so the length drops to 1 and the split character goes entirely.
  if (text[length] == '\0') return length;
  while (length > 0 && (u8(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

void SetObjectSize(ZGEOM* geom, float x, float y) {
  if (auto* object = dynamic_cast<ZWINOBJ*>(geom)) object->SetSize(x, y);
}

}  // namespace

// Set-up ------------------------------------------------------------------------------------------------

void ZWINDOW_NewMenu::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The properties are read in the order of PropIndex, since PropGeom later uses those values as
  // indices into m_props.
  for (u32& ref : m_props) ref = u32(reader->GetInt());
}

ZGEOM* ZWINDOW_NewMenu::PropGeom(PropIndex prop) const { return ZGEOM::GeomOf(m_props[prop]); }

void ZWINDOW_NewMenu::OnInit() {
  CBaseWindow::OnInit();
  PublishWindow("rNEWMENU");
  m_difficulty = 1;
  SetCursorColour(CursorWhite);
  SetObjectSize(PropGeom(PropCursorBar), 5.0f, 0.5f);
  // Set before the name line is sized from it; OnStart and FitName rely on it too.
  m_maxNameWidth = DefaultMaxNameWidth;
  SetObjectSize(PropGeom(PropNameLine), float(m_maxNameWidth) * 0.5f - 2.0f, 0.5f);
  ShowBackground("SinglePlayer");
  SetHelpGroup("HelpGroup2");
  StartZoneFromOption(m_startZone);
}

// Writes 5 bytes to zone. Options 2 to 9 pick from the table, so 6 takes entry 4, "C06A"; any
// other number gives "C01A".
void ZWINDOW_NewMenu::StartZoneFromOption(char* zone) {
  const int number = StartZoneOption();
  static constexpr const char* Zones[] = {"C02R", "C03R", "C04R", "C05R", "C06A", "C07R", "C08R", "C09A"};
  snprintf(zone, 5, "%s", number >= 2 && number <= 9 ? Zones[number - 2] : "C01A");
}

void ZWINDOW_NewMenu::OnStart() {
  // Must come before the first BuildKeyboard, which hands out the buttons collected here.
  CollectKeyButtons();
  m_autoSaveRef = FindNamedRef("AutoSaveWindow");
  Align(m_props[PropAlignMaster], m_props[PropNameLine]);
  Align(m_props[PropAlignMaster], m_props[PropNameEdit]);
  if (ZCONTROL* ok = AsControl(PropGeom(PropOkButton)))
    ok->SetNeighbour(AsControl(PropGeom(PropNameEdit)), 3);
  // The name is shown by the edit control, but the text object is still used by FitName to measure
  // widths.
  for (PropIndex prop : {PropNameText, PropCursorBar, PropCursor}) {
    if (ZGEOM* geom = PropGeom(prop)) geom->Deactivate();
  }
  if (ZEditControl* edit = NameEdit()) edit->SetMaxWidth(m_maxNameWidth - 8);
}

// Gathers the buttons under the keyboard's "Buffer" group in sibling order, at most MaxKeyButtons.
// Children that are not buttons are passed over, and without the group the count stays 0, so no
// key gets a button.
void ZWINDOW_NewMenu::CollectKeyButtons() {
  m_keyButtonCount = 0;
  auto* keyboard = dynamic_cast<ZGROUP*>(PropGeom(PropKeyboardGroup));
  auto* buffer = dynamic_cast<ZGROUP*>(keyboard ? keyboard->FindChild("Buffer") : nullptr);
  if (!buffer) return;
  for (ZBaseGeom* node = buffer->GetFirstChild(); node && m_keyButtonCount < MaxKeyButtons;
       node = node->GetNextSibling()) {
    if (ZBUTTON* button = AsButton(node->GetOwner())) m_keyButtons[m_keyButtonCount++] = ZGEOM::RefOf(button);
  }
  // The first button's place is the grid's origin. It is read once, before PlaceKey moves the
  // buttons, so that rebuilding the keyboard gives the same layout.
  if (ZGEOM* first = ZGEOM::GeomOf(m_keyButtons[0])) m_keyOrigin = first->GetNode()->GetPos();
}

// The keyboard ------------------------------------------------------------------------------------------

const char* ZWINDOW_NewMenu::GetKeyText(int index) const {
  return index >= 0 && index < m_keyCount ? m_keyTexts[index] : nullptr;
}

u32 ZWINDOW_NewMenu::GetKeyButton(int index) const {
  return index >= 0 && index < m_keyCount ? m_keyRefs[index] : 0;
}

// Lists the keys as the first row's letters, Space, the remaining letters, then Delete, and gives
// them buttons in that order. The letter texts point into m_keyLetters, which is split in place,
// so that buffer has to stay untouched while the keys are in use.
void ZWINDOW_NewMenu::BuildKeyboard() {
  snprintf(m_keyLetters, sizeof m_keyLetters, "%s", LocalizedText(HelpSection, "Letters"));
  // One key per line; lines past MaxLetters have no room among the key texts and are left out.
  const char* letters[MaxLetters];
  int count = 0;
  for (char* line = m_keyLetters; line && count < MaxLetters;) {
    letters[count++] = line;
    char* end = strchr(line, '\n');
    if (end) *end = '\0';
    line = end ? end + 1 : nullptr;
  }
  // Rounded up, so the first row takes the odd letter: 27 letters make rows of 14 and 13, with
  // Space at index 14.
  const int perRow = (count + 1) / 2;
  m_keyCount = 0;
  m_spaceIndex = -1;
  for (int i = 0; i < count; ++i) {
    if (i == perRow) {
      m_spaceIndex = m_keyCount;
      m_keyTexts[m_keyCount++] = LocalizedText("Menu/Buttons", "Space");
    }
    m_keyTexts[m_keyCount++] = letters[i];
  }
  // A single letter gives a perRow of 1, which the loop never reaches, so Space is added here
  // instead.
  if (m_spaceIndex < 0 || m_spaceIndex >= m_keyCount) {
    m_spaceIndex = m_keyCount;
    m_keyTexts[m_keyCount++] = LocalizedText("Menu/Buttons", "Space");
  }
  m_deleteIndex = m_keyCount;
  m_keyTexts[m_keyCount++] = LocalizedText("Menu/Buttons", "Delete");

  int nextButton = 0;
  for (int i = 0; i < m_keyCount; ++i) {
    m_keyRefs[i] = 0;
    if (nextButton >= m_keyButtonCount) continue;  // no button left: the key is skipped
    PlaceKey(i, nextButton++, perRow);
  }
  LinkKeys();
}

void ZWINDOW_NewMenu::PlaceKey(int index, int button, int perRow) {
  ZBUTTON* key = AsButton(ZGEOM::GeomOf(m_keyButtons[button]));
  if (!key) return;
  m_keyRefs[index] = ZGEOM::RefOf(key);
  SetButtonText(key, m_keyTexts[index]);
  const bool space = index == m_spaceIndex, remove = index == m_deleteIndex;
  // A letter button carries its index in m_keyTexts, which the default case of OnCommand uses to
  // find the text; Space and Delete carry their own commands.
  key->SetValue(space ? s32(CommandSpace) : remove ? s32(CommandDelete) : s32(index));
  key->Activate();
  key->SetHidden(false);
  // Space is listed after the first row's letters but stands on a line of its own: the letters after
  // it keep the grid's places.
  const int letter = m_spaceIndex >= 0 && index > m_spaceIndex ? index - 1 : index;
  const int row = perRow > 0 ? letter / perRow : 0, column = perRow > 0 ? letter % perRow : letter;
  const ZVec3 at = space || remove ? OwnLinePlace(space)
                                   : ZVec3{m_keyOrigin.x + KeySpacing * float(column),
                                           m_keyOrigin.y + KeySpacing * float(row), m_keyOrigin.z};
  key->SetPos(at);
}

// Space stands below the first letter and Delete a key's spacing after Space's text: at their places
// in the letters' rows the two could fall on each other (with few letters, on the same spot).
ZVec3 ZWINDOW_NewMenu::OwnLinePlace(bool space) const {
  ZVec3 at = {m_keyOrigin.x, SpaceDeleteY, m_keyOrigin.z};
  // Space has a lower index than Delete, so its button is already in place when Delete measures
  // from it. If Space got no button, Delete stands at the origin's x.
  ZGEOM* spaceKey = space ? nullptr : ZGEOM::GeomOf(GetKeyButton(m_spaceIndex));
  if (spaceKey) at.x = spaceKey->GetNode()->GetPos().x + GroupTextWidth(spaceKey) + KeySpacing;
  return at;
}

void ZWINDOW_NewMenu::LinkKeys() {
  // Two places beyond the keys hold the Ok button and the name edit, so that focus can move
  // between them and the keyboard.
  ZCONTROL* controls[MaxKeyTexts + 2] = {};
  int count = 0;
  for (int i = 0; i < m_keyCount; ++i) controls[count++] = AsControl(ZGEOM::GeomOf(GetKeyButton(i)));
  controls[count++] = AsControl(PropGeom(PropOkButton));
  controls[count++] = NameEdit();
  ZControlPlaces::LinkByPlace(controls, count);
}

// Events --------------------------------------------------------------------------------------------------

void ZWINDOW_NewMenu::OnTimer() {
  if (!m_prefillPending) return;
  // Cleared first, so the prefill runs once. Each line is typed as one text, and a single Delete
  // takes back the whole line.
  m_prefillPending = false;
  char lines[LettersSize];
  snprintf(lines, sizeof lines, "%s", LocalizedText(HelpSection, "PlayerName2"));
  for (char* line = lines; line;) {
    char* end = strchr(line, '\n');
    if (end) *end = '\0';
    TypeText(line);
    line = end ? end + 1 : nullptr;
  }
}

int ZWINDOW_NewMenu::OnMessage(u16 message, uword data) {
  // Testing for 0 keeps message 0 from matching even if the name's id were 0.
  if (message != 0 && message == EngineMessageId("SetStartZone")) {
    const s32* zone = ZMsgRecord<s32>::From(data);
    // Only a single digit names a zone.
    if (zone && *zone == 6) {
      snprintf(m_startZone, sizeof m_startZone, "C06A");
    } else if (zone && *zone >= 0 && *zone <= 9) {
      // Only two characters change, so m_startZone must already hold a zone code, as OnInit
      // ensures: 4 turns "C01A" into "C04R". Numbers outside 0 to 9 leave the zone as it is.
      m_startZone[2] = char('0' + *zone);
      m_startZone[3] = 'R';
    }
    return 0;
  }
  if (message != 0 && message == EngineMessageId("Msg_SetDifficultyLevel")) {
    // Only stored here; the label follows when Open calls ShowDifficulty.
    if (const s32* difficulty = ZMsgRecord<s32>::From(data)) m_difficulty = *difficulty;
    return 0;
  }
  return CBaseWindow::OnMessage(message, data);
}

bool ZWINDOW_NewMenu::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  if (show)
    if (ZGEOM* window = GetWindow()) window->SetHidden(false);
  BuildKeyboard();
  m_isOpen = true;
  // Uncovered: what was typed into the edit before the menu gave way stays.
  AdoptEditedName();
  if (auto* text = dynamic_cast<ZCHAROBJ*>(PropGeom(PropNameText))) text->SetText(m_name);
  ShowDifficulty();
  FitName();
  return false;
}

bool ZWINDOW_NewMenu::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  // A zone set by message lasts until the menu is hidden; then the option's zone applies again.
  if (hide) StartZoneFromOption(m_startZone);
  m_isOpen = false;
  return false;
}

void ZWINDOW_NewMenu::ShowDifficulty() {
  // Values outside 1 to 3, 0 included, show as "VeryEasy".
  const int index = m_difficulty >= 1 && m_difficulty <= 3 ? int(m_difficulty) : 0;
  SetGroupText(m_props[PropDifficultyLabel], LocalizedText(HelpSection, DifficultyKeys[index]));
}

bool ZWINDOW_NewMenu::OnCommand(u32 id) {
  // While busy, commands count as handled and do nothing.
  if (IsBusy()) return true;
  CBaseWindow::OnCommand(id);
  switch (id) {
    case CommandDelete:
      DeleteTyped();
      break;
    case CommandSpace:
      TypeText(" ");
      break;
    case CommandOk:
      Ok();
      break;
    case CommandRight:
      OnKey(WINKEY_RIGHT);
      break;
    default:
      // Only a letter key types; Space and Delete type through their own commands.
      if (id < u32(m_keyCount) && int(id) != m_spaceIndex && int(id) != m_deleteIndex)
        TypeText(m_keyTexts[id]);
      break;
  }
  return true;
}

// The name --------------------------------------------------------------------------------------------------

void ZWINDOW_NewMenu::SetCursorColour(u32 rgb) {
  if (auto* cursor = dynamic_cast<ZWINOBJ*>(PropGeom(PropCursor))) cursor->SetColor(rgb);
}

// Appends the whole text or none of it. A name that would grow too long, a blank at the start or a
// full list of typed texts turns the cursor red and returns false. True means the text was
// accepted, though FitName may still have trimmed it for width.
bool ZWINDOW_NewMenu::TypeText(const char* text) {
  if (!text) return false;
  AdoptEditedName();
  const size_t length = strlen(text), used = strlen(m_name);
  const bool leadingBlank = used == 0 && strcmp(text, " ") == 0;
  if (used + length > size_t(MaxNameBytes) || leadingBlank || m_typedCount >= MaxTyped) {
    SetCursorColour(CursorRed);
    return false;
  }
  SetCursorColour(CursorWhite);
  // The extra byte copies the terminator.
  memcpy(m_name + used, text, length + 1);
  m_typedLengths[m_typedCount++] = s32(length);
  FitName();
  return true;
}

void ZWINDOW_NewMenu::DeleteTyped() {
  AdoptEditedName();
  if (!m_name[0]) {
    SetCursorColour(CursorRed);
    return;
  }
  SetCursorColour(CursorWhite);
  const size_t used = strlen(m_name);
  // Takes the length of the last typed text; with none recorded, the whole name goes.
  const size_t length = m_typedCount > 0 ? size_t(m_typedLengths[--m_typedCount]) : used;
  m_name[length < used ? used - length : 0] = '\0';
  FitName();
}

void ZWINDOW_NewMenu::DropLastCharacter() {
  size_t end = strlen(m_name);
  size_t start = end;
  // Steps back over continuation bytes to the lead byte, so a two-byte character such as C3 A9 is
  // removed in one go. An empty name stays empty.
  while (start > 0 && (u8(m_name[--start]) & 0xC0) == 0x80) {
  }
  m_name[start] = '\0';
  // The typed texts lose the same bytes from their end, so Delete keeps taking back what is left.
  for (s32 dropped = s32(end - start); dropped > 0 && m_typedCount > 0;) {
    // Dropping 1 byte from lengths 1 and 3 leaves 1 and 2; dropping 2 bytes from 1 and 1 removes
    // both entries.
    s32& last = m_typedLengths[m_typedCount - 1];
    const s32 taken = last < dropped ? last : dropped;
    last -= taken;
    dropped -= taken;
    if (last == 0) --m_typedCount;
  }
}

void ZWINDOW_NewMenu::FitName() {
  if (auto* text = dynamic_cast<ZCHAROBJ*>(PropGeom(PropNameText))) {
    text->SetText(m_name);
    // Each pass drops one character and sets the text again, since the width is measured from the
    // text object. The loop ends at the latest with an empty name.
    while (m_name[0] && text->GetTextWidth(u32(NameSize)) > m_maxNameWidth) {
      DropLastCharacter();
      SetCursorColour(CursorRed);
      text->SetText(m_name);
    }
    if (ZGEOM* cursor = PropGeom(PropCursor)) {
      const ZVec3 at = cursor->GetNode()->GetPos();
      cursor->SetPos({text->GetNode()->GetPos().x + float(text->GetTextWidth(u32(NameSize))), at.y, at.z});
    }
  }
  // Leaves the edit equal to m_name, so the next AdoptEditedName finds nothing to do unless the
  // player has edited since.
  if (ZEditControl* edit = NameEdit()) edit->SetText(m_name);
}

ZEditControl* ZWINDOW_NewMenu::NameEdit() const {
  return dynamic_cast<ZEditControl*>(PropGeom(PropNameEdit));
}

// Brings m_name and the typed lengths into line with the edit. If the name is "Anna" and the edit
// holds "Anton", the shared "An" stays, "na" is dropped, and "t", "o" and "n" are recorded as
// three typed texts.
void ZWINDOW_NewMenu::AdoptEditedName() {
  ZEditControl* edit = NameEdit();
  if (!edit) return;
  // The edit limits the name's width, not its bytes: it is cut to the name's room.
  const char* typed = edit->GetText() ? edit->GetText() : "";
  char edited[NameSize];
  const size_t length = WholeCharacters(typed, MaxNameBytes);
  memcpy(edited, typed, length);
  edited[length] = '\0';
  // An unchanged name returns early, so its typed texts keep their grouping.
  if (strcmp(edited, m_name) == 0) return;
  // The characters both begin with stay as they were typed.
  size_t shared = 0;
  while (m_name[shared] && m_name[shared] == edited[shared]) ++shared;
  while (shared > 0 && (u8(edited[shared]) & 0xC0) == 0x80) --shared;
  while (strlen(m_name) > shared) DropLastCharacter();
  // Each further character of the edit is one typed text; with no room left for another typed
  // text the last one takes the rest.
  for (size_t at = strlen(m_name); at < length;) {
    size_t next = at + 1;
    while (next < length && (u8(edited[next]) & 0xC0) == 0x80) ++next;
    if (m_typedCount < MaxTyped) {
      m_typedLengths[m_typedCount++] = s32(next - at);
    } else {
      // Adding to the last entry keeps the sum of the lengths equal to the name's byte length, on
      // which Delete depends.
      m_typedLengths[MaxTyped - 1] += s32(next - at);
    }
    at = next;
  }
  // Copied last, because the loop above starts from the length of the shared part still in m_name.
  memcpy(m_name, edited, length + 1);
}

// OK ------------------------------------------------------------------------------------------------------

void ZWINDOW_NewMenu::Ok() {
  AdoptEditedName();
  // Without a name nothing is created and the menu stays open.
  if (!m_name[0]) return;
  CreateProfile();
  // A start in "C01A" loads "MC01A" as the next level, while the profile keeps "C01A" as its
  // resume zone.
  if (ZLWLevelController* controller = LevelController())
    controller->SetNextLevel(strcmp(m_startZone, "C01A") == 0 ? "MC01A" : m_startZone);
  AcceptActiveController();
  const u32 warning = AutoSaveWarning();
  // A warning window, if there is one, opens in place of the auto-save window found in OnStart.
  RequestClose(warning ? warning : m_autoSaveRef);
}

void ZWINDOW_NewMenu::CreateProfile() {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  CPlayerProfile* profile = controller->GetProfile();
  // The profile is reset first, so the name, zone and difficulty go into the fresh one, and it is
  // stored only once they are set.
  profile->StartAfresh();
  CPlayerStats* stats = profile->GetStats();
  stats->SetPlayerName(m_name);
  stats->SetResumeZone(m_startZone);
  stats->SetDifficulty(m_difficulty);
  controller->SetStartZone(m_startZone);
  profile->Store(false);
}

// The difficulty selector ---------------------------------------------------------------------------------

void ZWINDOW_DifficultySelector::OnInit() {
  CBaseWindow::OnInit();
  ShowBackground("SinglePlayer");
}

bool ZWINDOW_DifficultySelector::OnCommand(u32 id) {
  // Commands 1 to 4 stand for difficulties 0 to 3, in the order of DifficultyKeys: command 3 sends
  // 2, "Medium". Other commands, or any while busy, go to the base window.
  if (IsBusy() || id < 1 || id > 4) return CBaseWindow::OnCommand(id);
  const u32 menu = FindNamedRef("NewMenu");
  s32 difficulty = s32(id) - 1;
  ZMsgRecord<s32> record(&difficulty);
  // Sent before the close request, so the choice is on its way before the menu is asked to take
  // over.
  if (ZGEOM* window = GetWindow(); window && ZGEOM::GeomOf(menu))
    window->SendMessage(ZGEOM::GeomOf(menu), EngineMessageId("Msg_SetDifficultyLevel"), record.Data());
  RequestClose(menu);
  return true;
}
