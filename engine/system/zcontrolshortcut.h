// The engine's Control shortcuts (Ctrl+S, Ctrl+L, Ctrl+F12): a key pressed with Control held. The
// presses of Control and of the key then belong to the shortcut, not to what either does alone in
// the game (the input actions bound to one of them alone let go of its press), so a quick save
// leaves the hero standing where he stood, rather than crouching or stepping back on S.
#pragma once

class ZSysInterface;

// Whether the key (a virtual-key code) went down this frame with Control held (asked once a frame:
// the key's press is taken whatever the answer); when it did, Control's
// press and the key's are withdrawn from the actions bound to either alone (ZInputActions::WithdrawPress).
bool ControlShortcut(ZSysInterface* system, int key);
// Whether ControlShortcut would answer true now; nothing is taken or withdrawn.
bool ControlShortcutWaiting(ZSysInterface* system, int key);
