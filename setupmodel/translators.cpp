#include "setupmodel/translators.h"

#include "base/exception.h"
#include "setupmodel/resource_list.h"

void CTranslateHelp::Fail(const char* text) { throw EException(text); }

int32_t CTranslateHelp::ToGlobalOutputContact(int32_t, int32_t) { Refuse(); }
int32_t CTranslateHelp::ToGlobalInputContact(int32_t, int32_t) { Refuse(); }
int32_t CTranslateHelp::ToGlobalVideoOutput(int32_t) { Refuse(); }
int32_t CTranslateHelp::ToGlobalVideoInput(int32_t) { Refuse(); }
int32_t CTranslateHelp::ToGlobalVideoSensor(int32_t, int32_t) { Refuse(); }

int32_t CTranslateHelp::LocalToGlobal(TRessourceList& list, int64_t ownerId, int32_t localId) {
  TRessourceListLock lock(list);
  TRessource* resource = list.FindByLocalID(ownerId, localId);
  if (resource == nullptr) Fail("not found");
  return resource->GetGlobalID();
}

int32_t CTranslateHelp::LinkToGlobal(TLocalRessourceLinkList& links, int32_t localId, const char* disabledText) {
  TRessourceLink* link = links.FindByLocalID(localId);
  if (link == nullptr) Fail("not found");
  if (!link->IsEnabled()) Fail(disabledText);
  return link->GetTarget() != nullptr ? link->GetTarget()->GetGlobalID() : link->GetGlobalID();
}

int32_t CTranslate_1To1::ToGlobalOutputContact(int32_t, int32_t contact) { return contact; }
int32_t CTranslate_1To1::ToGlobalInputContact(int32_t, int32_t contact) { return contact; }
int32_t CTranslate_1To1::ToGlobalVideoOutput(int32_t number) { return number; }
int32_t CTranslate_1To1::ToGlobalVideoInput(int32_t number) { return number; }
int32_t CTranslate_1To1::ToGlobalVideoSensor(int32_t camera, int32_t) { return camera; }
