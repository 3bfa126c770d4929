#include "setup/toolkit/browse/browse_filters.h"

#include "setupmodel/interface_setup.h"
#include "setupmodel/video_resource.h"

bool TResFilter_VideoInputs::Accept(TRessource& resource) {
  auto* input = dynamic_cast<TVideoInput*>(&resource);
  if (input == nullptr) return false;
  TVideoInputLink* link = nullptr;
  TVideoSensor* sensor = nullptr;
  switch (m_kind) {
    case 1:
      return input->GetPTZLink(link);
    case 2:
      return input->GetSensor(sensor);
    case 4:
      return input->LinkCount() == 0 && !input->GetSensor(sensor);
    default:
      return true;
  }
}

bool TResFilter_VideoOutputs::Accept(TRessource& resource) { return dynamic_cast<TVideoOutput*>(&resource) != nullptr; }

bool TBrowseFilter_User::Accept(CGeneralUser& user) {
  return !m_realUsersOnly || user.GetKind() == UserKind::User || user.GetKind() == UserKind::SysAdmin;
}

bool TBrowseFilter_InterfaceKind::Accept(CGeneralUser& user) {
  if (user.GetKind() != UserKind::Interface) return false;
  auto* device = dynamic_cast<CKC0_SO_Interface*>(&user);
  return device != nullptr && device->GetInterfaceType() == m_type;
}
