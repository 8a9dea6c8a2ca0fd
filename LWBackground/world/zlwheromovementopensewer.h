// The hero opening a manhole and going down it (index 16). While the hero may use the sewer (its
// sewer byte), the game data's sewer-entrance records whose entrance (raised by Lift) is within
// Reach of the hero are looked at; the last of them in the list is the one. An open manhole offers
// "access sewer", which opens the sewer travel menu through the record's opener at once; a closed
// one offers "open sewer", which starts the state: the hero walks up to the manhole, takes
// temporary item 1, and the HUD shows the progress. A cancel before OpenFrame ends it; after
// OpenFrame the record counts as open and the entrance is set moving; past the last frame the
// menu opens.
//
// The record is found again by its entrance's GeomRef at each use; one that is gone ends the state.
#pragma once

#include "LWBackground/zlwheromovement.h"

struct ZLWOpenSewer;

class ZLWHeroMovementOpenSewer : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 16;
  static constexpr float Lift = 60.0f;
  static constexpr float Reach = 200.0f;
  static constexpr float StandOff = 81.945f;
  static constexpr float DropItemFrame = 104.0f;
  static constexpr float OpenFrame = 139.0f;
  static constexpr s32 TempItemKind = 1;

  explicit ZLWHeroMovementOpenSewer(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  // Unless busy: the progress hidden, the temporary item dropped, the action time cleared.
  bool Leave(bool cancel) override;
  // The walk-up.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  // The chosen entrance's GeomRef; 0 for none.
  u32 GetEntrance() const { return m_entrance; }

 private:
  // The game data's record of the entrance; null when it has gone.
  static ZLWOpenSewer* RecordOf(u32 entrance);
  // The record's opener opens the sewer menu; nothing when the opener has gone.
  static void OpenMenu(ZLWOpenSewer* record);

  ZMovementAnim m_open{};
  u32 m_entrance = 0;
  bool m_itemDropped = false;
  bool m_opened = false;
};
