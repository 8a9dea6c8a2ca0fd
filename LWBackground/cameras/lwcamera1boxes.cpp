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

ZLIST* LWCamera1::BoxList() {
  if (auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_boxList))) return list;
  // Boxes may join after the camera initialised (the list is made by the first of them): the list
  // is taken up, and its boxes hidden, when it is first met.
  ZLIST* list = FindBoxList();
  m_boxList = ZGEOM::RefOf(list);
  if (list) HideBoxes(list);
  return list;
}

void LWCamera1::StepBoxPass() {
  ZLIST* list = BoxList();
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
  ZLIST* list = BoxList();
  m_passMinimum = RestingDistance;
  for (int i = 0; list && i < list->GetMemberCount(); i++) CheckBox(list->GetMember(i));
  m_resting = m_distanceTarget = m_passMinimum;
  // A new pass begins at the first box; ending the one under way would bring back the distance it
  // had found so far.
  m_passMinimum = RestingDistance;
  m_boxIndex = 0;
  m_current.z = m_targetOffsets.z = -m_resting;
  m_distance = m_resting;
}
