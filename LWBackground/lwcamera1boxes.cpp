// The hero's game camera: the camera-box pass. One box is tested a frame; a list of n boxes yields a
// new resting distance every n + 1 frames, the smallest distance of the boxes that held the target
// at their test, or 500.
#include <algorithm>

#include "LWBackground/ccamerabox.h"
#include "LWBackground/lwcamera1.h"
#include "engine/geomsbase/zlist.h"

ZLIST* LWCamera1::FindBoxList() { return CCameraBox::FindList(); }

void LWCamera1::HideBoxes(ZLIST* list) {
  for (int i = 0; i < list->GetMemberCount(); i++)
    if (ZGEOM* box = ZGEOM::GeomOf(list->GetMember(i))) box->SetHidden(true);
}

void LWCamera1::CheckBox(u32 member) {
  CCameraBox* box = CCameraBox::OfMember(member);
  if (!box || !CCameraBox::Holds(box->GetAttachedGeom(), m_targetPos)) return;
  m_passMinimum = std::min(m_passMinimum, box->GetDistance());
}

void LWCamera1::StepBoxPass() {
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_boxList));
  if (!list) {
    m_resting = RestingDistance;
    return;
  }
  if (m_boxIndex == AtStart) {
    m_resting = m_passMinimum;
    m_passMinimum = RestingDistance;
    m_boxIndex = 0;
  }
  if (m_boxIndex < list->GetMemberCount())
    CheckBox(list->GetMember(m_boxIndex++));
  else
    m_boxIndex = AtStart;
}

void LWCamera1::BoxPassNow() {
  if (ZGEOM* target = GetTarget()) target->GetWorldMatPos(&m_targetMat, &m_targetPos);
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_boxList));
  m_passMinimum = RestingDistance;
  for (int i = 0; list && i < list->GetMemberCount(); i++) CheckBox(list->GetMember(i));
  m_resting = m_distanceTarget = m_passMinimum;
  m_passMinimum = RestingDistance;
  m_current.z = m_targetOffsets.z = -m_resting;
  m_distance = m_resting;
}
