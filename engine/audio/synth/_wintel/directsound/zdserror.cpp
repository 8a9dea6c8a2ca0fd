/*
 * Turns a DirectSound result code into a sentence and logs it with the step that failed:
 * ReportDSError asks DSResultText for the sentence, which comes from a fixed table and costs no
 * allocation.
 */
#include "engine/audio/synth/_wintel/directsound/zdserror.h"

#include <cstdio>

#include "engine/system/zsyscom.h"

namespace {

struct ResultText {
  PDSResult code;
  const char* text;
};

// The table is searched from the top and the first match wins, so the order has no effect while
// each code stands once.
constexpr ResultText Texts[] = {
    {DS_OK, "The call succeeded."},
    {DS_NO_VIRTUALIZATION,
     "The buffer was made, but another 3D algorithm was put in place of the one asked for."},
    {DS_INCOMPLETE, "The call succeeded, but not every optional effect could be had."},
    {DSERR_ALLOCATED,
     "The request failed: resources such as a priority level or a hardware voice are in use."},
    {DSERR_CONTROLUNAVAIL, "The buffer does not have the control (volume, pan, ...) the call needs."},
    {DSERR_INVALIDPARAM, "A value passed to the call is not valid."},
    {DSERR_INVALIDCALL, "The call is not valid in the object's present state."},
    {DSERR_GENERIC, "An undetermined error occurred inside the sound device."},
    {DSERR_PRIOLEVELNEEDED, "The caller's cooperative level is too low for the call."},
    {DSERR_OUTOFMEMORY, "Not enough memory to complete the call."},
    {DSERR_BADFORMAT, "The wave format given is not supported."},
    {DSERR_UNSUPPORTED, "The function called is not supported here."},
    {DSERR_NODRIVER, "No sound driver is available."},
    {DSERR_ALREADYINITIALIZED, "The object is already initialised."},
    {DSERR_NOAGGREGATION, "The object does not support aggregation."},
    {DSERR_BUFFERLOST, "The buffer's memory was lost and must be restored."},
    {DSERR_OTHERAPPHASPRIO, "Another program has a higher priority level."},
    {DSERR_UNINITIALIZED, "The object has not been initialised."},
    {DSERR_NOINTERFACE, "The object does not have the interface asked for."},
    {DSERR_ACCESSDENIED, "Access to the object was denied."},
    {DSERR_BUFFERTOOSMALL, "The buffer is too small for the effects asked for."},
    {DSERR_DS8_REQUIRED, "The call needs the DirectSound 8 device interface."},
    {DSERR_SENDLOOP, "The effects asked for would send the sound round in a loop."},
    {DSERR_BADSENDBUFFERGUID, "The send buffer named is not known."},
    {DSERR_OBJECTNOTFOUND, "The object asked for was not found."},
};

constexpr size_t MaxReport = 512;

}  // namespace

// Both the table's texts and the fallback are string literals: the pointer stays valid for the
// whole run and is not to be freed.
const char* DSResultText(PDSResult result) {
  for (const ResultText& entry : Texts) {
    if (entry.code == result) return entry.text;
  }
  return "Not yet recorded return value";
}

void ReportDSError(const char* step, PDSResult result) {
  char text[MaxReport];
  // A longer report is cut to 511 characters and a terminating zero, so an overlong step costs the
  // end of the result's sentence.
  snprintf(text, sizeof text, "%s %s", step, DSResultText(result));
  // The finished text is passed as an argument and not as the format, so a percent sign in it is
  // printed as it is.
  SysCom->SetSource(ZSRC)->Printf("DIRECT SOUND ERROR - %s", text);
}
