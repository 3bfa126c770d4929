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
  // refusal: the text every conversion of the base throws.
  explicit CTranslateHelp(const char* refusal = "not supported") : m_refusal(refusal) {}

  int32_t ToGlobalOutputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalInputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalVideoOutput(int32_t number) override;
  int32_t ToGlobalVideoInput(int32_t number) override;
  int32_t ToGlobalVideoSensor(int32_t camera, int32_t sensor) override;

 protected:
  [[noreturn]] static void Fail(const char* text);
  [[noreturn]] void Refuse() const { Fail(m_refusal); }
  // The global id of the resource of the list with that owner and local id.
  static int32_t LocalToGlobal(TRessourceList& list, int64_t ownerId, int32_t localId);
  // The global id of the link with that local id; "not found" or disabled_text.
  static int32_t LinkToGlobal(TLocalRessourceLinkList& links, int32_t localId, const char* disabledText);

 private:
  const char* m_refusal;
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
  CTranslate_NotImplemented() : CTranslateHelp("not implemented currently") {}
};

// Every conversion throws "not supported".
class CTranslate_NotSupported : public CTranslateHelp {};

// The translator of an interface kind that looks numbers up in the interface's
// own lists and links. Each kind defines the conversions it supports; the others
// throw "not supported".
template <class Owner>
class TInterfaceTranslate : public CTranslateHelp {
 public:
  explicit TInterfaceTranslate(Owner& owner) : m_owner(owner) {}
  int32_t ToGlobalOutputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalInputContact(int32_t segment, int32_t contact) override;
  int32_t ToGlobalVideoOutput(int32_t number) override;
  int32_t ToGlobalVideoInput(int32_t number) override;
  int32_t ToGlobalVideoSensor(int32_t camera, int32_t sensor) override;

 private:
  Owner& m_owner;
};

template <class Owner>
int32_t TInterfaceTranslate<Owner>::ToGlobalOutputContact(int32_t, int32_t) { Refuse(); }
template <class Owner>
int32_t TInterfaceTranslate<Owner>::ToGlobalInputContact(int32_t, int32_t) { Refuse(); }
template <class Owner>
int32_t TInterfaceTranslate<Owner>::ToGlobalVideoOutput(int32_t) { Refuse(); }
template <class Owner>
int32_t TInterfaceTranslate<Owner>::ToGlobalVideoInput(int32_t) { Refuse(); }
template <class Owner>
int32_t TInterfaceTranslate<Owner>::ToGlobalVideoSensor(int32_t, int32_t) { Refuse(); }
