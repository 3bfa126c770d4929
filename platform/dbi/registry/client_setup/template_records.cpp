// The analytics templates below a media channel's "IASSettings": their
// common settings, the lists by kind and the motion detection templates.
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/vmd_template.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr int32_t kVMDKind = 1;

// A list handed out into a vector.
class GuidCollector : public TPlxGuidListReceiver {
 public:
  explicit GuidCollector(std::vector<Guid>& guids) : guids_(guids) {}
  void BeginList() override { guids_.clear(); }
  void AddGuid(const Guid& guid) override { guids_.push_back(guid); }

 private:
  std::vector<Guid>& guids_;
};

}  // namespace

TPlxSetupResult CPlxClientSetup::GetIASTemplateCommonSettings(const Guid& template_id, std::u16string& name,
                                                              int32_t& order) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = FindNode(template_id);
  if (node == nullptr) return srTemplateNotFound;
  if (node->FindValue("Name") == nullptr) {
    name = u"default";
    order = 0;
    return srOk;
  }
  std::u16string read_name = node->ReadWideStringValue("Name");
  order = node->ReadInt32("Order");
  name = std::move(read_name);
  return srOk;
}

TPlxSetupResult CPlxClientSetup::CollectTemplateIdsByKind(const Guid& media_channel, int32_t kind,
                                                          std::vector<Guid>& templates) {
  templates.clear();
  GuidCollector collector(templates);
  return GetIASTemplates(media_channel, kind, collector);
}

TPlxSetupResult CPlxClientSetup::GetVMDTemplateSettings(const Guid& template_id, int32_t& order,
                                                        std::u16string& name, TVMDParams& params) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = FindNode(template_id);
  if (node == nullptr) return srAnalysisNodeNotFound;
  if (node->FindValue("Order") == nullptr || node->FindValue("Name") == nullptr) return srMissing;
  const int32_t read_order = node->ReadInt32("Order");
  std::u16string read_name = node->ReadWideStringValue("Name");
  order = read_order;
  name = std::move(read_name);
  // Fields that are not stored keep the caller's values.
  ReadVMDParams(*node, params);
  return srOk;
}

TPlxSetupResult CPlxClientSetup::SetVMDTemplateSettings(const Guid& media_channel, Guid& template_id,
                                                        int32_t& order, const TVMDParams& params,
                                                        const char16_t* name) {
  if (name == nullptr) Zantor::ThrowInvalidParameter("name", "CPlxClientSetup::SetVMDTemplateSettings");
  const auto guard = LockSetup();
  TPlxRegNode* node = nullptr;
  if (template_id == NewRecordGuid) {
    TPlxRegNode* channel = FindNode(media_channel);
    if (channel == nullptr) return srMediaChannelNotFound;
    node = channel->GetSubNode("IASSettings", true)->GetSubNode("VMD", true)->CreateSubNodeAutoName();
    template_id = node->NodeGuid();
  } else {
    node = FindNode(template_id);
    if (node == nullptr) return srAnalysisNodeNotFound;
  }
  if (order == -1) {
    std::vector<Guid> templates;
    CollectTemplateIdsByKind(media_channel, kVMDKind, templates);
    order = FirstFreeOrder(templates, "Order", 0);
  }
  WriteVMDParams(*node, params);
  node->WriteInt32("Order", order);
  node->WriteWideString("Name", name);
  return srOk;
}
