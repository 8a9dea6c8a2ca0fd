#include "LWBackground/zlwactor.h"
#include "LWInterfaces/zlwactorif.h"

// DRAFT: every body below is still to be written (a coordinator's draft for the finishing helper).

void ZLWActorIf::CheckPosition(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetPathLengthToPos(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetPathLengthToRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::ReachForRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::PointHandAtRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::DrawLineToRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::DrawLineToPos(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::DrawBoxAtRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::DrawBoxAtPos(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetPrimaryWeaponMode(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::ReleaseWeapons(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetAnimVariant(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::CheckVisibleTo(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetPostureCheck(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::PostMessageToRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SendMessageToTeamInRadius(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SendMessageToSquad(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::FindTarget(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::BeamToRef(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::WalkRunToPosDir(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetSeenObject(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::StartRagdoll(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::StopRagdollPlayAnim(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetPelvisOrientation(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetBoxSidePos(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::FindWalkableBeside(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetPosAwayFrom(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::IsReachBlocked(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetTracked(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SpeakEnumDuration(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::PlaySoundOnScreen(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetProximityFactor(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetProximityTarget(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::ClearProximityTarget(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::NextObjectiveBit(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::IsTargetFlagClear(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::CompleteTarget(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetLevelBit(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::AwardCharisma(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::ReplaceSpecialAnim(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetFirstAidTarget(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::FindNearbyMarkedSewer(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetPosNearPoint(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetGroundPosNearPoint(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::CountAliveSquadMembers(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::FindStrongerSquadMember(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetWounded(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::DropItem(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetWeaponHandling(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::IsPrimaryWeaponCategory2(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::SetFollowHero(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetCoverSpotPose(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetOffsetPose(ScriptCall&) {}  // TODO(draft)

void ZLWActorIf::GetHandStateFlag(ScriptCall&) {}  // TODO(draft)
