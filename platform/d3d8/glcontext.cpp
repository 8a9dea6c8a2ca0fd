/*
 * Tracks the current context in one static pointer, so repeated calls cost no driver work, and
 * picks the headless kind with a fallback.
 */
#include "platform/d3d8/glcontext.h"

namespace d3d8 {

GlContext* GlContext::s_current = nullptr;

GlContext::~GlContext() = default;

bool GlContext::MakeCurrent() {
  if (s_current == this) return true;
  if (s_current) s_current->Unbind();
  // Cleared before binding, so after a failed Bind the next call tries again.
  s_current = nullptr;
  if (!Bind()) return false;
  s_current = this;
  return true;
}

void GlContext::ReleaseIfCurrent() {
  if (s_current != this) return;
  Unbind();
  s_current = nullptr;
}

std::unique_ptr<GlContext> CreateHeadlessGlContext(HeadlessApi api, std::string* error) {
  if (api == HeadlessApi::OsMesa) return CreateOsMesaContext(error);
  std::unique_ptr<GlContext> context = CreateEglHeadlessContext(error);
  if (context || api == HeadlessApi::Egl) return context;
  std::string eglError = *error;
  context = CreateOsMesaContext(error);
  // Both reasons are reported.
  if (!context) *error = eglError + "; " + *error;
  return context;
}

}  // namespace d3d8
