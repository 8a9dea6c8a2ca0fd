/*
 * Enters each window object in the system interface's list while it lives and passes its messages
 * to the platform's default handling.
 */
#include "engine/zwindows/zwindowobject.h"

#include "engine/system/zsysinterface.h"

ZWindowObject::ZWindowObject() {
  if (SysInterface) SysInterface->LinkWindowObject(this);
}

ZWindowObject::~ZWindowObject() {
  if (SysInterface) SysInterface->UnlinkWindowObject(this);
}

PLResult ZWindowObject::WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  return PlatformDefWindowProc(window, message, wParam, lParam);
}
