#pragma once

#include <cstdint>

// The types of the configuration tree's items, stored as one byte.

namespace Zantor {

enum TPlxRegNodeType : uint8_t {
  ntUnassigned = 0,
  ntNode = 1,
  ntBool = 2,
  ntInt8 = 3,
  ntInt16 = 4,
  ntInt32 = 5,
  ntInt64 = 6,
  ntGenerator = 7,
  ntFileTime = 8,
  ntDateTime = 9,
  ntFloat = 10,
  ntDouble = 11,
  ntString = 12,
  ntBytes = 13,
  ntLinkPliStrictIntegrity = 14,
  ntLinkPliSetLinkNull = 15,
  ntLinkPliDeleteLink = 16,
  ntLinkPliDeleteNode = 17,
  ntWideString = 18,
  ntWords = 19,
};

inline constexpr int kNodeTypeCount = 20;
// The name that messages use for any of the four link types.
inline constexpr const char* kAnyLinkTypeName = "ntLink...";

// "ntUnassigned" ... "ntWords"; null outside 0 to 19.
const char* NodeTypeName(int type);
// The type whose name equals the text under the name comparison; 0 when none does.
TPlxRegNodeType NodeTypeFromName(const char* text);

inline bool IsLinkType(int type) { return type >= ntLinkPliStrictIntegrity && type <= ntLinkPliDeleteNode; }
inline bool IsVarSizeType(int type) {
  return type == ntString || type == ntBytes || type == ntWideString || type == ntWords;
}

}  // namespace Zantor
