// The package set of a folder: reading, merging, indexing and the image lookup.
#include "platform/dbi/card/fpc_api.h"

#include <dirent.h>
#include <sys/stat.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/base/blowfish.h"
#include "framework/base/crc32.h"
#include "framework/base/guid.h"
#include "framework/base/registry.h"
#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/registry_error.h"

namespace FPC {

namespace {

using Zantor::TPlxRegNode;

// The kinds of device part firmware in merge order; a kind's "Version"
// decides whether it and the kinds copied with it are taken.
struct FirmwareStep {
  const char* kind;
  const char* also;  // copied with it, or null
};
constexpr FirmwareStep kFirmwareSteps[] = {
    {"ALIO", nullptr}, {"FPGA", nullptr}, {"USB_HEX", "USB_IIC"}, {"DISPLAY_HEX", nullptr}, {"DISPLAY_IIC", nullptr},
};

std::string FirmwarePath(const char* kind) {
  return std::string("/Firmware/") + kind;
}

std::string PackagePath(int32_t number) {
  return "/Packages/" + std::to_string(number);
}

const TPlxRegNode& NeedSubNode(const TPlxRegNode& node, const char* name) {
  const TPlxRegNode* sub = node.FindSubNode(name);
  if (sub == nullptr) Zantor::RaiseNodeMissing(name, node.PathName(true));
  return *sub;
}

bool ReadOptionalText(const TPlxRegNode& node, const char* name, std::string& out) {
  if (node.FindValue(name) == nullptr) return false;
  node.ReadString(name, out);
  return true;
}

// A text or byte string, kept in its type; a missing required one raises.
void CopyText(const TPlxRegNode& from, TPlxRegNode& to, const char* name, bool required) {
  const Zantor::TPlxRegBase* value = from.FindValue(name, !required);
  if (value == nullptr) return;
  std::string text;
  from.ReadString(name, text);
  to.WriteBytes(name, text.data(), static_cast<uint32_t>(text.size()), value->Type());
}

void CopyInt32(const TPlxRegNode& from, TPlxRegNode& to, const char* name) {
  to.WriteInt32(name, from.ReadInt32(name));
}

// Numbered sub-nodes "1" ... count of a list with their texts and one
// optional integer field.
struct NumberedFields {
  std::initializer_list<const char*> texts;
  const char* integer;  // or null
};

void CopyNumberedNode(const TPlxRegNode& from, TPlxRegNode& to, const NumberedFields& fields) {
  if (fields.integer != nullptr) CopyInt32(from, to, fields.integer);
  for (const char* name : fields.texts) CopyText(from, to, name, true);
}

// Only source nodes that exist are visited, so a count from a file costs no
// more than the nodes the file holds.
void CopyNumberedNodes(const TPlxRegNode& from, TPlxRegNode& to, int32_t count, const NumberedFields& fields) {
  std::vector<std::pair<int32_t, const TPlxRegNode*>> present;
  for (int32_t i = 0; i < from.SubNodeCount(); ++i) {
    const TPlxRegNode* sub = from.SubNode(i);
    int32_t number = 0;
    const char* name = sub->Name();
    const char* end = name + std::char_traits<char>::length(name);
    const auto [ptr, ec] = std::from_chars(name, end, number);
    if (ec != std::errc() || ptr != end || number < 1 || number > count) continue;
    if (std::to_string(number) != name) continue;  // "01" is not node 1
    present.emplace_back(number, sub);
  }
  std::sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [number, sub] : present) {
    CopyNumberedNode(*sub, *to.GetSubNode(std::to_string(number).c_str(), true), fields);
  }
}

// "Version" as a decimal number in the C locale's form; false without one.
bool ReadVersion(const TPlxRegNode& kind, double& out) {
  std::string text;
  if (!ReadOptionalText(kind, "Version", text)) return false;
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first < last && blank(*first)) ++first;
  while (last > first && blank(last[-1])) --last;
  if (first < last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, out);
  return first < last && ec == std::errc() && ptr == last;
}

// The leading digits of text[from, from + count) as a number.
int32_t LeadingNumber(const std::string& text, size_t from, size_t count) {
  int32_t number = 0;
  for (size_t i = from; i < from + count && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// The key's text, wiped when it goes.
struct FirmwareKey {
  std::string text;
  FirmwareKey() = default;
  FirmwareKey(const FirmwareKey&) = delete;
  FirmwareKey& operator=(const FirmwareKey&) = delete;
  ~FirmwareKey() { OPENSSL_cleanse(text.data(), text.size()); }
};

bool ReadFirmwareKey(std::string& key) {
  const Zantor::TWindowsRegistry registry(Zantor::kLocalMachine, kFirmwareKeyPath, Zantor::kKeyRead);
  return registry.ReadString("", kFirmwareKeyName, key) != 0 && key.size() == kFirmwareKeyLength;
}

bool EndsWithFpc(const std::string& name) {
  static constexpr char kSuffix[] = ".fpc";
  constexpr size_t kLength = sizeof kSuffix - 1;
  if (name.size() < kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[name.size() - kLength + i])) != kSuffix[i]) return false;
  }
  return true;
}

// The folder's package files as full paths, in byte order of their names.
std::vector<std::string> ListPackageFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!EndsWithFpc(name)) continue;
    struct stat st{};
    if (stat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = prefix + name;
  return names;
}

}  // namespace

PackageDate ReadPackageDate(const std::string& id) {
  PackageDate date;
  date.day = LeadingNumber(id, 0, 2);
  date.month = LeadingNumber(id, 2, 2);
  date.year = LeadingNumber(id, 4, 4);
  return date;
}

bool IsLaterPackageDate(const PackageDate& date, const PackageDate& than) {
  if (date.year != than.year) return date.year > than.year;
  if (date.month != than.month) return date.month > than.month;
  return date.day > than.day;
}

int16_t PackageCount(Zantor::TPlxRegistry& tree) {
  const TPlxRegNode* container = tree.GetNode("/Container");
  static constexpr int16_t kNone = 0;
  return container == nullptr ? kNone : container->ReadInt16("Package Count", &kNone);
}

FpcApi::FpcApi(std::string folder) : folder_(std::move(folder)) {}

std::string FpcApi::LastErrorText() const {
  const Zantor::ScopedLock guard(lock_);
  return last_error_;
}

void FpcApi::SetLastError(const std::string& text) {
  const Zantor::ScopedLock guard(lock_);
  last_error_ = text;
}

void FpcApi::Reload() {
  const Zantor::ScopedLock guard(lock_);
  tree_.Clear();
  by_node_number_.clear();
  by_id_.clear();
  by_package_number_.clear();
  numbers_.clear();
  const std::vector<std::string> files = ListPackageFiles(folder_);
  if (files.empty()) return;
  int32_t content_tag = 0;
  try {
    tree_.LoadFromFile(files.front(), content_tag, false);
  } catch (const std::exception& e) {
    SetLastError(e.what());
  }
  for (size_t i = 1; i < files.size(); ++i) {
    auto further = std::make_unique<MrvFpcRegistry>();
    further->LoadFromFile(files[i], content_tag, false);
    MergeFirmware(*further);
    MergePackages(*further);
  }
  IndexPackages();
  IndexPackageIds();
}

// Merging -------------------------------------------------------------------

bool FpcApi::MergeFirmware(MrvFpcRegistry& source) {
  try {
    for (const FirmwareStep& step : kFirmwareSteps) {
      const TPlxRegNode* offered = source.GetNode(FirmwarePath(step.kind).c_str());
      double offered_version = 0;
      if (offered == nullptr || !ReadVersion(*offered, offered_version)) continue;
      const TPlxRegNode* held = tree_.GetNode(FirmwarePath(step.kind).c_str());
      double held_version = 0;
      if (held != nullptr && !(ReadVersion(*held, held_version) && offered_version > held_version)) continue;
      CopyFirmwareKind(source, step.kind);
      if (step.also != nullptr) CopyFirmwareKind(source, step.also);
    }
    return true;
  } catch (const std::exception& e) {
    SetLastError(e.what());
    return false;
  }
}

void FpcApi::CopyFirmwareKind(MrvFpcRegistry& source, const char* kind) {
  const std::string path = FirmwarePath(kind);
  const TPlxRegNode* from = source.GetNode(path.c_str(), false, true);
  TPlxRegNode* to = tree_.GetNode(path.c_str(), true);
  CopyText(*from, *to, "Version", true);
  const TPlxRegNode& bin = NeedSubNode(*from, "BIN");
  CopyBin(bin, *to->GetSubNode("BIN", true));
}

void FpcApi::CopyBin(const TPlxRegNode& from, TPlxRegNode& to) {
  CopyText(from, to, "Data", true);
  CopyText(from, to, "File Name", false);
  CopyInt32(from, to, "CRC_E");
  CopyInt32(from, to, "CRC_D");
  CopyInt32(from, to, "Data Size");
}

void FpcApi::CopyFunctions(const TPlxRegNode& from, TPlxRegNode& to) {
  const TPlxRegNode& functions = NeedSubNode(from, "Functions");
  const int16_t count = from.ReadInt16("Function Count");
  TPlxRegNode* target = to.GetSubNode("Functions", true);
  // Every target node up to the count (at most 32767) is made, also where
  // the source has none.
  for (int32_t i = 1; i <= count; ++i) {
    const std::string name = std::to_string(i);
    TPlxRegNode* entry = target->GetSubNode(name.c_str(), true);
    if (const TPlxRegNode* source = functions.FindSubNode(name.c_str())) {
      CopyNumberedNode(*source, *entry, {{"Function", "Description"}, nullptr});
    }
  }
  to.WriteInt16("Function Count", count);
}

void FpcApi::CopyHardware(const TPlxRegNode& from, TPlxRegNode& to) {
  const TPlxRegNode& hardware = NeedSubNode(from, "Hardware");
  CopyText(hardware, *to.GetSubNode("Hardware", true), "DSP Type", true);
}

void FpcApi::CopyMediaStreams(const TPlxRegNode& from, TPlxRegNode& to) {
  const TPlxRegNode& streams = NeedSubNode(from, "MediaStreams");
  TPlxRegNode* target = to.GetSubNode("MediaStreams", true);
  for (const char* name : {"mcVideo", "mcAudio", "mcReport"}) CopyText(streams, *target, name, false);
}

void FpcApi::CopyIoControls(const TPlxRegNode& from, TPlxRegNode& to) {
  const TPlxRegNode& controls = NeedSubNode(from, "IOControls");
  const int32_t group_count = controls.ReadInt32("ControlGroupCount");
  const int32_t code_count = controls.ReadInt32("IOControlCount");
  const TPlxRegNode& groups = NeedSubNode(controls, "SupportedGroups");
  TPlxRegNode* target = to.GetSubNode("IOControls", true);
  target->WriteInt32("ControlGroupCount", group_count);
  target->WriteInt32("IOControlCount", code_count);
  CopyNumberedNodes(groups, *target->GetSubNode("SupportedGroups", true), group_count,
                    {{"GroupName", "GroupDescription"}, nullptr});
  if (const TPlxRegNode* codes = controls.FindSubNode("SupportedControlCodes")) {
    CopyNumberedNodes(*codes, *target->GetSubNode("SupportedControlCodes", true), code_count,
                      {{"ControlCodeName", "ControlCodeComment"}, "ControlCode"});
  }
}

bool FpcApi::MergePackages(MrvFpcRegistry& source) {
  try {
    const int16_t merged = PackageCount(tree_);
    const int16_t offered = PackageCount(source);
    if (merged < 1 || offered < 1) return true;
    // The IDs of the packages 1 ... merged as they were before this file.
    std::set<std::string> known;
    for (int32_t j = 1; j <= merged; ++j) {
      const TPlxRegNode* package = tree_.GetNode(PackagePath(j).c_str());
      std::string id;
      if (package != nullptr && ReadOptionalText(*package, "Package ID", id)) known.insert(id);
    }
    for (int32_t i = 1; i <= offered; ++i) {
      const TPlxRegNode* package = source.GetNode(PackagePath(i).c_str());
      if (package == nullptr) continue;
      std::string id;
      if (ReadOptionalText(*package, "Package ID", id) && known.count(id) != 0) continue;
      if (!AppendPackage(*package)) return false;
    }
    return true;
  } catch (const std::exception& e) {
    SetLastError(e.what());
    return false;
  }
}

bool FpcApi::AppendPackage(const TPlxRegNode& source) {
  try {
    const int16_t count = PackageCount(tree_);
    TPlxRegNode* package = tree_.GetNode(PackagePath(count + 1).c_str(), true);
    CopyText(source, *package, "Version", false);
    if (source.FindValue("Inserted") != nullptr) package->WriteDateTime("Inserted", source.ReadDateTime("Inserted"));
    CopyText(source, *package, "Package Name", false);
    CopyText(source, *package, "Package ID", false);
    CopyBin(NeedSubNode(source, "Bin"), *package->GetSubNode("Bin", true));
    if (source.FindValue("Function Count") != nullptr) CopyFunctions(source, *package);
    CopyHardware(source, *package);
    CopyMediaStreams(source, *package);
    CopyIoControls(source, *package);
    tree_.GetNode("/Container", true)->WriteInt16("Package Count", static_cast<int16_t>(count + 1));
    return true;
  } catch (const std::exception& e) {
    SetLastError(e.what());
    return false;
  }
}

// Indexing ------------------------------------------------------------------

void FpcApi::IndexPackages() {
  const int16_t count = PackageCount(tree_);
  for (int32_t number = 1; number <= count; ++number) {
    TPlxRegNode* package = tree_.GetNode(PackagePath(number).c_str());
    if (package == nullptr) continue;
    by_node_number_[number] = package;
    RankPackage(*package);
  }
}

void FpcApi::RankPackage(TPlxRegNode& node) {
  if (node.FindValue("Version") == nullptr || node.FindValue("Package ID") == nullptr) return;
  std::string id;
  node.ReadString("Package ID", id);
  Zantor::Guid guid;
  try {
    Zantor::StrToGuid(id.c_str(), guid);
  } catch (const Zantor::GuidConversionException& e) {
    SetLastError(e.what());
    return;
  }
  numbers_[id] = guid.data2;
  const auto [entry, added] = by_package_number_.emplace(guid.data2, id);
  if (added) return;
  Zantor::Guid chosen;
  Zantor::StrToGuid(entry->second.c_str(), chosen);
  if (guid.data3 > chosen.data3 ||
      (guid.data3 == chosen.data3 && IsLaterPackageDate(ReadPackageDate(id), ReadPackageDate(entry->second)))) {
    entry->second = id;
  }
}

void FpcApi::IndexPackageIds() {
  for (const auto& [number, package] : by_node_number_) {
    std::string id;
    if (ReadOptionalText(*package, "Package ID", id)) by_id_[id] = package;
  }
}

// Lookups -------------------------------------------------------------------

TPlxRegNode* FpcApi::FindPackage(const std::string& id) const {
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

bool FpcApi::FindPackageId(int32_t package_number, std::string& id) const {
  if (package_number < 0 || package_number > 0xFFFF) return false;
  const auto found = by_package_number_.find(static_cast<uint16_t>(package_number));
  if (found == by_package_number_.end()) return false;
  id = found->second;
  return true;
}

bool FpcApi::GetDspFirmware(const std::string& id, int32_t& number, std::string& image) {
  if (by_id_.empty()) return false;
  const auto known = numbers_.find(id);
  number = known == numbers_.end() ? -1 : known->second;
  try {
    const TPlxRegNode* package = FindPackage(id);
    if (package == nullptr) return false;
    const TPlxRegNode& bin = NeedSubNode(*package, "Bin");
    bin.ReadString("Data", image);
    const auto expected = static_cast<uint32_t>(bin.ReadInt32("CRC_E"));
    const uint32_t crc = Zantor::Crc32Update(image.data(), static_cast<uint32_t>(image.size()), 0xFFFFFFFF,
                                             Zantor::kCrc32Table.data());
    if (crc != expected) {
      SetLastError(kTextCrcMismatch);
      image.clear();
      return false;
    }
    FirmwareKey key;
    if (ReadFirmwareKey(key.text)) {
      const Zantor::CBlowFish cipher(key.text.data(), static_cast<uint32_t>(key.text.size()));
      cipher.Decrypt(image);
      return true;
    }
    SetLastError(kTextNoFirmwareKey);
  } catch (const std::exception& e) {
    SetLastError(e.what());
  }
  image.clear();
  return false;
}

}  // namespace FPC
