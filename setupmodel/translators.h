// Translators of device interfaces: they turn the numbers local to one interface
// into global resource numbers for an activity's CreateAction, and throw
// EException when they cannot.
#pragma once

#include <cstdint>

#include "messages/action.h"

class TLocalRessourceLinkList;
class TRessourceList;

class CTranslateHelp : public TaviAPI_Namespace::TConvertToGlobal {
 public:
  // Every conversion of the base throws "not supported".
  int32_t ToGlobalOutputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalInputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalVideoOutput(int32_t number) override;
  int32_t ToGlobalVideoInput(int32_t number) override;
  int32_t ToGlobalVideoSensor(int32_t camera, int32_t sensor) override;

 protected:
  [[noreturn]] static void Fail(const char* text);
  // The global id of the resource of the list with that owner and local id.
  static int32_t LocalToGlobal(TRessourceList& list, int64_t ownerId, int32_t localId);
  // The global id of the link with that local id; "not found" or disabled_text.
  static int32_t LinkToGlobal(TLocalRessourceLinkList& links, int32_t localId, const char* disabledText);
};

// Local numbers are the global ones (contacts: the contact number; sensors: the camera).
class CTranslate_1To1 : public CTranslateHelp {
 public:
  int32_t ToGlobalOutputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalInputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalVideoOutput(int32_t number) override;
  int32_t ToGlobalVideoInput(int32_t number) override;
  int32_t ToGlobalVideoSensor(int32_t camera, int32_t sensor) override;
};

// Every conversion throws "not implemented currently".
class CTranslate_NotImplemented : public CTranslateHelp {
 public:
  int32_t ToGlobalOutputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalInputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalVideoOutput(int32_t number) override;
  int32_t ToGlobalVideoInput(int32_t number) override;
  int32_t ToGlobalVideoSensor(int32_t camera, int32_t sensor) override;
};

// Every conversion throws "not supported".
class CTranslate_NotSupported : public CTranslateHelp {};
