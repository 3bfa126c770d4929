#include "setupmodel/log_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "messages/action_registry.h"
#include "setupmodel/registry.h"

const int32_t CSetupLogInfoList::kTypeIds[] = {
    77, 83, 351, 347, 343, 346, 352, 348, 350, 212, 538, 539, 543, 382, 380, 383, 381, 308, 306, 529,
    528, 536, 537, 531, 530, 535, 534, 553, 542, 540, 541, 533, 532, 545, 544, 549, 548, 551, 550, 547,
    554, 555, 392, 390, 393, 391, 307, 303, 546, 6, 103, 102, 210, 100, 101, 401, 5, 4, 3, 523,
    562, 560, 60, 49, 58, 59, 520, 504, 503, 505, 455, 457, 456, 450, 452, 451, 221, 220, 595, 594,
    592, 581, 580, 583, 582, 593, 585, 584, 587, 586, 589, 588, 591, 590, 203, 204, 526, 525, 527, 64,
    65, 63, 570, 571, 568, 569, 721, 720, 723, 722, 724, 711, 706, 715, 716, 710, 705, 713, 708, 701,
    700, 717, 712, 707, 702, 718, 714, 709, 736, 734, 735, 730, 732, 731, 733, 738, 737, 349, 413, 414,
    416, 418, 419, 417, 415, 521, 211, 513, 511, 510, 512, 522, 561, 524, 462, 461, 9, 460, 464, 463,
    90, 91, 7, 75, 76, 70, 71, 72, 73, 74, 61, 8, 1, 2, 62, 552, 515, 516, 514, 301,
    300, 81, 80, 82, 106, 109, 110, 112, 107, 108, 105, 572, 573, 625, 626, 615, 614, 613, 605, 607,
    621, 610, 618, 603, 611, 617, 616, 612, 602, 608, 609, 623, 624, 619, 604, 606, 622, 620, 104, 500,
    501, 502,
};
const int32_t CSetupLogInfoList::kTypeIdCount = sizeof(kTypeIds) / sizeof(kTypeIds[0]);
static_assert(sizeof(CSetupLogInfoList::kTypeIds) / sizeof(int32_t) == 222);

std::vector<int32_t> ForeignActionCodes(const TForeignActionCatalogue* catalogue) {
  std::vector<int32_t> codes;
  if (catalogue == nullptr || catalogue->GetNumberOfActions == nullptr || catalogue->EnumerateActions == nullptr)
    return codes;
  const size_t size = static_cast<size_t>(std::max(catalogue->record_size, 0));
  const size_t offset = static_cast<size_t>(std::max(catalogue->code_offset, 0));
  if (offset + 4 > size) return codes;
  const int32_t count = catalogue->GetNumberOfActions();
  if (count <= 0 || count >= kForeignActionCountLimit) return codes;
  std::vector<uint8_t> records(static_cast<size_t>(count) * size, 0);
  const int32_t written = std::min(catalogue->EnumerateActions(records.data(), count), count);
  codes.reserve(static_cast<size_t>(std::max(written, 0)));
  for (int32_t i = 0; i < written; ++i) {
    const uint8_t* p = records.data() + static_cast<size_t>(i) * size + offset;
    codes.push_back(static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                         uint32_t(p[3]) << 24));
  }
  return codes;
}

void CSetupLogInfo::ReadFromRegistry(const TQsmRegNode* node) {
  if (node == nullptr) return;
  const TQsmRegNode* own = node->OpenKey(std::to_string(TypeID));
  if (own == nullptr) return;
  own->ReadBool("DB", DB);
  own->ReadBool("User", User);
  own->ReadBool("Com", Com);
}

void CSetupLogInfo::WriteToRegistry(TQsmRegNode* node) const {
  if (node == nullptr) return;
  TQsmRegNode* own = node->OpenKey(std::to_string(TypeID), true);
  if (own == nullptr) return;
  own->WriteBool("DB", DB);
  own->WriteBool("User", User);
  own->WriteBool("Com", Com);
}

void CSetupLogInfo::Apply() const {
  TaviAPI_Namespace::SetActionLogInfo(TypeID, TaviAPI_Namespace::TActionLogInfo{DB, User, Com});
}

void CSetupLogInfoList::ReadFromRegistry(const TQsmRegNode* node, const TForeignActionCatalogue* mrv,
                                         const TForeignActionCatalogue* plx) {
  CAutoLock<CSetupLogInfoList> lock(*this);
  Clear();
  auto append = [&](int32_t type_id, bool com) {
    auto* entry = new CSetupLogInfo(type_id, com);
    entry->ReadFromRegistry(node);
    Add(entry);
  };
  for (int32_t i = 0; i < kTypeIdCount; ++i) append(kTypeIds[i], true);
  for (int32_t code : ForeignActionCodes(mrv)) append(kMrvLogTypeBase + code, false);
  for (int32_t code : ForeignActionCodes(plx)) append(kPlxLogTypeBase + code, false);
}

void CSetupLogInfoList::WriteToRegistry(TQsmRegNode* node) {
  CAutoLock<CSetupLogInfoList> lock(*this);
  ForEach([node](CSetupLogInfo* entry) { entry->WriteToRegistry(node); });
}

void CSetupLogInfoList::Apply() {
  CAutoLock<CSetupLogInfoList> lock(*this);
  ForEach([](CSetupLogInfo* entry) { entry->Apply(); });
}

CSetupLogInfo* CSetupLogInfoList::Find(int32_t type_id) {
  CSetupLogInfo* found = nullptr;
  ForEach([&](CSetupLogInfo* entry) {
    if (found == nullptr && entry->TypeID == type_id) found = entry;
  });
  return found;
}
