// The EAX 3.0 property sets of a device buffer: ZEaxObject holds a buffer's property-set interface
// (none until attached), ZEaxListener the room's listener record, ZEaxSource one voice's buffer
// record. Setting failures are logged and otherwise ignored: a voice or listener whose attach
// fails goes without EAX. Used on the sound thread, and by the driver's probe.
#pragma once

#include "engine/audio/synth/_wintel/zeaxproperties.h"
#include "platform/dsound/pdsound.h"

class ZEaxObject {
 public:
  ZEaxObject() = default;
  ZEaxObject(const ZEaxObject&) = delete;
  ZEaxObject& operator=(const ZEaxObject&) = delete;
  // Releases the interface.
  virtual ~ZEaxObject();

  // Takes the buffer's property-set interface, then the defaults when asked; false without one.
  virtual bool Attach(PDirectSoundBuffer* buffer, bool setDefaults);
  // Sends the record.
  virtual bool Update() = 0;
  // Whether the device offers EAX 3.0 (logged); false, with a log line, when never attached.
  virtual bool CheckEax3();
  virtual bool SetDefaults() = 0;

  PKsPropertySet* GetPropertySet() const { return m_propertySet; }

 protected:
  PKsPropertySet* m_propertySet = nullptr;
};

// Whether the property sets support getting and setting all parameters of both EAX 3.0 sets and
// take a listener room of -10000.
bool IsEAX3Available(PKsPropertySet* propertySet);

class ZEaxListener : public ZEaxObject {
 public:
  ~ZEaxListener() override;
  // The GENERIC room, deferred.
  bool SetDefaults() override;
  // On the given buffer, or on one of its own made on the device when none is given.
  bool Init(PDirectSound8* device, PDirectSoundBuffer* buffer, bool setDefaults);
  // The record, at once (flags 0x3f).
  bool Update() override;

  Eax3ListenerProperties& Properties() { return m_properties; }

 private:
  PDirectSoundBuffer* m_ownBuffer = nullptr;
  Eax3ListenerProperties m_properties{};
  Eax3ListenerProperties m_prepared{};
};

class ZEaxSource : public ZEaxObject {
 public:
  ZEaxSource();
  // EaxSourceDefaults, deferred.
  bool SetDefaults() override;
  // The record, deferred to the listener's commit (flags 7).
  bool Update() override;

  Eax3BufferProperties& Properties() { return m_properties; }

 private:
  // Sets the record, deferred; logs the failure text when it cannot.
  bool SendDeferred(const char* failure);

  Eax3BufferProperties m_properties{};
};
