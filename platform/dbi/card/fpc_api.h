#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/base/critical_section.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/setup/common_registry.h"

// Firmware package files ("*.fpc"): setup files whose tree describes function
// packages, each with an encrypted image for the recorder's signal processor,
// and the firmware of further device parts. Names ignore ASCII case.
//
//   /Container            "Package Count" (any integer type, low 16 bits, signed)
//   /Packages/1 ... /N    "Package ID" (GUID text: group 2 the package number,
//                         group 3 the revision, characters 1-8 the date
//                         DDMMYYYY), "Version", "Package Name", "Inserted"
//                         (date/time), "Function Count" (16 bits);
//     Bin                 "Data" (the encrypted image), "File Name", "CRC_E",
//                         "CRC_D", "Data Size" (32 bits)
//     Functions/1 ... /n  "Function", "Description"
//     Hardware            "DSP Type"
//     MediaStreams        "mcVideo", "mcAudio", "mcReport"
//     IOControls          "ControlGroupCount", "IOControlCount";
//                         SupportedGroups/1 ... "GroupName", "GroupDescription";
//                         SupportedControlCodes/1 ... "ControlCode",
//                         "ControlCodeName", "ControlCodeComment"
//   /Firmware/<kind>      "Version" (a decimal number) and BIN laid out as Bin;
//                         kinds ALIO, FPGA, USB_HEX, USB_IIC, DISPLAY_HEX, DISPLAY_IIC
//
// "CRC_E" is the raw register of the reflected CRC-32 over the encrypted
// bytes, started at 0xFFFFFFFF, without final inversion. Images are Blowfish
// in ECB mode with big-endian halves, padded by 1 to 8 bytes whose count the
// last byte gives.

namespace FPC {

// The merged tree of a package set.
class MrvFpcRegistry : public CPlxCommonRegistry {};

// The firmware key: HKLM "SOFTWARE\Quandrel\Plx\DBI", "FirmwarePackageKey",
// a text of 32 characters.
inline constexpr const char* kFirmwareKeyPath = "SOFTWARE\\Quandrel\\Plx\\DBI";
inline constexpr const char* kFirmwareKeyName = "FirmwarePackageKey";
inline constexpr size_t kFirmwareKeyLength = 32;

inline constexpr const char* kTextCrcMismatch = "CRC Mismatch in DSP-Firmware";
inline constexpr const char* kTextNoFirmwareKey = "Firmware key not configured";

// Day, month and year of a package ID (each the number of its leading digits, 0 without).
struct PackageDate {
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
};
PackageDate ReadPackageDate(const std::string& id);
// Later year; or the same year and a later month; or both the same and a later day.
bool IsLaterPackageDate(const PackageDate& date, const PackageDate& than);

// "Container"/"Package Count" of a tree: any integer type, its low 16 bits as
// a signed number; a missing node or value counts 0.
int16_t PackageCount(Zantor::TPlxRegistry& tree);

// The set of one folder's package files. Built once under its lock; afterwards
// only read, so lookups take no lock except for the last error text.
class FpcApi {
 public:
  static constexpr uint32_t kLockSpinCount = 1000;

  explicit FpcApi(std::string folder);
  FpcApi(const FpcApi&) = delete;
  FpcApi& operator=(const FpcApi&) = delete;

  // Empties the merged tree, reads the folder's "*.fpc" files (any ASCII case,
  // regular files, in byte order of their names): the first into the merged
  // tree (its read error ignored), every further one merged in, then indexes
  // the packages. A further file that cannot be read, or any error outside
  // the merges, leaves by exception.
  void Reload();

  // Device part firmware of a further file, kind by kind; a kind is copied
  // when the merged tree lacks it or holds a smaller "Version". False when a
  // copy failed, which ends the merge (its text becomes the last error).
  bool MergeFirmware(MrvFpcRegistry& source);
  // The file's packages whose "Package ID" none of the merged packages has
  // are appended. False when an append failed, which ends the merge.
  bool MergePackages(MrvFpcRegistry& source);
  // The package as "Packages"/(count + 1), counted only when complete.
  bool AppendPackage(const Zantor::TPlxRegNode& source);
  // Packages 1 to the count by node number, ranked per package number.
  void IndexPackages();
  // Node number order: every package with a "Package ID" by that text.
  void IndexPackageIds();

  // The chosen "Package ID" of the package number.
  bool FindPackageId(int32_t package_number, std::string& id) const;
  // The package's deciphered image. number: the ID's package number or -1.
  bool GetDspFirmware(const std::string& id, int32_t& number, std::string& image);

  const std::string& Folder() const { return folder_; }
  std::string LastErrorText() const;
  MrvFpcRegistry& Tree() { return tree_; }
  // Package number -> chosen "Package ID".
  const std::map<uint16_t, std::string>& PackagesByNumber() const { return by_package_number_; }
  // The package node of the ID, or null.
  Zantor::TPlxRegNode* FindPackage(const std::string& id) const;

 private:
  void RankPackage(Zantor::TPlxRegNode& node);
  void SetLastError(const std::string& text);
  void CopyFirmwareKind(MrvFpcRegistry& source, const char* kind);
  static void CopyBin(const Zantor::TPlxRegNode& from, Zantor::TPlxRegNode& to);
  static void CopyFunctions(const Zantor::TPlxRegNode& from, Zantor::TPlxRegNode& to);
  static void CopyHardware(const Zantor::TPlxRegNode& from, Zantor::TPlxRegNode& to);
  static void CopyMediaStreams(const Zantor::TPlxRegNode& from, Zantor::TPlxRegNode& to);
  static void CopyIoControls(const Zantor::TPlxRegNode& from, Zantor::TPlxRegNode& to);

  std::string folder_;
  mutable Zantor::CriticalSection lock_{kLockSpinCount};
  std::string last_error_;
  MrvFpcRegistry tree_;
  std::map<int32_t, Zantor::TPlxRegNode*> by_node_number_;
  std::map<std::string, Zantor::TPlxRegNode*> by_id_;
  std::map<uint16_t, std::string> by_package_number_;
  std::map<std::string, uint16_t> numbers_;
};

}  // namespace FPC
