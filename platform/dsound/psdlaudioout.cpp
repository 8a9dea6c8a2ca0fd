/*
 * Lets SDL's audio callback pull sound from the mixer: SDL asks for a buffer and RenderCallback
 * has the mixer fill it. Open and the destructor each balance SDL's counted audio subsystem, so a
 * failed Open leaves no reference behind.
 */
#include "platform/dsound/psdlaudioout.h"

#include <SDL.h>

#include "platform/dsound/pmixer.h"

namespace {

void RenderCallback(void* mixer, Uint8* stream, int bytes) {
  // A stereo 16-bit frame takes 4 bytes, so a buffer of 4,096 bytes asks for 1,024 frames.
  static_cast<PMixer*>(mixer)->Render(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

}  // namespace

bool PSdlAudioOut::IsAvailable() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  bool any = SDL_GetCurrentAudioDriver() != nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return any;
}

std::unique_ptr<PSdlAudioOut> PSdlAudioOut::Open(PMixer* mixer) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = PMixer::Rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = PMixer::PeriodFrames;
  want.callback = RenderCallback;
  want.userdata = mixer;
  // Allowing no changes makes SDL convert for the hardware, so the callback gets the format asked
  // for.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<PSdlAudioOut>(new PSdlAudioOut(device));
}

PSdlAudioOut::~PSdlAudioOut() {
  SDL_CloseAudioDevice(m_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void PSdlAudioOut::SetRunning(bool running) { SDL_PauseAudioDevice(m_device, running ? 0 : 1); }
