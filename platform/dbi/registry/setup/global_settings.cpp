// The global settings of a setup: the DLS/DSS sizes.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

TPlxSetupResult CPlxCommonRegistry::SetDLSDSSSettings(Guid& node_guid, int32_t resolution, int32_t min_dls_h_size,
                                                      int32_t min_dls_v_size) {
  const auto guard = LockSetup();
  TPlxRegNode* node = nullptr;
  if (node_guid == NewRecordGuid) {
    // Raises code 4 when a value or a node of the name is there already.
    node = GetNode("/System/GlobalSettings", true)->CreateSubNode("DLSDSSSettings");
    node_guid = node->NodeGuid();
  } else {
    node = FindNode(node_guid);
    if (node == nullptr) return srDlsDssNotFound;
  }
  node->WriteInt32("Resolution", resolution);
  node->WriteInt32("MinDlsHSize", min_dls_h_size);
  node->WriteInt32("MinDlsVSize", min_dls_v_size);
  return srOk;
}

TPlxQueryResult CPlxCommonRegistry::GetDLSDSSSettings(const Guid& node_guid, int32_t& resolution,
                                                      int32_t& min_dls_h_size, int32_t& min_dls_v_size) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = FindNode(node_guid);
  if (node == nullptr) return qrDlsDssNotFound;
  const int32_t zero = 0;
  const int32_t read_resolution = node->ReadInt32("Resolution", &zero);
  const int32_t read_h_size = node->ReadInt32("MinDlsHSize", &zero);
  const int32_t read_v_size = node->ReadInt32("MinDlsVSize", &zero);
  resolution = read_resolution;
  min_dls_h_size = read_h_size;
  min_dls_v_size = read_v_size;
  return qrOk;
}
