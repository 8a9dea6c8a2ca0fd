// The linked object with hands: the character class that can hold items, the base of every
// character (actors and players). Two hands (ZIKHAND; the first is the right hand, the second the
// left), each holding at most one item on its hand bone with its own IK reach target; the link to
// the character's inventory routine and the ammunition rules on it; the items within reach; the item
// messages and the decisions that turn them into hand actions (zlnkwhandsactions.h); aiming the upper
// body through a link target with sway, lead, a turn limit and recoil; throwing a held item into the
// world; the hand animation handles; the hit-zone factors and hit animation names.
//
// Items, targets and the inventory routine are referred to, never owned: items by GeomRef resolved
// at every use (a hand whose item was deleted reads empty), the inventory routine looked up by its
// name at every use. Hand actions run one at a time: one asked for while another runs waits in a
// short queue (up to four, in order) and starts when the running one ends; the queue is not saved
// and a cancel drops it.
//
// Files: zlnkwhands.cpp (construction, hands, items, animation handles, saved games, hit zones),
// zlnkwhandsmessages.cpp (the item messages and the decisions on them, ammunition), zlnkwhandsaim.cpp
// (the link target, line of fire, throwing).
#pragma once

#include <deque>
#include <memory>

#include "engine/geomsextend/zctrliklnkobj.h"

class CCom;
class REFTAB;
class ZItem;
class ZItemAmmo;
class ZItemTemplateWeapon;
class ZItemWeapon;
class ZLNKWHANDS;
class ZGEOM_Inventory;
struct ZAnimRecord;

// One hand: its reach target and the item it holds on its bone.
class ZIKHAND {
 public:
  ZIKHAND(int boneId, const ZVec3& holdOffset, const char* activeMessage);
  ZIKHAND(const ZIKHAND&) = delete;
  ZIKHAND& operator=(const ZIKHAND&) = delete;
  virtual ~ZIKHAND() = default;

  // The reach target's record, the item reference, the attached byte and three zero bytes, then the
  // hold offset. Load answers false when the record runs short.
  virtual void Save(ZSaveGame* writer, ZIKLNKOBJ* owner);
  virtual bool Load(ZLoadGame* reader, ZIKLNKOBJ* owner);
  // Attaches the item of the reference to the hand bone (0, or a reference that does not resolve,
  // detaches the held one and leaves it where the hand held it); answers the previous reference. The
  // item already held is left alone with a notice.
  virtual u32 AttachItem(ZLNKWHANDS* owner, u32 ref);
  virtual void DetachItem(ZLNKWHANDS* owner);
  // The held item; null when the hand is empty or the item is gone.
  virtual ZItem* GetItem();
  // The held item's template hands (IH_NONE when empty or without a template).
  virtual s32 GetItemHands();
  // Resets the reach target and forgets the item (nothing is detached).
  virtual void Reset();
  // Fires a pending completion callback, then reaches for the placement (either may be null) over
  // the blend time with the callback; the target is active afterwards.
  virtual void SetReachTarget(ZIKLNKOBJ* owner, const ZMat3* mat, const ZVec3* dir, float blendTime,
                              ZIKTargetCallback callback);
  // Lets the hand go of the item without moving it: the bone attachment and the carried mark go,
  // no message is sent.
  void Forget(ZLNKWHANDS* owner);

  ZIKTarget& GetReachTarget() { return m_reach; }
  u32 GetItemRef() const { return m_item; }
  bool IsAttached() const { return m_attached != 0; }
  int GetBoneId() const { return m_boneId; }
  const ZVec3& GetHoldOffset() const { return m_holdOffset; }
  u16 GetActiveMessage() const { return m_activeMessage; }

 private:
  void Attach(ZLNKWHANDS* owner, ZItem* item);
  void Detach(ZLNKWHANDS* owner, ZItem* item);

  ZIKTarget m_reach;
  u32 m_item = 0;
  u8 m_attached = 0;
  int m_boneId;
  ZVec3 m_holdOffset;
  u16 m_activeMessage;
};

// The hand and upper-body animation handles, in the order they are looked up.
enum ZHandAnim : int {
  HANDANIM_PULL_ITEM_L,
  HANDANIM_PULL_ITEM_R,
  HANDANIM_PULL_GUN_L,
  HANDANIM_PULL_GUN_R,
  HANDANIM_PUT_ITEM_L,
  HANDANIM_PUT_ITEM_R,
  HANDANIM_PUT_GUN_L,
  HANDANIM_PUT_GUN_R,
  HANDANIM_DROP_L,
  HANDANIM_DROP_R,
  HANDANIM_PICKUP_L,
  HANDANIM_PICKUP_R,
  HANDANIM_PUSH_L,
  HANDANIM_PUSH_R,
  HANDANIM_SWAP,
  HANDANIM_RELOAD_REVOLVER_L,
  HANDANIM_RELOAD_REVOLVER_R,
  HANDANIM_RELOAD_PISTOL,
  HANDANIM_RELOAD_RIFLE,
  HANDANIM_RELOAD_SMG,
  HANDANIM_RELOAD_SHOTGUN,
  HANDANIM_LISTEN_1,
  HANDANIM_TALK_1 = HANDANIM_LISTEN_1 + 4,
  HANDANIM_RELOAD_PUMPGUN = HANDANIM_TALK_1 + 4,
  HANDANIM_RELOAD_RPG,
  HANDANIM_POINT_RIGHT,
  HANDANIM_CHAMBER_GUN_L,
  HANDANIM_CHAMBER_GUN_R,
  HANDANIM_CHAMBER_RIFLE,
  HANDANIM_CHAMBER_SHOTGUN,
  HANDANIM_CHAMBER_PUMPGUN,
  HANDANIM_CHAMBER_RPG,
  HANDANIM_CHAMBER_GRENADE,
  HANDANIM_AIM_RIFLE,
  HANDANIM_AIM_TWO,
  HANDANIM_AIM_GUN,
  HANDANIM_AIM_RPG,
  HANDANIM_COUNT
};

// Hand-action types (the left/right pairs name the hand they work with).
enum ZHandActionType : s32 {
  HANDACTION_PUSH_L = 1,
  HANDACTION_PUSH_R = 2,
  HANDACTION_PICKUP_L = 3,
  HANDACTION_PICKUP_R = 4,
  HANDACTION_PUT_L = 5,
  HANDACTION_PUT_R = 6,
  HANDACTION_GET_L = 7,
  HANDACTION_GET_R = 8,
  HANDACTION_DROP_L = 9,
  HANDACTION_DROP_R = 10,
  HANDACTION_SWAP = 11,
  HANDACTION_RELOAD_L = 12,
  HANDACTION_RELOAD_R = 13,
  HANDACTION_CHAMBER_R = 14,
  HANDACTION_CHAMBER_L = 15,
};

class ZLNKWHANDS : public ZCTRLIKLNKOBJ {
 public:
  static constexpr u32 TypeId = 0x200073;
  static constexpr int HitZoneCount = 10;
  static constexpr int QueuedActionLimit = 4;
  static constexpr float NoWeaponProjectileSpeed = 10000.0f;
  static constexpr float AimTurnPerUpdate = 0.10471976f;  // 6 degrees
  static constexpr float RecoilKickBelow = 0.3f;
  static constexpr float RecoilDecay = 0.6f;
  static constexpr float RecoilEnd = 0.1f;
  static constexpr s32 UnlimitedAmmo = 999;

  // Both hands empty (the left one holds 4 below its bone), recoil 1, the factors at their defaults,
  // the item messages registered.
  ZLNKWHANDS(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZLNKWHANDS() override;

  // Geom operations ---------------------------------------------------------------------------------
  // The controllable object's record, then the link target, the first and second hand, the items in
  // reach (a count, then the table when not 0), the aim points, the aim flags, recoil and projectile
  // speed.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // An optional LONG (ignored) and an optional STRING (the mesh name), then the group marker.
  void ReadProperties(DBLK* block) override;
  // The item messages (zlnkwhandsmessages.cpp); anything else goes on to the base.
  void* OnMessage(u32 message, uword data) override;

  // IK operations -------------------------------------------------------------------------------------
  void FindHandAnims() override;
  // The IK object's reset, then the link target and aim go back to rest, recoil to 1.
  void ResetIK() override;
  // Makes the hand action of a type 1-15 with its animations; null for any other type.
  ZHandAction* CreateHandAction(s32 type) override;
  // The IK object's update, the running hand action's, the aim (UpdateHands), then the reach
  // targets of the second and the first hand.
  void UpdateIK() override;
  // A cancel drops the queued actions too.
  void CancelHandAction() override;
  void UpdateHandAction() override;
  void HandActionCallback() override;

  // Character operations ------------------------------------------------------------------------------
  // An item came within reach (an inactive one is reported and not added).
  virtual void AddItem(u32 ref);
  virtual void RemoveItem(u32 ref);
  // Whether a shot from the right-hand weapon's muzzle first meets the aimed object.
  virtual bool HasLineOfFire();
  // The GeomRef of what a shot along the link target's direction meets first; 0 for nothing.
  virtual u32 GetAimedObject();
  virtual void SetAimSettled(bool on) { m_aimSettled = on ? 1 : 0; }
  // Starts the hand action (types 1-15; 1-4, 7 and 8 take the item as their target); while one
  // runs it is queued (up to four; a fifth is reported and dropped). Another type reaches the fatal
  // hook and does nothing.
  virtual void DoHandAction(s32 type, u32 ref);
  // Whether DoHandAction takes the type: 1-15 here; a character that makes more types itself says so.
  virtual bool IsHandActionType(s32 type) {
    return type >= HANDACTION_PUSH_L && type <= HANDACTION_CHAMBER_L;
  }
  // The hit or death animation name for the hit information (zone in the low byte, from behind in
  // the next), the size of the hit and the weapon template (may be null).
  virtual const char* DieAnimName(u32 hitInfo, bool big, ZItemTemplateWeapon* weaponTemplate);
  // The inventory routine ("Inventory" on this geom); null when there is none.
  virtual ZGEOM_Inventory* GetInventoryGroup();
  // Fills the weapon's magazine from the inventory.
  virtual void AddBullets(ZItemWeapon* weapon);
  virtual void ReleaseHandItem(ZItem* item) { ThrowItem(item); }
  virtual bool CanReload(ZItemWeapon* weapon) { return (void)weapon, true; }
  virtual bool CanChamber(ZItemWeapon* weapon) { return (void)weapon, true; }
  // 0: the item cannot be taken; 1: with the left hand; 2: with the right hand (3 to 6 are
  // subclasses' answers). It may start the hand action that frees the hand.
  virtual s32 CanTakeItem(ZItem* item);
  // Not supported here: the fatal hook.
  virtual void UseItemTwoHanded(ZItem* item);
  // Takes the item into the right hand (swapping, putting away or dropping what is in the way).
  virtual void UseItem(u32 ref);
  // Not supported here: the fatal hook.
  virtual void UseItemPair(ZItem* first, ZItem* second);
  // Drops the item from its hand (null: the right hand's item).
  virtual void DropItem(ZItem* item);
  // Answers the running action's type and does nothing while one runs, else starts a push.
  virtual s32 PushButton(ZItem* item);
  // The upper-body aim animation for what the hands hold; null for none.
  virtual const ZAnimRecord* GetAimAnim();
  virtual bool GetAimFlag() { return false; }
  // Releases the left (First) or right (Second) hand's reach target over the blend time.
  virtual void SetReachTargetFirst(float blendTime, ZIKTargetCallback callback);
  virtual void SetReachTargetSecond(float blendTime, ZIKTargetCallback callback);
  // The per-frame aim step; false while the link target is inactive.
  virtual bool UpdateHands();
  // Aims at the object (offset in its frame) or, for 0, at the world point offset.
  virtual void SetLinkTarget(u32 ref, const ZVec3& offset, float blendTime, ZIKTargetCallback callback);
  virtual void SetLinkTargetPoint(const ZVec3& point, float blendTime, ZIKTargetCallback callback) {
    SetLinkTarget(0, point, blendTime, callback);
  }
  // Blends the aim out; answers true (and does nothing) while the aim is locked.
  virtual bool ReleaseLinkTarget(float blendTime, ZIKTargetCallback callback);
  virtual void FreezeAim();
  virtual void LockLinkTarget();
  virtual void UnlockLinkTarget() { m_aimLocked = 0; }
  virtual u32 GetLinkTargetRef() { return u32(m_aimTarget.GetUserData()); }
  virtual bool QueryLinkTarget(u32* ref);
  virtual bool GetLinkTargetPoint(ZVec3* point);
  virtual bool IsLinkTargetActive();
  virtual void KickRecoil();
  virtual void SetUserValue(s32 value) { m_userValue = value; }
  // The item requests a character sends itself (a value store in a ZMsgRecord scope).
  virtual void SendUseItem(ZItem* item, s32 type);
  virtual void SendDropItem(ZItem* item);
  virtual void SendPickupItem(ZGEOM* item);
  virtual void SendPushButton(ZItem* item);
  virtual void ReloadItem(ZItem* item);
  virtual void ChamberItem(ZItem* item);
  // Releases the item into the world as a rigid body, as far towards the chest as it fits.
  virtual void ThrowItem(ZItem* item);
  virtual ZIKHAND* GetFirstHand() { return &m_firstHand; }
  virtual ZIKHAND* GetSecondHand() { return &m_secondHand; }
  // The item in the left (second) or right (first) hand; null when the hand is empty or its item is
  // gone.
  virtual ZItem* GetSecondHandItem();
  virtual ZItem* GetFirstHandItem();
  virtual ZItemWeapon* GetSecondHandWeapon();
  virtual ZItemWeapon* GetFirstHandWeapon();
  virtual s32 GetFirstHandItemHands() { return m_firstHand.GetItemHands(); }
  virtual s32 GetSecondHandItemHands() { return m_secondHand.GetItemHands(); }
  virtual void SetFirstHandItemState(s32 state);
  virtual void SetSecondHandItemState(s32 state);
  // Puts the carried item (its reference) into the right (first) or left (second) hand at once.
  virtual void AttachFirstHand(u32 ref) { m_firstHand.AttachItem(this, ref); }
  virtual void AttachSecondHand(u32 ref) { m_secondHand.AttachItem(this, ref); }
  // The items in reach; null until one came.
  virtual REFTAB* GetItemsInRange() { return m_itemsInReach.get(); }
  virtual REFTAB* GetRangeTable() { return m_itemsInReach.get(); }
  virtual void SetNoSneakAnims(bool on) { m_noSneakAnims = on ? 1 : 0; }
  virtual bool GetNoSneakAnims() { return m_noSneakAnims != 0; }
  virtual void PlayListenAnim(int index);
  virtual void PlayTalkAnim(int index);
  virtual void DetachFirstHand() { m_firstHand.DetachItem(this); }
  virtual void DetachSecondHand() { m_secondHand.DetachItem(this); }
  // Puts the item (null: none) into the left hand: at once with the immediate flag or while the
  // hand is empty; otherwise the held item is put away (one-handed) or released (two-handed) and
  // the new one is not taken.
  virtual void SetOtherHandItem(ZItem* item, bool immediate);
  // The same for the right hand; nothing when the item is in it already.
  virtual void SetHandItem(ZItem* item, bool immediate);
  // Empties the hand and deletes its item.
  virtual void DeleteFirstHandItem();
  virtual void DeleteSecondHandItem();
  virtual void EmptyHands();
  // The inventory's ammunition item for the weapon's first ammunition template; null when none.
  virtual ZItemAmmo* GetAmmo(ZItem* weapon);
  // Rounds the inventory holds for the weapon (999 with unlimited ammunition or for a weapon that
  // fires no projectiles).
  virtual s32 GetAmmoCount(ZItem* weapon);
  // Stores the count (a negative one is reported and stored as 0).
  virtual void SetAmmo(ZItem* weapon, s32 count);
  virtual void SetSecondHandReach(const ZMat3* mat, const ZVec3* dir, float blendTime,
                                  ZIKTargetCallback callback);
  virtual void SetFirstHandReach(const ZMat3* mat, const ZVec3* dir, float blendTime,
                                 ZIKTargetCallback callback);

  // The factor of zone 0-9; another zone reaches the fatal hook and answers 1.
  float GetHitZoneFactor(int zone);
  // Another zone is ignored.
  void SetHitZoneFactor(int zone, float factor);

  // Empties the right hand without moving its item; another reference is stored as held.
  virtual void SetFirstHandRef(u32 ref);
  // Sends itself "MSG_PICKUPITEM" with the item (SendPickupItem).
  virtual void PickUpItem(ZGEOM* item) { SendPickupItem(item); }

  u32 GetFirstHandRef() const { return m_firstHand.GetItemRef(); }
  u32 GetSecondHandRef() const { return m_secondHand.GetItemRef(); }
  // The animation handle (0 when the character has none).
  const ZAnimRecord* GetHandAnim(ZHandAnim which) const { return m_anims[which]; }
  // Game characters put their own animations in place of the wildcard picks.
  void SetHandAnim(ZHandAnim which, const ZAnimRecord* anim) { m_anims[which] = anim; }
  // The first animation of either set whose name matches the pattern ('*' any run, any case).
  const ZAnimRecord* FindAnimWildcard(const char* pattern);
  // Whether an action of the type runs or waits in the queue.
  bool IsHandActionPending(s32 type);
  int GetQueuedActionCount() const { return int(m_queued.size()); }
  ZIKTarget& GetAimTarget() { return m_aimTarget; }
  float GetRecoil() const { return m_recoil; }
  void SetRecoil(float recoil) { m_recoil = recoil; }
  s32 GetUserValue() const { return m_userValue; }
  bool IsAimSettled() const { return m_aimSettled != 0; }
  bool IsAimLocked() const { return m_aimLocked != 0; }
  const ZVec3& GetAimPoint() const { return m_aimPoint; }
  const ZVec3& GetSmoothedAimPoint() const { return m_smoothedAim; }
  float GetProjectileSpeed() const { return m_projectileSpeed; }

 private:
  struct QueuedAction {
    s32 type;
    u32 ref;
  };
  // Starts one action now (the runner must be free).
  void StartHandActionNow(s32 type, u32 ref);
  // Starts queued actions while the runner is free.
  void StartQueuedActions();
  // The hand setter of either hand.
  void SetItemOfHand(ZIKHAND& hand, ZItem* item, bool immediate);
  void DeleteItemOfHand(ZIKHAND& hand, bool first);
  // The pickup decision on an item out of reach (the CanTakeItem answer's actions).
  void StartPickup(s32 answer, u32 itemRef, float dx);
  void HandleItemMessage(u32 message, CCom* values, ZItem* item);
  void HandleUseMessage(CCom* values);
  // Whether the item lies within the pelvis's reach; *dx is its sideways offset.
  bool IsWithinReach(ZItem* item, bool* outOfHeight, float* dx);
  // The aim's lead and smoothing steps (zlnkwhandsaim.cpp).
  void AimAtTarget(ZGEOM* target, ZVec3* direction);
  void ApplyRecoil(ZVec3* direction);
  ZVec3 TargetPointOf(ZGEOM* target);
  // Where the link target aims in world space: its offset as a point of the aimed geom, or the world
  // point of a point aim; false without an offset.
  bool LinkTargetWorldPoint(ZVec3* point);
  void SetWeaponAim(ZItemWeapon* weapon);
  // The throw's sweep: the last free tenth of the way (0 when the first is blocked).
  float SweepFreeFraction(const ZMat3& startMat, const ZVec3& startCentre, const ZMat3& endMat,
                          const ZVec3& endCentre, const ZVec3& halfSize);
  void StartRigidBody(ZItem* item);

  float m_recoil = 1.0f;
  s32 m_userValue = 0;
  const ZAnimRecord* m_anims[HANDANIM_COUNT] = {};
  ZIKTarget m_aimTarget;
  ZIKHAND m_secondHand;
  ZIKHAND m_firstHand;
  std::unique_ptr<REFTAB> m_itemsInReach;
  u8 m_noSneakAnims = 0;
  ZVec3 m_aimPoint{};
  ZVec3 m_smoothedAim{};
  ZVec3 m_aimVelocity{};
  float m_aimTime = 0.0f;
  float m_projectileSpeed = NoWeaponProjectileSpeed;
  u8 m_aimLocked = 0;
  u8 m_aimSettled = 0;
  float m_hitZoneFactors[HitZoneCount] = {1.0f, 4.0f, 10.0f, 15.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::deque<QueuedAction> m_queued;
  u32 m_msgPushButton = 0;
  u32 m_msgDropItem = 0;
  u32 m_msgUseItem = 0;
  u32 m_msgPickupItem = 0;
  u32 m_msgCanPickupItem = 0;
  u32 m_msgEnterItemRange = 0;
  u32 m_msgLeaveItemRange = 0;
  u32 m_msgReloadWeapon = 0;
  u32 m_msgCalcMats = 0;
};
