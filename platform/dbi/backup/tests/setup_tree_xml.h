#pragma once

// Configuration trees for the backup session's tests, written in the tree's
// XML form and loaded into an offline client setup object.

#include <initializer_list>
#include <string>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

namespace setup_xml {

inline std::string Id(const Zantor::Guid& guid) { return Zantor::GuidToString(guid); }

inline std::string Value(const std::string& name, const std::string& type, const std::string& value) {
  return "<Value Name=\"" + name + "\" ValueType=\"" + type + "\" Value=\"" + value + "\"/>";
}
inline std::string Int(const std::string& name, long long value) {
  return Value(name, "ntInt32", std::to_string(value));
}
inline std::string Int64(const std::string& name, long long value) {
  return Value(name, "ntInt64", std::to_string(value));
}
inline std::string Bool(const std::string& name, bool value) { return Value(name, "ntBool", value ? "1" : "0"); }
inline std::string Wide(const std::string& name, const std::string& value) {
  return Value(name, "ntWideString", value);
}
inline std::string Narrow(const std::string& name, const std::string& value) {
  return Value(name, "ntString", value);
}
inline std::string Link(const std::string& name, const Zantor::Guid& target) {
  return Value(name, "ntLinkPliSetLinkNull", Id(target));
}

inline std::string Node(const std::string& name, std::initializer_list<std::string> parts) {
  std::string text = "<Node Name=\"" + name + "\">";
  for (const std::string& part : parts) text += part;
  return text + "</Node>";
}
inline std::string Node(const std::string& name, const Zantor::Guid& id, std::initializer_list<std::string> parts) {
  std::string text = "<Node Name=\"" + name + "\" NodeID=\"" + Id(id) + "\">";
  for (const std::string& part : parts) text += part;
  return text + "</Node>";
}

inline Zantor::ReferencePointer<CPlxClientSetup> Load(const std::string& root_content) {
  Zantor::ReferencePointer<CPlxClientSetup> setup(new CPlxClientSetup(nullptr));
  setup->CreateFromMrvXML("<Node Name=\"\" NodeID=\"" + Id(Zantor::Guid{0xAB, 1, 2, {3}}) + "\">" + root_content +
                          "</Node>");
  return setup;
}

inline Zantor::Guid G(uint32_t n) { return Zantor::Guid{n, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, uint8_t(n)}}; }

}  // namespace setup_xml

namespace setup_xml {

// The tree most tests share:
//   hardware channels: main (id 0, fish-eye with settings) and its edge
//   recording sibling; one whose "FishEyeCam" is an integer; a plain one
//   media channels (GlobalNumber, MappedID = ChannelID):
//     kMain   2, 5  on main; privacy entries of orders 1 ("later") and 0 ("zone")
//     kEdge   1, 6  on the edge sibling; its own order-0 entry "own"
//     kOrders 3, 7  on the plain one; entries of orders 1 and 2 only
//     kIntCam 4, 8  on the integer camera; no "IASSettings"
//     one node without "GlobalNumber"
//   users: kNoPassword (Name and UserRights), kAdmin (rights 1), kLimited
//   (rights 0, "BlockClientPrivacyZones" for kMain and "BlockAudio" only for
//   kOrders, list active)
inline const Zantor::Guid kHwMain = G(1), kHwEdge = G(2), kHwInt = G(3), kHwPlain = G(4);
inline const Zantor::Guid kMain = G(10), kEdge = G(11), kOrders = G(12), kIntCam = G(13), kNoNumber = G(14);
inline const Zantor::Guid kZone = G(20), kLater = G(21), kOwn = G(22), kFirst = G(23), kSecond = G(24);
inline const Zantor::Guid kNoPassword = G(30), kAdmin = G(31), kLimited = G(32);
inline const Zantor::Guid kFishEyeSettings = G(40), kUnnamed = G(41);

inline std::string Entry(const char* name, const Zantor::Guid& id, int order, const char* text) {
  return Node(name, id, {Int("Order", order), Wide("Name", text), Node("Params", {Wide("Mask", text)})});
}

inline std::string BackupTree() {
  const std::string hardware = Node(
      "Hardware",
      {Node("M1", {Node("Channels",
                        {Node("c0", kHwMain,
                              {Int("id", 0), Bool("FishEyeCam", true),
                               Node("FishEyeSettings", kFishEyeSettings, {Int("Lens", 180)})}),
                         Node("c1", kHwEdge, {Int("id", 1), Bool("EdgeRecordingChannel", true)})})}),
       Node("M2", {Node("Channels", {Node("c0", kHwInt, {Int("id", 0), Int("FishEyeCam", 1)}),
                                     Node("c1", kHwPlain, {Int("id", 1)})})})});
  const std::string channels = Node(
      "MediaChannels",
      {Node("0000", kMain,
            {Int("GlobalNumber", 2), Int64("MappedID", 5), Link("HardwareChannel", kHwMain),
             Node("IASSettings", {Node("PrivacyMasking", {Entry("0000", kLater, 1, "later"),
                                                          Entry("0001", kZone, 0, "zone")})})}),
       Node("0001", kEdge,
            {Int("GlobalNumber", 1), Int64("MappedID", 6), Link("HardwareChannel", kHwEdge),
             Node("IASSettings", {Node("PrivacyMasking", {Entry("0000", kOwn, 0, "own")})})}),
       Node("0002", kOrders,
            {Int("GlobalNumber", 3), Int64("MappedID", 7), Link("HardwareChannel", kHwPlain),
             Node("IASSettings", {Node("PrivacyMasking", {Entry("0000", kFirst, 1, "first"),
                                                          Entry("0001", kSecond, 2, "second")})})}),
       Node("0003", kIntCam, {Int("GlobalNumber", 4), Int64("MappedID", 8), Link("HardwareChannel", kHwInt)}),
       Node("0004", kNoNumber, {Int64("MappedID", 9)})});
  const std::string users = Node(
      "Users",
      {Node("0000", kNoPassword, {Wide("Name", "nopass"), Int("UserRights", 1)}),
       Node("0001", kAdmin, {Wide("Name", "admin"), Narrow("Password", "pw"), Int("UserRights", 1)}),
       Node("0002", kLimited,
            {Wide("Name", "limited"), Narrow("Password", "secret"), Int("UserRights", 6),
             Node("BlockingList",
                  {Node("MediaChannels",
                        {Bool("Active", true),
                         Node("0000", {Link("MediaChannel", kMain), Bool("BlockClientPrivacyZones", true)}),
                         Node("0001", {Link("MediaChannel", kOrders), Bool("BlockAudio", true)})})})})});
  return Node("System", {hardware, channels, users, Node("Other", kUnnamed, {Int("Order", 4)})});
}

}  // namespace setup_xml
