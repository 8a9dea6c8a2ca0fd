// The base of the windows that work on profile files and quick saves through the level's save
// device (the boot and load menus and the load error). It runs device commands as paced, visible
// operations: each operation is a short run of steps (query, execute, deferred execute,
// completion), each step shows a message of "Menu/FileMessages/PC" for at least three frames and
// at least its display time, makes at most one device call and moves on. A failed call shows the
// message of its status code instead; up to three buttons under a message let the player answer,
// and the derived window decides what an ended operation or a pressed button means in OnFileEvent.
//
// A deferred execute runs in the engine database's pending action at the end of the frame, with
// the sound held, so a quick save never catches the scene mid-update.
//
// Status codes outside the table (25 when a device call failed without one) show a record of their
// own ("UnknownError" with an "Ok" button) and count as a failed write (9).
#pragma once

#include "LWGui/cbasewindow.h"
#include "engine/enginedata/zenginedatabase.h"

class ZLWSaveDevice;

// One message: localized keys, what it is formatted with, how long it stays at least.
struct CFileMessage {
  static constexpr const char* NotInitialized = "Not Initialized";
  const char* messageKey = NotInitialized;
  // Shown after the message, separated by a blank line.
  const char* detailKey = NotInitialized;
  // Keys of "Menu/Buttons" for buttons 1-3; empty hides the button.
  const char* buttonKeys[3] = {NotInitialized, NotInitialized, NotInitialized};
  // When set, the message is formatted with the text it points to (read when shown); otherwise
  // with arg when it is not 0. The same for the detail.
  const char* argText = nullptr;
  s32 arg = 0;
  const char* detailArgText = nullptr;
  s32 detailArg = 0;
  float duration = 0.0f;
  bool showLoadBar = false;
  // Status messages only: the message waits for the player's answer.
  bool needsAnswer = false;
};

// One device command as an operation: its step mask, the messages of its steps and the value the
// derived window is handed when it ends.
struct CFileOperation {
  s32 mask = 32;
  s32 next = 25;
  CFileMessage query;
  // The execute and the deferred execute share this record.
  CFileMessage execute;
  CFileMessage completion;
};

class CFileWindow : public CBaseWindow {
 public:
  // Step bits of an operation's mask, in the order they run.
  enum : s32 {
    StepStart = 1,
    StepQuery = 2,
    StepExecute = 4,
    StepDeferred = 8,
    StepCompletion = 16,
    StepEnd = 32
  };
  static constexpr s32 Operations = 10;
  static constexpr s32 StatusMessages = 25;
  static constexpr s32 Idle = 10;
  static constexpr s32 AnswerWait = 9;
  // messageIndex while an answer is awaited.
  static constexpr s32 AwaitingAnswer = 32;
  static constexpr s32 NoStatus = 25;
  // What an unknown status code counts as: a failed write.
  static constexpr s32 UnknownStatusAs = 9;
  // OnFileEvent codes: an operation ended; buttons 1-3 of the message were pressed.
  static constexpr u32 EventEnded = 0;
  static constexpr u32 CommandButton1 = 1111;
  static constexpr u32 CommandButton2 = 2222;
  static constexpr u32 CommandButton3 = 3333;
  // How long each step's message stays at least.
  static constexpr float StepMessageSeconds = 1.0f;
  static constexpr const char* MessageSection = "Menu/FileMessages/PC";
  static constexpr const char* ButtonSection = "Menu/Buttons";

  CFileWindow();
  ~CFileWindow() override;

  // Routine events ------------------------------------------------------------------------------------
  // The base's, then the file objects; the level starts without a quick save.
  void OnInit() override;
  void OnFrameUpdate() override;
  // Msg_CloseAllWindows leaves a file window open.
  int OnMessage(u16 message, uword data) override;
  // A restored game closes every window on the next frame and has a quick save.
  bool LoadState(ZLoadGame* reader) override;

  // Base window overrides -----------------------------------------------------------------------------
  void Activate() override;
  // Buttons 1-3 of the message, while the window is open; otherwise the base's commands.
  bool OnCommand(u32 id) override;
  // Back answers a shown status message that offers "No" with it; otherwise the base's keys.
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  bool IsBusy() const override;
  // No transition and no operation under way; a message waiting for the player's answer takes keys.
  bool TakesKeys() const override;
  void BuildHelpText(zstring* text) override;

  // File window operations ----------------------------------------------------------------------------
  // The operations every file window runs (see cfilewindow.cpp).
  virtual void SetupOperations();
  // The message, its lines and buttons shown, the device information and the back button the
  // opposite; the load bar hidden.
  virtual void ShowFileMessage(bool show);
  // An operation ended (EventEnded; messageIndex holds its next value, or AwaitingAnswer after an
  // answered message) or a message button was pressed. The base hides the message after an answer.
  virtual void OnFileEvent(u32 code);
  virtual void RestartMessageTimer();

  // Starts the operation (a device command 0-9) when none runs; false otherwise.
  bool StartOperation(s32 operation);
  // Shows the message of the status code; one that needs an answer waits in operation AnswerWait.
  void ShowStatusMessage(s32 code);
  // The load bar of "WindowContent"; shown, it also places the engine's loading bar beneath it.
  void ShowLoadBar(bool show);

  CFileMessage& StatusMessage(s32 code) { return m_statusMessages[code]; }
  CFileOperation& Operation(s32 operation) { return m_operations[operation]; }
  const CFileMessage& UnknownStatusMessage() const { return m_unknownStatus; }
  s32 GetCurrentOperation() const { return m_currentOperation; }
  s32 GetStep() const { return m_step; }
  s32 GetMessageIndex() const { return m_messageIndex; }
  s32 GetAnswerCode() const { return m_answerCode; }
  s32 GetDeviceStatus() const { return m_status; }
  s32 GetSavedMessageIndex() const { return m_savedMessageIndex; }
  bool IsFileMessageShown() const { return m_fileMessageShown; }
  float GetMessageUntil() const { return m_messageUntil; }
  // The level controller's save device, found at each use; null outside a level.
  virtual ZLWSaveDevice* GetDevice() const;

 protected:
  void SetMessageIndex(s32 index) { m_messageIndex = index; }
  void SetPendingOperation(s32 operation) { m_pendingOperation = operation; }

 private:
  // The device call of a deferred execute, run by the engine database at the end of the frame.
  class DeferredRequest : public ZPendingAction {
   public:
    explicit DeferredRequest(CFileWindow* window) : m_window(window) {}
    void Run() override { m_window->RunDeferredRequest(); }

   private:
    CFileWindow* m_window;
  };

  void FindFileObjects();
  // The next step of the operation's mask after step, and the message record it shows (null for
  // StepEnd).
  const CFileMessage* NextStep(s32 operation, s32* step);
  // One frame of the running operation: the device call of the step, or the wait for its end.
  void StepOperation();
  // Makes the step's device call at its third frame; answers whether it did.
  bool CallDevice();
  bool HandDeferredRequest();
  void RunDeferredRequest();
  // The step's call is over: the next step when it succeeded, else the status message.
  void Advance();
  void EndOperation();
  // Starts the device's pending operation when its state leaves 1 (devices whose state changes).
  void WatchDeviceState();
  void ShowMessage(const CFileMessage& record);
  // The command of the shown status message's "No" button; 0 when none is shown or it has none.
  u32 ShownNoCommand() const;
  void ShowButtons(const CFileMessage& record, int* maxLines);
  void FocusButtons(const CFileMessage& record);
  void LayoutMessage(const char* text, bool hasButtons, int buttonLines);
  ZGEOM* FileObject(u32 ref) const;
  void SetHiddenRef(u32 ref, bool hidden);

  DeferredRequest m_deferredRequest{this};
  bool m_requestHanded = false;
  s32 m_step = StepStart;
  bool m_result = false;
  bool m_requestSent = false;
  bool m_fileMessageShown = false;
  bool m_closeAllPending = false;
  CFileMessage m_statusMessages[StatusMessages];
  CFileMessage m_unknownStatus;
  CFileOperation m_operations[Operations];
  u32 m_messageRef = 0;
  u32 m_saveDeviceInfoRef = 0;
  u32 m_buttonRefs[3] = {};
  u32 m_topLineRef = 0;
  u32 m_buttonLineRef = 0;
  u32 m_windowContentRef = 0;
  s32 m_messageIndex = NoStatus;
  s32 m_answerCode = 0;
  s32 m_status = NoStatus;
  s32 m_deviceState = NoStatus;
  s32 m_savedMessageIndex = 0;
  s32 m_phase = 0;
  s32 m_currentOperation = Idle;
  s32 m_pendingOperation = 7;
  float m_messageUntil = 0.0f;
  float m_messageDuration = 0.0f;
};
