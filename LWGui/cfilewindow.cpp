// CFileWindow: operations over the save device, their steps and messages.
//
// An operation's frames: StartOperation shows its first step's message; the step's device call is
// made on the step's third frame, and the step moves on once the call was made and the message's
// time is over. Completion only waits for its message's time; the end hands the operation's next
// value to OnFileEvent.
#include "LWGui/cfilewindow.h"

#include <cstdio>
#include <cstring>

#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zlwsavedevicepc.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

// Runs one save-device operation at a time as a small step machine and shows its messages in the
// overlay. StartOperation finds the first step through the operation's mask; from then on
// OnFrameUpdate drives StepOperation, which calls the device, waits out the message and lets
// Advance choose the next step. m_currentOperation, m_step, m_phase and m_requestSent hold that
// progress between frames. A failed call turns into a status message, which may wait for an
// answer; answers and the regular end both arrive at OnFileEvent. Activate has to find the
// controls before Open or a message can use them.
constexpr int TextSize = 1024;
constexpr const char* LevelSavedKey = "SaveGameOnThisLevel";
constexpr const char* ButtonNames[3] = {"Button1", "Button2", "Button3"};

const char* LocaleText(const char* section, const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  return database && key && *key ? database->GetLocaleText(section, key) : nullptr;
}

// The localized text of the key formatted with its argument: the text it points to, else the
// number when it is not 0. A text the arguments do not fit is shown as it stands. Empty for a key
// without a text.
void FormatMessage(const char* key, const char* argText, s32 arg, char* out) {
  const char* text = LocaleText(CFileWindow::MessageSection, key);
  if (!text) {
    out[0] = '\0';
  } else if (argText) {
    ZFormatFromData(out, TextSize, text, {argText});
  } else if (arg != 0) {
    ZFormatFromData(out, TextSize, text, {arg});
  } else {
    // Goes through %s so that a percent sign in a text without arguments is not taken for a
    // format; a longer text is cut at 1023 characters.
    snprintf(out, TextSize, "%s", text);
  }
}

int LineFeeds(const char* text) {
  int count = 0;
  for (const char* p = text; *p; ++p) count += *p == '\n';
  return count;
}

bool HasKey(const char* key) { return key && *key; }

void SetLevelSaved(bool saved) { GlobalCom.SetLongTyped(LevelSavedKey, saved ? 1 : 0, COMTYPE_LONG); }

}  // namespace

CFileWindow::CFileWindow() {
  m_unknownStatus.messageKey = "UnknownError";
  m_unknownStatus.detailKey = "";
  m_unknownStatus.buttonKeys[0] = m_unknownStatus.buttonKeys[1] = "";
  m_unknownStatus.buttonKeys[2] = "Ok";
  m_unknownStatus.duration = StepMessageSeconds;
}

CFileWindow::~CFileWindow() {
  // The database must not run a request whose window is gone.
  if (m_requestHanded)
    if (ZEngineDataBase* database = EngineDataBase()) database->SetPendingAction(nullptr);
}

ZLWSaveDevice* CFileWindow::GetDevice() const {
  ZLWLevelController* controller = LevelController();
  return controller ? controller->GetSaveDevice() : nullptr;
}

// Set-up ----------------------------------------------------------------------------------------------

void CFileWindow::OnInit() {
  CBaseWindow::OnInit();
  SetLevelSaved(false);
}

void CFileWindow::Activate() {
  CBaseWindow::Activate();
  FindFileObjects();
}

bool CFileWindow::LoadState(ZLoadGame* reader) {
  const bool loaded = CBaseWindow::LoadState(reader);
  // The game was saved from a menu: the restored level starts with every window closed, and it
  // has the quick save it came from.
  m_closeAllPending = true;
  SetLevelSaved(true);
  return loaded;
}

void CFileWindow::FindFileObjects() {
  ZWINGROUP* overlay = GetOverlay();
  auto* buttons = dynamic_cast<ZGROUP*>(overlay ? overlay->FindChild("FileButtons") : nullptr);
  for (int i = 0; i < 3; ++i)
    m_buttonRefs[i] = ZGEOM::RefOf(buttons ? buttons->FindChild(ButtonNames[i]) : nullptr);
  auto* message = dynamic_cast<ZGROUP*>(overlay ? overlay->FindChild("FileMessage") : nullptr);
  m_messageRef = ZGEOM::RefOf(message ? message->FindChild("Message") : nullptr);
  m_topLineRef = ZGEOM::RefOf(message ? message->FindChild("TopLine") : nullptr);
  m_buttonLineRef = ZGEOM::RefOf(message ? message->FindChild("ButtonLine") : nullptr);
  auto* content = dynamic_cast<ZGROUP*>(overlay ? overlay->FindChild("WindowContent") : nullptr);
  m_windowContentRef = ZGEOM::RefOf(content);
  m_saveDeviceInfoRef = ZGEOM::RefOf(content ? content->FindChild("SaveDeviceInfo") : nullptr);
  for (u32 line : {m_topLineRef, m_buttonLineRef}) {
    if (auto* object = dynamic_cast<ZWINOBJ*>(FileObject(line))) object->SetSize(260.0f, 0.5f);
  }
  for (u32 ref : {m_messageRef, m_topLineRef, m_buttonLineRef}) SetHiddenRef(ref, true);
  for (u32 ref : m_buttonRefs) SetHiddenRef(ref, true);
}

void CFileWindow::SetupOperations() {
  // Steps: (mask, next, query key, execute key, completion key); "" for a step without a message.
  struct Row {
    s32 operation, mask, next;
    const char *query, *execute, *completion;
  };
  // A mask is a sum of step bits: 52 is 32 + 16 + 4, and 54 adds the 2 that the three rows with a
  // query text share. 38 is 32 + 4 + 2; it lacks the 16 and has no completion text.
  static constexpr Row Rows[] = {
      {ZLWSaveDevicePC::CommandSaveProfile, 52, 27, "", "Saving", "SaveComplete"},
      {ZLWSaveDevicePC::CommandLoadAllProfiles, 54, 26, "SearchingForProfiles", "Loading", "LoadComplete"},
      {ZLWSaveDevicePC::CommandDeleteProfile, 52, 29, "", "Deleting", "DeleteComplete"},
      {ZLWSaveDevicePC::CommandQuickSave, 56, 30, "", "Saving", "SaveComplete"},
      {ZLWSaveDevicePC::CommandQuickLoad, 38, 25, "SearchingForQuickSave", "Loading", ""},
      {ZLWSaveDevicePC::CommandSaveNewProfile, 54, 27, "SearchingForProfiles", "Saving", "SaveComplete"},
      {AnswerWait, 48, 32, "", "", ""},
  };
  for (CFileOperation& operation : m_operations) operation = CFileOperation();
  for (const Row& row : Rows) {
    CFileOperation& operation = m_operations[row.operation];
    operation.mask = row.mask;
    operation.next = row.next;
    CFileMessage* records[] = {&operation.query, &operation.execute, &operation.completion};
    const char* keys[] = {row.query, row.execute, row.completion};
    for (int i = 0; i < 3; ++i) {
      *records[i] = CFileMessage();
      records[i]->messageKey = keys[i];
      records[i]->detailKey = "";
      for (const char*& button : records[i]->buttonKeys) button = "";
      records[i]->duration = StepMessageSeconds;
    }
  }
  // Deleting names the player whose profile goes.
  ZLWLevelController* controller = LevelController();
  CPlayerProfile* profile = controller ? controller->GetProfile() : nullptr;
  // Read anew whenever the window opens, since the table is rebuilt then. Without a profile the
  // argument is null and FormatMessage does without the name.
  m_operations[ZLWSaveDevicePC::CommandDeleteProfile].execute.argText =
      profile ? profile->GetStats()->GetPlayerName() : nullptr;
}

// Window events ---------------------------------------------------------------------------------------

int CFileWindow::OnMessage(u16 message, uword data) {
  // Returning here keeps the message from the base class, so a request to close all windows has no
  // effect through this path. The test against 0 keeps message 0 from matching should the id come
  // back as 0.
  if (message != 0 && message == EngineMessageId("Msg_CloseAllWindows")) return 0;
  return CBaseWindow::OnMessage(message, data);
}

bool CFileWindow::OnCommand(u32 id) {
  const bool answer = id == CommandButton1 || id == CommandButton2 || id == CommandButton3;
  if (answer && GetStatus() == STATUS_OPEN) {
    OnFileEvent(id);
    return true;
  }
  return CBaseWindow::OnCommand(id);
}

bool CFileWindow::OnKey(u32 key) {
  if (key == KeyBack) {
    // Back acts as the button with the key No; if the shown message has none, the key goes to the
    // base class.
    if (const u32 no = ShownNoCommand()) return OnCommand(no);
  }
  return CBaseWindow::OnKey(key);
}

u32 CFileWindow::ShownNoCommand() const {
  // m_messageIndex also takes values that are no index into m_statusMessages, such as
  // AwaitingAnswer or an operation's next value, so the range is checked before the lookup. Button
  // keys of Yes, No and an empty one give CommandButton2.
  if (!m_fileMessageShown || m_currentOperation != Idle || m_messageIndex < 0 ||
      m_messageIndex >= StatusMessages)
    return 0;
  const CFileMessage& record = m_statusMessages[m_messageIndex];
  constexpr u32 Commands[3] = {CommandButton1, CommandButton2, CommandButton3};
  for (int i = 0; i < 3; ++i) {
    if (HasKey(record.buttonKeys[i]) && strcmp(record.buttonKeys[i], "No") == 0) return Commands[i];
  }
  return 0;
}

bool CFileWindow::Open(u32 id, bool show) {
  SetupOperations();
  if (ZLWSaveDevice* device = GetDevice()) device->ActivateInfo(FileObject(m_saveDeviceInfoRef));
  CBaseWindow::Open(id, show);
  if (show) {
    ShowFileMessage(false);
    m_currentOperation = Idle;
    m_phase = 0;
    m_closeAllPending = false;
  } else if (m_currentOperation == Idle) {
    // Uncovered: the status message still up is shown again.
    if (m_fileMessageShown && m_messageIndex >= 0 && m_messageIndex < StatusMessages)
      ShowMessage(m_statusMessages[m_messageIndex]);
    if (ZWINDOWS* system = GetWindowSystem()) system->SetFocusPulse(true);
  }
  // Time spent covered does not count: a message that is uncovered gets its full duration again.
  RestartMessageTimer();
  return false;
}

bool CFileWindow::IsBusy() const {
  return CBaseWindow::IsBusy() || m_currentOperation != Idle || m_fileMessageShown;
}

bool CFileWindow::TakesKeys() const {
  // Asks the base class for its own state, because IsBusy here is also true while a message is up,
  // and that would shut out the keys that answer it.
  return !CBaseWindow::IsBusy() && (m_currentOperation == Idle || m_currentOperation == AnswerWait);
}

void CFileWindow::BuildHelpText(zstring* text) {
  if (m_currentOperation != Idle) return;
  if (m_fileMessageShown) {
    SetHelpPrompt(text);
    return;
  }
  CBaseWindow::BuildHelpText(text);
}

void CFileWindow::OnFileEvent(u32 code) {
  (void)code;
  if (m_messageIndex == AwaitingAnswer) ShowFileMessage(false);
}

void CFileWindow::RestartMessageTimer() { m_messageUntil = Now() + m_messageDuration; }

// Operations ------------------------------------------------------------------------------------------

bool CFileWindow::StartOperation(s32 operation) {
  // A second operation is refused, not queued; callers learn of it by the false.
  if (m_currentOperation != Idle || operation < 0 || operation >= Operations) return false;
  m_currentOperation = operation;
  m_phase = 0;
  m_requestSent = false;
  m_step = StepStart;
  if (const CFileMessage* record = NextStep(operation, &m_step)) ShowMessage(*record);
  return true;
}

// Shifts the step bit left until it meets a bit of the mask or reaches StepEnd, so steps must be
// single bits in running order. With mask 52 a step of 4 goes to 8, which the mask lacks, and
// stops at 16. At the end it returns null, and StepOperation then closes the operation.
const CFileMessage* CFileWindow::NextStep(s32 operation, s32* step) {
  const CFileOperation& record = m_operations[operation];
  do {
    *step <<= 1;
  } while (*step < StepEnd && !(*step & record.mask));
  if (*step > StepEnd) *step = StepEnd;
  switch (*step) {
    case StepQuery:
      return &record.query;
    case StepExecute:
    case StepDeferred:
      return &record.execute;
    case StepCompletion:
      return &record.completion;
    default:
      return nullptr;
  }
}

void CFileWindow::OnFrameUpdate() {
  if (m_closeAllPending) {
    PopAllWindows();
    m_closeAllPending = false;
    return;
  }
  CBaseWindow::OnFrameUpdate();
  if (m_currentOperation == Idle || GetStatus() != STATUS_OPEN) {
    WatchDeviceState();
    return;
  }
  StepOperation();
}

void CFileWindow::WatchDeviceState() {
  // While busy, m_deviceState keeps its old value, so a change that falls into that time is still
  // seen afterwards. Only the change away from 1 starts the pending operation: states 1, 1, 0, 0
  // start it once, at the first 0.
  if (IsBusy()) return;
  ZLWSaveDevice* device = GetDevice();
  if (!device) return;
  const s32 state = device->GetCheckStatus();
  if (m_deviceState == 1 && state != 1 && m_pendingOperation != Idle) StartOperation(m_pendingOperation);
  m_deviceState = state;
}

void CFileWindow::StepOperation() {
  bool acted = false;
  switch (m_step) {
    case StepQuery:
    case StepExecute:
    case StepDeferred:
      if (!m_requestSent) {
        acted = m_step == StepDeferred ? HandDeferredRequest() : CallDevice();
      } else if (Now() > m_messageUntil) {
        Advance();
        return;
      }
      break;
    case StepCompletion:
      if (Now() > m_messageUntil) EndOperation();
      return;
    default:
      EndOperation();
      return;
  }
  // Counts the frames before the call: those with m_phase 0 and 1 leave time for the message to be
  // drawn, and at 2 the device is called.
  if (!acted) ++m_phase;
}

bool CFileWindow::CallDevice() {
  if (m_phase != 2) return false;
  ZLWSaveDevice* device = GetDevice();
  m_status = NoStatus;
  if (!device) {
    m_result = false;
  } else if (m_step == StepQuery) {
    m_result = device->QueryCommand(m_currentOperation, &m_status);
  } else {
    m_result = device->ExecuteCommand(m_currentOperation, &m_status);
  }
  m_requestSent = true;
  return true;
}

bool CFileWindow::HandDeferredRequest() {
  if (m_phase < 2) return false;
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return false;
  // Handed again every frame until it ran: another request of the same frame may have taken its
  // place.
  database->SetPendingAction(&m_deferredRequest);
  m_requestHanded = true;
  return true;
}

void CFileWindow::RunDeferredRequest() {
  // Lowered first, as the destructor clears the database's pending action only for a request that
  // was handed over and has not run.
  m_requestHanded = false;
  ZLWSaveDevice* device = GetDevice();
  m_status = NoStatus;
  m_result = device && device->ExecuteCommand(m_currentOperation, &m_status);
  m_requestSent = true;
}

void CFileWindow::Advance() {
  if (!m_result) {
    ShowStatusMessage(m_status);
    return;
  }
  if (const CFileMessage* record = NextStep(m_currentOperation, &m_step)) ShowMessage(*record);
  // Starts at 1, not 0, as the frame that advances counts as the new step's first, and the call
  // again falls on its third. If the mask has no further step, no message is shown and the next
  // frame ends the operation.
  m_phase = 1;
  m_requestSent = false;
}

void CFileWindow::EndOperation() {
  // The next value is read while m_currentOperation still names the operation. Idle must be set
  // before the event, or a StartOperation made from OnFileEvent would be refused.
  m_messageIndex = m_operations[m_currentOperation].next;
  m_currentOperation = Idle;
  OnFileEvent(EventEnded);
}

void CFileWindow::ShowStatusMessage(s32 code) {
  const bool known = code >= 0 && code < StatusMessages;
  if (!known) {
    // An unknown code shows the UnknownError record but behaves as the entry UnknownStatusAs: it
    // borrows that entry's need for an answer, and that entry's number is what gets stored.
    m_unknownStatus.needsAnswer = m_statusMessages[UnknownStatusAs].needsAnswer;
    code = UnknownStatusAs;
  }
  const CFileMessage& record = known ? m_statusMessages[code] : m_unknownStatus;
  if (record.needsAnswer) {
    // The code is kept apart, as m_messageIndex now marks the wait. AnswerWait runs like an
    // operation that has only its completion step left: StepOperation holds it for the message's
    // time, then EndOperation sets its next value, 32.
    m_answerCode = code;
    m_messageIndex = AwaitingAnswer;
    m_currentOperation = AnswerWait;
    m_step = StepCompletion;
  } else {
    if (code == 21 || code == 22) m_savedMessageIndex = m_messageIndex;
    // A failure that needs no answer ends the operation here, and OnFileEvent gets no EventEnded
    // for it.
    m_messageIndex = code;
    m_currentOperation = Idle;
  }
  ShowMessage(record);
}

// Messages --------------------------------------------------------------------------------------------

ZGEOM* CFileWindow::FileObject(u32 ref) const { return ZGEOM::GeomOf(ref); }

void CFileWindow::SetHiddenRef(u32 ref, bool hidden) {
  if (ZGEOM* object = FileObject(ref)) object->SetHidden(hidden);
}

void CFileWindow::ShowMessage(const CFileMessage& record) {
  char message[TextSize], detail[TextSize];
  FormatMessage(record.messageKey, record.argText, record.arg, message);
  FormatMessage(record.detailKey, record.detailArgText, record.detailArg, detail);
  ShowFileMessage(true);
  // A step with an empty key still counts as shown, but without text or buttons. It returns before
  // m_messageUntil is set, so it waits only for what is left of the previous message's time.
  if (!message[0]) {
    SetHiddenRef(m_messageRef, true);
    for (u32 ref : m_buttonRefs) SetHiddenRef(ref, true);
    return;
  }
  int maxLines = 1;
  ShowButtons(record, &maxLines);
  FocusButtons(record);
  RefreshHelp(true);
  // Room for both texts in full: 1023 + 1023 characters, 4 for the separator and the closing zero
  // make 2051 of 2056 bytes.
  char shown[TextSize * 2 + 8];
  if (detail[0]) {
    snprintf(shown, sizeof shown, "%s \n\n %s", message, detail);
  } else {
    snprintf(shown, sizeof shown, "%s", message);
  }
  const bool hasButtons =
      HasKey(record.buttonKeys[0]) || HasKey(record.buttonKeys[1]) || HasKey(record.buttonKeys[2]);
  LayoutMessage(shown, hasButtons, maxLines);
  m_messageUntil = Now() + record.duration;
  m_messageDuration = record.duration;
  // Has to come after ShowFileMessage(true), which hides the bar each time.
  ShowLoadBar(record.showLoadBar);
}

void CFileWindow::ShowButtons(const CFileMessage& record, int* maxLines) {
  ZCONTROL* previous = nullptr;
  for (int i = 0; i < 3; ++i) {
    ZCONTROL* button = AsControl(FileObject(m_buttonRefs[i]));
    if (!HasKey(record.buttonKeys[i])) {
      if (button) button->SetHidden(true);
      continue;
    }
    const char* label = LocaleText(ButtonSection, record.buttonKeys[i]);
    if (!label) label = record.buttonKeys[i];
    SetButtonText(m_buttonRefs[i], label);
    const int lines = 1 + LineFeeds(label);
    if (lines > *maxLines) *maxLines = lines;
    if (!button) continue;
    button->SetHidden(false);
    // Each shown button leads to the next by key.
    if (previous) {
      previous->SetNeighbour(button, ZCONTROL::NEIGHBOUR_RIGHT);
      button->SetNeighbour(previous, ZCONTROL::NEIGHBOUR_LEFT);
      // Cuts a link an earlier message may have left: after three buttons, a message with the
      // first two would otherwise lead from the second to the hidden third.
      button->SetNeighbour(nullptr, ZCONTROL::NEIGHBOUR_RIGHT);
    }
    previous = button;
  }
}

void CFileWindow::FocusButtons(const CFileMessage& record) {
  ZGEOM* first = FileObject(m_buttonRefs[0]);
  ZGEOM* third = FileObject(m_buttonRefs[2]);
  // The third button starts on the place of the first, so a message with a lone Ok in the third
  // slot shows it there. With all three in use, AlignNow below lines it up with the second.
  if (first && third) third->SetPos(first->GetNode()->GetPos());
  ZWINDOWS* system = GetWindowSystem();
  if (system) {
    for (u32 ref : m_buttonRefs) {
      if (ZGEOM* button = FileObject(ref)) system->SetFocus(button);
    }
    system->SetFocus(GetWindow());
  }
  // A button without a label has nothing to align by (and would log that).
  if (HasKey(record.buttonKeys[0])) AlignNow(m_buttonRefs[0], m_buttonRefs[1]);
  ZGEOM* focus = GetWindow();
  if (HasKey(record.buttonKeys[0])) {
    focus = first;
    // Only a shown third button is lined up: a hidden one keeps its place under the first.
    if (HasKey(record.buttonKeys[1]) && HasKey(record.buttonKeys[2]))
      AlignNow(m_buttonRefs[1], m_buttonRefs[2]);
  } else if (HasKey(record.buttonKeys[2])) {
    focus = third;
  }
  // Comes after the loop that passes the focus over the buttons, so this call decides: the first
  // button, else the third, else the window.
  if (system && focus) system->SetFocus(focus);
}

void CFileWindow::LayoutMessage(const char* text, bool hasButtons, int buttonLines) {
  if (auto* message = dynamic_cast<ZCHAROBJ*>(FileObject(m_messageRef))) {
    message->SetHidden(false);
    message->SetLineSpacing(-6);
    message->SetText(text);
  }
  SetHiddenRef(m_topLineRef, false);
  SetHiddenRef(m_buttonLineRef, false);
  ZGEOM* buttonLine = FileObject(m_buttonLineRef);
  if (!buttonLine) return;
  if (hasButtons) {
    // The button with the most lines decides: one line gives 190, two give 210.
    buttonLine->SetPos({0.0f, 20.0f * float(buttonLines) + 170.0f, 0.0f});
    return;
  }
  ZGEOM* topLine = FileObject(m_topLineRef);
  const ZVec3 top = topLine ? topLine->GetNode()->GetPos() : ZVec3{0.0f, 0.0f, 0.0f};
  // Without buttons the line follows the text: a message and a detail of one line each hold the
  // separator's two line feeds, which gives 23 * 2 + 38 = 84.
  buttonLine->SetPos({top.x, 23.0f * float(LineFeeds(text)) + 38.0f, top.z});
}

void CFileWindow::ShowFileMessage(bool show) {
  for (u32 ref : {m_messageRef, m_topLineRef, m_buttonLineRef}) SetHiddenRef(ref, !show);
  // Showing reveals all three buttons, used or not; ShowMessage then hides those without a key.
  for (u32 ref : m_buttonRefs) SetHiddenRef(ref, !show);
  SetHiddenRef(m_saveDeviceInfoRef, show);
  if (ZCONTROL* back = GetBackButton()) back->SetHidden(show);
  m_fileMessageShown = show;
  ShowLoadBar(false);
}

void CFileWindow::ShowLoadBar(bool show) {
  auto* content = dynamic_cast<ZGROUP*>(FileObject(m_windowContentRef));
  if (ZGEOM* bar = content ? content->FindChild("LoadBar") : nullptr) bar->SetHidden(!show);
  if (!show || !SysInterface) return;
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  if (width <= 0.0f || height <= 0.0f) return;
  // The layout is centred, so half the spare width comes first, and pixels become shares of the
  // screen. Were LayoutWidth 800 on a screen 1600 wide, the left edge would be (400 + 214) / 1600
  // = 0.384 and the width 214 / 1600 = 0.134.
  SysInterface->SetLoadBarRect(((width - LayoutWidth) / 2.0f + 214.0f) / width,
                               ((height - LayoutHeight) / 2.0f + 69.0f) / height, 214.0f / width,
                               7.0f / height);
}
