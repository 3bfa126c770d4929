#include "platform/dbi/registry/node_type.h"

#include "platform/dbi/registry/reg_name.h"

namespace Zantor {

namespace {

constexpr const char* kNames[kNodeTypeCount] = {
    "ntUnassigned", "ntNode",       "ntBool",     "ntInt8",
    "ntInt16",      "ntInt32",      "ntInt64",    "ntGenerator",
    "ntFileTime",   "ntDateTime",   "ntFloat",    "ntDouble",
    "ntString",     "ntBytes",      "ntLinkPliStrictIntegrity", "ntLinkPliSetLinkNull",
    "ntLinkPliDeleteLink", "ntLinkPliDeleteNode", "ntWideString", "ntWords",
};

}  // namespace

const char* NodeTypeName(int type) {
  return type >= 0 && type < kNodeTypeCount ? kNames[type] : nullptr;
}

TPlxRegNodeType NodeTypeFromName(const char* text) {
  if (text == nullptr) return ntUnassigned;
  for (int type = 0; type < kNodeTypeCount; ++type) {
    if (CompareNames(kNames[type], text) == 0) return static_cast<TPlxRegNodeType>(type);
  }
  return ntUnassigned;
}

}  // namespace Zantor
