#include "setup/toolkit/browse/browse_profile_adders.h"

#include "dialogs/common/dialog_services.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/browse_resource_list.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"

namespace {
// The list takes the entry or it is discarded.
template <class List, class Entry>
void Offer(List& list, Entry* entry) {
  if (!list.AddEntry(entry)) delete entry;
}

template <class Resource>
Resource* As(TRessource& resource) {
  return dynamic_cast<Resource*>(&resource);
}

bool RunAdder(TListViewState* browser, TFormPresenter* owner, TRessourceList& resources, uint32_t titleId,
              TResourceFilter0& filter, TBrowseResourceCallback add) {
  TDlgBrowseResourceList form(owner, 0, 0, true, BrowseText::Interface, true, browser, add, &filter, &filter,
                              resources, titleId);
  return DialogServices().ShowModal(form) == ModalResult::Ok;
}

CServerSetupObject& Setup() { return SetupToBrowse(); }
}  // namespace

bool CBrowserMSProfile_VideoInput::Accept(TRessource& resource) {
  return As<TVideoInput>(resource) != nullptr && !m_list.Contains(resource.GetGlobalID()) && m_kind.Accept(resource);
}
void CBrowserMSProfile_VideoInput::Add(void* self, TRessource& resource) {
  if (auto* input = As<TVideoInput>(resource))
    Offer(static_cast<CBrowserMSProfile_VideoInput*>(self)->m_list, new CVideoInputEntry(input));
}

bool CBrowserMSProfile_PanTildHeads::Accept(TRessource& resource) {
  return TResFilter_VideoInputs(1).Accept(resource) && !m_list.Contains(resource.GetGlobalID());
}
void CBrowserMSProfile_PanTildHeads::Add(void* self, TRessource& resource) {
  if (auto* input = As<TVideoInput>(resource))
    Offer(static_cast<CBrowserMSProfile_PanTildHeads*>(self)->m_list, new CPTZEntry(input));
}

bool CBrowserMSProfile_VideoSensors::Accept(TRessource& resource) {
  return TResFilter_VideoInputs(2).Accept(resource) && !m_list.Contains(resource.GetGlobalID());
}
void CBrowserMSProfile_VideoSensors::Add(void* self, TRessource& resource) {
  if (auto* input = As<TVideoInput>(resource))
    Offer(static_cast<CBrowserMSProfile_VideoSensors*>(self)->m_list, new CVSEntry(input));
}

bool CBrowserMSProfile_VideoOutput::Accept(TRessource& resource) {
  return As<TVideoOutput>(resource) != nullptr && !m_list.Contains(resource.GetGlobalID());
}
void CBrowserMSProfile_VideoOutput::Add(void* self, TRessource& resource) {
  auto& list = static_cast<CBrowserMSProfile_VideoOutput*>(self)->m_list;
  if (auto* output = As<TVideoOutput>(resource)) Offer(list, new CVideoOutputEntry(output, list.StoresFlags()));
}

bool CBrowserMSProfile_OutputContact::Accept(TRessource& resource) {
  return As<TOutputContact>(resource) != nullptr && !m_list.Contains(resource.GetGlobalID());
}
void CBrowserMSProfile_OutputContact::Add(void* self, TRessource& resource) {
  auto& list = static_cast<CBrowserMSProfile_OutputContact*>(self)->m_list;
  if (auto* contact = As<TOutputContact>(resource)) Offer(list, new COutputContactEntry(contact, list.StoresFlags()));
}

bool AddVideoInputsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileVideoInputList& list,
                             int32_t kind) {
  CBrowserMSProfile_VideoInput filter(list, kind);
  const uint32_t title = kind == 1   ? BrowseText::PTZHeads
                         : kind == 2 ? BrowseText::VideoSensors
                                     : BrowseText::VideoInputs;
  return RunAdder(browser, owner, Setup().VideoInputs(), title, filter, &CBrowserMSProfile_VideoInput::Add);
}
bool AddPTZHeadsToProfile(TListViewState* browser, TFormPresenter* owner, CProfilePTZList& list) {
  CBrowserMSProfile_PanTildHeads filter(list);
  return RunAdder(browser, owner, Setup().VideoInputs(), BrowseText::PTZHeads, filter,
                  &CBrowserMSProfile_PanTildHeads::Add);
}
bool AddVideoSensorsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileVSList& list) {
  CBrowserMSProfile_VideoSensors filter(list);
  return RunAdder(browser, owner, Setup().VideoInputs(), BrowseText::VideoSensors, filter,
                  &CBrowserMSProfile_VideoSensors::Add);
}
bool AddVideoOutputsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileVideoOutputList& list) {
  CBrowserMSProfile_VideoOutput filter(list);
  return RunAdder(browser, owner, Setup().VideoOutputs(), BrowseText::VideoOutputs, filter,
                  &CBrowserMSProfile_VideoOutput::Add);
}
bool AddOutputContactsToProfile(TListViewState* browser, TFormPresenter* owner, CProfileOutputContactList& list) {
  CBrowserMSProfile_OutputContact filter(list);
  return RunAdder(browser, owner, Setup().OutputContacts(), BrowseText::OutputContacts, filter,
                  &CBrowserMSProfile_OutputContact::Add);
}
