#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/guid.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/setup/setup_result.h"

class CSetupFileInStream;
class TPlxGuidListReceiver;
struct TPlxRecordList;
struct TPlxSetting;

// A platform setup: the configuration tree itself with the setup lock, and
// the typed operations on the setup's records. Every public operation holds
// the lock for its whole run; the lock is re-entrant, so operations call one
// another under it. Not-found conditions are answered with result codes;
// errors of the tree (type mismatch, a value name held by a sub-node, a link
// into another tree) leave by EMrvRegistry, with what was written before the
// error kept. Texts are stored without a terminating zero.
//
// The operations of each topic are declared in their own section below and
// defined in the topic's file of this folder.
class CPlxCommonRegistry : public Zantor::TPlxRegistry {
 public:
  // Accepted by the lock for its callers' sake; waiting threads block at once.
  static constexpr uint32_t kSetupLockSpinCount = 1000;

  // The tree first (an empty root), then the lock.
  CPlxCommonRegistry();
  explicit CPlxCommonRegistry(const Zantor::Guid* root_guid);
  // The lock goes first, then the tree.
  virtual ~CPlxCommonRegistry();

  // Holds the setup lock for a scope; operations that take several steps on
  // the tree from outside hold it around them.
  [[nodiscard]] Zantor::ScopedLock LockSetup() { return Zantor::ScopedLock(lock_); }
  bool SetupLockHeld() const { return lock_.IsHeldByCurrentThread(); }

  // Records (record_access.cpp) -------------------------------------------

  // NewRecordGuid: a new auto-named ("%04d") record in the node at the path
  // (created with the path when missing), its GUID written back. Any other
  // GUID: that node, or null.
  Zantor::TPlxRegNode* OpenRecord(Zantor::Guid& guid, const char* path);
  // An entry GUID other than NewRecordGuid: that node or null, parent_found
  // true, the parent not looked at. NewRecordGuid: an unknown parent gives
  // null and parent_found false; else a new auto-named entry in the parent's
  // sub-node list_name (created when missing), its GUID written back.
  Zantor::TPlxRegNode* OpenListEntry(const Zantor::Guid& parent, Zantor::Guid& entry, const char* list_name,
                                     bool& parent_found);
  // True when the node exists and its parent is the list node of the kind
  // (1 to 19). Creates nothing.
  bool IsNodeOfKind(const Zantor::Guid& guid, int32_t kind);
  // The smallest number from start on that no node of the list holds in the
  // named value (read as a 32-bit integer: ntInt8 to ntGenerator, other types
  // the cast error). Unknown GUIDs and nodes without the value do not count.
  int32_t FirstFreeOrder(const std::vector<Zantor::Guid>& guids, const char* value_name, int32_t start);
  // The children of the node at the path (not created) in ascending "Order";
  // children without it left out. True when the path is absent.
  bool EnumChildrenByOrder(std::vector<Zantor::Guid>& guids, const char* path);
  // Deletes the node with its subtree through its parent, the links into it
  // resolved by their integrities: srOk; srMissing for a null node, the
  // root, or a deletion a strict link refuses (nothing deleted).
  TPlxSetupResult DeleteNodeThroughParent(Zantor::TPlxRegNode* node);
  // The node of the GUID deleted so; srMissing for an unknown GUID.
  TPlxSetupResult DeleteResource(const Zantor::Guid& guid);

  // GUID lists (guid_lists.cpp) -------------------------------------------

  // The children of the parent's sub-node list_name, in ascending order_name
  // (null: in child order). absent_code for an unknown parent, srMissing when
  // the list node is absent, else srOk.
  TPlxSetupResult CollectListEntryGuids(TPlxSetupResult absent_code, const Zantor::Guid& parent,
                                        const char* list_name, std::vector<Zantor::Guid>& guids,
                                        const char* order_name);
  // The children of the node at the path (not created) that hold the value,
  // in its ascending order (a 32-bit read), equal values in child order; the
  // count, or -1 for an absent path. The list is emptied first.
  int32_t CollectSubNodeGuidsByOrder(std::vector<Zantor::Guid>& guids, const char* path, const char* order_name);
  // All children in child order; the count, or -1 for an absent path.
  int32_t CollectSubNodeGuids(std::vector<Zantor::Guid>& guids, const char* path);
  // "/System/MediaChannels" by "GlobalNumber"; true when the list is absent.
  bool CollectMediaChannelGuids(std::vector<Zantor::Guid>& guids);
  // As CollectSubNodeGuidsByOrder, handed to the receiver (null path: the
  // root); the count or -1. The receiver hears nothing when a read fails.
  int32_t HandOutSubNodeGuidsByValue(TPlxGuidListReceiver& receiver, const char* path, const char* value_name);
  // As CollectSubNodeGuids, handed to the receiver; a null path gives -1.
  int32_t HandOutSubNodeGuids(TPlxGuidListReceiver& receiver, const char* path);

  // The list entries of a record: srOk, the enumeration's code for an
  // unknown parent, srMissing without the list node.
  TPlxSetupResult EnumModuleChannels(const Zantor::Guid& module, std::vector<Zantor::Guid>& guids);
  TPlxSetupResult EnumTourPositions(const Zantor::Guid& tour, std::vector<Zantor::Guid>& guids);
  TPlxSetupResult EnumCycleChannels(const Zantor::Guid& cycle, std::vector<Zantor::Guid>& guids);
  TPlxSetupResult EnumTimerMainTicks(const Zantor::Guid& timer, std::vector<Zantor::Guid>& guids);
  TPlxSetupResult EnumTimerEmbeddedTicks(const Zantor::Guid& timer, std::vector<Zantor::Guid>& guids);

  // Lookups and links (child_lookup.cpp) ----------------------------------

  // The first child of the node at the path (not created) whose "Order"
  // equals the number (ntInt8 to ntGenerator read as a 64-bit integer, other
  // types the cast error); children without "Order" skipped; null when none.
  Zantor::TPlxRegNode* FindNodeByOrder(int64_t number, const char* path);
  // The same over the list node's children; null for a null list node.
  Zantor::TPlxRegNode* FindSubNodeByOrder(int64_t number, const Zantor::TPlxRegNode* list);
  // The first child whose named value, read as wide text, equals the text by
  // Zantor::Text::EqualW; null when none does or the path is absent.
  Zantor::TPlxRegNode* FindSubNodeByText(const char16_t* text, const char* path, const char* value_name);
  // Deletes the holder's link values whose target is the node; the count.
  // Nothing for a null node or holder or a holder that is the node itself.
  int32_t RemoveLinksTo(Zantor::TPlxRegNode* target, Zantor::TPlxRegNode* holder);

  // Tree copy (tree_copy.cpp) ---------------------------------------------

  // Replaces the target tree by the node chain at the path, modified marks
  // kept (the target may be this tree). The caller holds the target's lock.
  void CopyTreeByPath(Zantor::TPlxRegistry& target, const char* path);

  // Setup files (setup_files.cpp) -----------------------------------------

  // Merges the stream's tree into this one (with mark_modified the marks the
  // load computes stay), hands out the file's content tag and keeps it as the
  // file tag, then checks data CRC and size. A load error leaves what was
  // read; nothing is rolled back.
  void LoadFromSetupStream(CSetupFileInStream& stream, int32_t& content_tag, bool mark_modified);
  // The same from the file at the path; the magic is not looked at.
  void LoadFromFile(const std::string& path, int32_t& content_tag, bool mark_modified);
  // Keeps the tag as the file tag and writes the whole tree into a new setup
  // file with it; every node written loses its modified mark. A failed save
  // leaves a file that fails its header check.
  void SaveToFile(const std::string& path, int32_t content_tag);
  // Replaces the target's content by this tree's chain to the path and the
  // subtree there ("" or "/": the whole tree); this tree's marks are kept,
  // the target keeps those the load sets. A null target does nothing.
  void CloneTo(Zantor::TPlxRegistry* target, const char* path);
  int32_t FileTag() const { return file_tag_; }

  // Hardware modules (hardware_modules.cpp) -------------------------------

  // Writes "serialnumber", "Active", "modulename", "type", "subtype" into the
  // record (NewRecordGuid: a new one). False on success, true for an unknown
  // GUID. A null text raises the invalid-parameter error before any change.
  bool SetHardwareModuleSettings(Zantor::Guid& module, const char* serialnumber, bool active,
                                 const char16_t* modulename, const char* type, const char* subtype);
  // srModuleNotFound; srMissing unless all five values exist; outputs are
  // written only with srOk.
  TPlxSetupResult GetHardwareModuleSettings(const Zantor::Guid& module, std::string& serialnumber, bool& active,
                                            std::u16string& modulename, std::string& type, std::string& subtype);
  // A channel entry of the module's "modulechannels": srModuleNotFound for a
  // new entry of an unknown module, srHardwareChannelNotFound for an unknown
  // entry; a null function package deletes "functionpackage"; then "id".
  TPlxSetupResult SetHardwareDSPSettings(const Zantor::Guid& module, Zantor::Guid& channel, int32_t id,
                                         const char* functionpackage);
  // NewInputGuid and NewOutputGuid create an entry of the module's "Inputs"
  // or "Outputs" (srModuleNotFound for an unknown module); any other GUID
  // must name a node (srHardwareChannelNotFound). Writes "id".
  TPlxSetupResult SetHardwareIOSettings(const Zantor::Guid& module, Zantor::Guid& io, int32_t id);
  TPlxSetupResult GetHardwareIOSettings(const Zantor::Guid& io, int32_t& id);
  // "PTZCam" and "FishEyeCam", false when absent.
  TPlxSetupResult GetIPCameraChannelPTZ(const Zantor::Guid& channel, bool& ptz);
  TPlxSetupResult GetFishEyeDewarpingCameraChannel(const Zantor::Guid& channel, bool& fish_eye);

  // Media channels, inputs and outputs (media_channels.cpp) ----------------

  // NewMediaChannelGuid, NewInputGuid, NewOutputGuid: a new record with its
  // "MappedID" (class 0, 1, 2 in the high 32 bits, the list's "Counter" in
  // the low); any other GUID must name a node (srMediaChannelNotFound). Then
  // "GlobalNumber", "Active", "Name", "Description". Null texts raise the
  // invalid-parameter error before any change.
  TPlxSetupResult SetMediaChannelSettings(Zantor::Guid& channel, int32_t global_number, bool active,
                                          const char16_t* name, const char16_t* description);
  // The first child of "/System/MediaChannels" in name order with the
  // number; every child visited must hold "GlobalNumber" (else code 12 of
  // the tree).
  TPlxSetupResult FindMediaChannelByGlobalID(int32_t global_number, Zantor::TPlxRegNode*& node);
  // The module output is preset to NoneGuid. The linked hardware channel and
  // its grandparent, the module.
  TPlxSetupResult GetMediaChannelHardwareAssignment(const Zantor::Guid& channel, Zantor::Guid& module,
                                                    Zantor::Guid& hardware_channel);
  // NoneGuid deletes the assignment; else a link with pliDeleteLink.
  TPlxSetupResult SetMediaChannelHardwareAssignment(const Zantor::Guid& channel,
                                                    const Zantor::Guid& hardware_channel);
  TPlxSetupResult GetAVChannelTestPattern(const Zantor::Guid& channel, bool& test_pattern);
  // Kind 0 "AD", 1 "VMD", 2 "SourcePrivacyMasking" of "IASSettings";
  // "Active" defaults to true.
  TPlxSetupResult GetIASChannelActive(const Zantor::Guid& channel, int32_t kind, bool& active);
  // Kind 0 "SV", 2 "NPR"; "Active" defaults to false. Note the order.
  TPlxSetupResult GetTemplateChannelActive(int32_t kind, const Zantor::Guid& channel, bool& active);

  // Telecontrol clients (telecontrol.cpp) ----------------------------------

  // A client record of "/Software/Clients/Telecontrol" (NewRecordGuid: a new
  // one): "Active", "Name", "Description". False on success, true for an
  // unknown GUID. Null texts raise the invalid-parameter error before any
  // change.
  bool SetTCClientSettings(Zantor::Guid& client, bool active, const char16_t* name, const char16_t* description);
  // A port entry of the client's "Ports" (NewRecordGuid: a new one): true for
  // a new port of an unknown client or an unknown port; else the port's
  // values from "Active" to "Description" in this order, false.
  bool SetTCClientCOMPortSettings(const Zantor::Guid& client, Zantor::Guid& port, bool active, int32_t ser_port_number,
                                  int32_t baud_rate, int32_t data_bit, int32_t parity, int32_t stop_bits,
                                  int32_t protocol, bool hw_handshake, bool sw_handshake, const char16_t* description);
  // srMissing for an unknown port. NoneGuid nulls "HardwareModule"
  // (pliSetLinkNull). Any other module: srModuleNotFound unless its narrow
  // "subtype" is exactly "pixovanedevice", else linked with pliSetLinkNull.
  TPlxSetupResult SetTCClientNetworkCOMPort(const Zantor::Guid& port, const Zantor::Guid& module);
  // True ("not a network COM port or absent") without the port or its
  // "HardwareModule", or when the link leads to a module that is no pixovane
  // device. A link to no node gives NoneGuid and false; else the module and
  // false. A "HardwareModule" that is no link raises the cast error.
  bool GetTCClientNetworkCOMPort(const Zantor::Guid& port, Zantor::Guid& module);
  // The media channel first: NoneGuid or a node, else srMediaChannelNotFound.
  // Then a camera entry of the port's "Cameras" (srMissing for a new camera
  // of an unknown port or an unknown camera). Without a channel "MediaChannel"
  // is deleted. With one, for an entry at client/"Ports"/port/"Cameras"/entry
  // of a telecontrol client: linked with pliDeleteNode on an ordinary port,
  // deleted on a network COM port; elsewhere left as it is. Then "LocalID".
  TPlxSetupResult SetTCClientCOMPortChannelSettings(const Zantor::Guid& port, Zantor::Guid& camera,
                                                    const Zantor::Guid& media_channel, int32_t local_id);
  // True without the camera entry or its "LocalID". A stored "MediaChannel"
  // gives its target (NoneGuid for none); else the channel is derived from
  // the port's "HardwareModule" (required): the first media channel by
  // "GlobalNumber" assigned to the module's first channel that has one, in
  // the module's channel order; NoneGuid when none is. Then the local id and
  // false.
  bool GetTCClientCOMPortChannelSettings(const Zantor::Guid& camera, Zantor::Guid& media_channel, int32_t& local_id);
  // All three outputs preset to NoneGuid; srMediaChannelNotFound. The first
  // camera entry of a telecontrol client that links to the channel gives the
  // client, port and camera. Else, for a channel of a pixovane device, the
  // first port of a client that links to the device's module gives the
  // client and port. Else srMissing.
  TPlxSetupResult GetMediaChannelTelecontrolAssignment(const Zantor::Guid& media_channel, Zantor::Guid& client,
                                                       Zantor::Guid& port, Zantor::Guid& camera);
  // True for a PTZ channel of a "plugin" module; else whether a telecontrol
  // client controls the channel.
  bool IsTelecontrolCamera(const Zantor::Guid& media_channel);

  // CenterPLC records (center_plc.cpp) -------------------------------------

  // The first record of the list whose "ServerAlias" or "Name" equals the
  // text as FindSubNodeByText compares; true and its GUID when found, the
  // GUID untouched otherwise.
  bool GetCenterPLCServer(const char16_t* alias, Zantor::Guid& server);
  bool GetTour(const char16_t* name, Zantor::Guid& tour);
  bool GetCycle(const char16_t* name, Zantor::Guid& cycle);
  bool GetTimer(const char16_t* name, Zantor::Guid& timer);
  bool GetFilter(const char16_t* name, Zantor::Guid& filter);
  // NewRecordGuid: a new record of the list, its GUID written back; any
  // other GUID must name a node (srTourNotFound, srCycleNotFound,
  // srTimerNotFound). The values in the order of the arguments; the texts as
  // given, the IDs read from the caller's memory. Null texts or IDs raise the
  // invalid-parameter error before any change.
  TPlxSetupResult SetTourSettings(Zantor::Guid& tour, const char16_t* name, const char16_t* description,
                                  const int64_t* tour_id, int32_t dwell_time, bool is_active);
  TPlxSetupResult SetCycleSettings(Zantor::Guid& cycle, const char16_t* name, const char16_t* description,
                                   const int64_t* cycle_id, int32_t cycle_time, bool is_active);
  TPlxSetupResult SetTimerSettings(Zantor::Guid& timer, const char16_t* name, const char16_t* description,
                                   const int64_t* timer_id, int32_t timer_type, int32_t main_tick_on,
                                   int32_t embedded_tick_on, bool is_active, bool main_tick_on_start);
  // Entries of a record's list: the record's code for a new entry of an
  // unknown record, the entry's code for an unknown entry; an order of -1
  // becomes the first free "Order" from 0 of the list, written back.
  // srTourNotFound, srTourPositionNotFound; "Order", "Position".
  TPlxSetupResult SetTourPositionSettings(const Zantor::Guid& tour, Zantor::Guid& position, int32_t& order,
                                          int32_t position_value);
  // The media channel must name a node first (srMediaChannelNotFound).
  // srCycleNotFound, srCycleChannelNotFound; "MediaChannel" (pliDeleteNode),
  // "Order".
  TPlxSetupResult SetCycleChannelSettings(const Zantor::Guid& cycle, Zantor::Guid& channel,
                                          const Zantor::Guid& media_channel, int32_t& order);
  // srTimerNotFound, srMainTickNotFound or srEmbeddedTickNotFound; "Action",
  // "Order".
  TPlxSetupResult SetTimerMainTickSettings(const Zantor::Guid& timer, Zantor::Guid& tick, const char16_t* action,
                                           int32_t& order);
  TPlxSetupResult SetTimerEmbeddedTickSettings(const Zantor::Guid& timer, Zantor::Guid& tick,
                                               const char16_t* action, int32_t& order);
  // srFilterNotFound, srFilterActionNotFound; "ActionID", "ActionName".
  TPlxSetupResult SetFilterActionSettings(const Zantor::Guid& filter, Zantor::Guid& action, int64_t action_id,
                                          const char16_t* action_name);
  // Each filter NoneGuid or a node, else srFilterNotFound before anything
  // changes. NewRecordGuid: a new server, its GUID written back; else
  // srCenterPLCServerNotFound. Then in turn "ServerAlias", "HostName" and
  // "Login" (each 1 to 256 characters) and "Password" (given), each
  // srInvalidText with the earlier ones written; "InFilter" and "OutFilter"
  // (pliSetLinkNull, deleted for NoneGuid) and "IsActive".
  TPlxSetupResult SetCenterPLCServerSettings(Zantor::Guid& server, const char16_t* alias, const char16_t* host_name,
                                             const char16_t* login, const char* password, bool is_active,
                                             const Zantor::Guid& in_filter, const Zantor::Guid& out_filter);
  // NewFilterGuid: a new filter record, its GUID written back, its number
  // the "Counter" of "/System/CenterPLC/Filter" (created with 1) before it
  // is counted on, into *filter_id and "FilterID". Any other GUID
  // (NewRecordGuid too) must name a node (srFilterNotFound). Then "Name",
  // "Description" and "FilterID" from *filter_id. Null texts or a null
  // filter_id raise the invalid-parameter error before any change.
  TPlxSetupResult SetFilterSettings(Zantor::Guid& filter, const char16_t* name, const char16_t* description,
                                    int64_t* filter_id);

  // Global settings (global_settings.cpp) ----------------------------------

  // NewRecordGuid: "DLSDSSSettings" made below "/System/GlobalSettings"
  // (made when absent), its GUID written back; a value or node of that name
  // there raises code 4 of the tree. Any other GUID must name a node, of any
  // place (srDlsDssNotFound). Then "Resolution", "MinDlsHSize",
  // "MinDlsVSize".
  TPlxSetupResult SetDLSDSSSettings(Zantor::Guid& node, int32_t resolution, int32_t min_dls_h_size,
                                    int32_t min_dls_v_size);
  // qrDlsDssNotFound; the three values, 0 when absent.
  TPlxQueryResult GetDLSDSSSettings(const Zantor::Guid& node, int32_t& resolution, int32_t& min_dls_h_size,
                                    int32_t& min_dls_v_size);

  // Setup tree queries (tree_queries.cpp) ----------------------------------

  // Carries the "id" of the "Inputs" and "Outputs" entries of the reference's
  // hardware modules over to this tree's modules of the same "serialnumber",
  // making missing entries. False without a reference or without either
  // tree's "/Hardware/HardwareModules"; else true when an entry was written
  // (also with an equal id). Both setup locks are held.
  bool CarryOverHardwareIOIds(CPlxCommonRegistry* reference);
  // qrTourPositionNotFound; "Order" into the order output, then "Position"
  // (both required, 32-bit reads).
  TPlxQueryResult GetTourPositionSettings(const Zantor::Guid& position, int32_t& order, int32_t& position_value);
  // qrCycleChannelNotFound; "MediaChannel" required and a link, qrMissing
  // when it leads to no node; its target and "Order" (required).
  TPlxQueryResult GetCycleChannelSettings(const Zantor::Guid& channel, Zantor::Guid& media_channel, int32_t& order);
  // qrMediaChannelNotFound; qrMissing without a hardware channel (its edge
  // recording partner where it has one); its "FishEyeCam", false when absent.
  TPlxQueryResult IsFishEyeCam(const Zantor::Guid& media_channel, bool& fish_eye);

  // Failover hosts (failover_hosts.cpp) ------------------------------------
  // Hosts are found and added by name with FindObsilaFailoverHost and
  // AddObsilaFailoverHost (client_setup/failover_records.h).

  // The host's "Hostname" (a wide read); qrMissing for an unknown host or
  // without the value.
  TPlxQueryResult GetObsilaFailoverHostname(const Zantor::Guid& host, std::u16string& hostname);
  // qrMediaChannelNotFound, then qrMissing for an unknown host; a new entry
  // of the host's "MediaChannels" with "MediaChannel" (pliDeleteNode) and
  // "Enable", its GUID.
  TPlxQueryResult AddObsilaFailoverMediaChannelsOnHost(const Zantor::Guid& host, const Zantor::Guid& media_channel,
                                                       bool enable, Zantor::Guid& entry);
  // The node deleted as DeleteResource does; qrMediaChannelNotFound for an
  // unknown GUID, the root, or a deletion a strict link refuses.
  TPlxQueryResult RemoveObsilaFailoverMediaChannelsOnHost(const Zantor::Guid& entry);
  // The entry operations take any node of the GUID; qrMissing when none.
  // "MediaChannel" required and a link; qrMissing when it leads to no node.
  TPlxQueryResult GetObsilaFailoverMediaChannel(const Zantor::Guid& entry, Zantor::Guid& media_channel);
  // "Enable", false when absent.
  TPlxQueryResult IsObsilaFailoverMediaChannelEnabled(const Zantor::Guid& entry, bool& enabled);
  TPlxQueryResult SetObsilaFailoverMediaChannelEnabled(const Zantor::Guid& entry, bool enabled);
  // The algorithm's name followed by "Enable", false when absent.
  TPlxQueryResult SetObsilaFailoverVCAAlgorithmsEnable(const Zantor::Guid& entry, const char* algorithm, bool enable);
  TPlxQueryResult IsObsilaFailoverVCAAlgorithmsEnable(const Zantor::Guid& entry, const char* algorithm,
                                                      bool& enabled);
  // "MetaDataEnable" (false) and the int64 "MetaDataDepth" (1296000000).
  TPlxQueryResult GetObsilaFailoverVCAMetaDataSettings(const Zantor::Guid& entry, bool& enable, int64_t& depth);
  TPlxQueryResult SetObsilaFailoverVCAMetaDataSettings(const Zantor::Guid& entry, bool enable, int64_t depth);

  // Users and second users (users.cpp) ------------------------------------

  // The first user of "/System/UserList" whose "Name" equals the text as
  // FindSubNodeByText compares; false, and the GUID untouched, when none.
  bool GetUserAccount(const char16_t* name, Zantor::Guid& user);
  // Before the lock: srInvalidText unless the name has 1 to 256 UTF-16 units
  // and the password at most 256 bytes, each from 0x20 to 0x7F (empty
  // allowed); srProtectedUserRights for ProtectedUserGuid without bit 0 of
  // the rights. NewRecordGuid: a new user, its GUID written back; any other
  // GUID must name a node (srUserNotFound). Writes "Name", "Password" (as
  // given), "UserRights", the location when given, and "SecondUserList".
  TPlxSetupResult SetUserAccountSettings(Zantor::Guid& user, const char16_t* name, const char* password,
                                         int32_t rights, const int32_t* web_profile_settings_location);
  // A strict link in the user's "SecondUserList" named after the second
  // user's node. srUserNotFound unless both exist, srOwnSecondUser for one
  // node.
  TPlxSetupResult SetSecondUser(const Zantor::Guid& user, const Zantor::Guid& second_user);
  // Deletes the strict links of "SecondUserList" to the second user's GUID:
  // srOk when one went, srMissing when none did or the list is absent.
  TPlxSetupResult DeleteSecondUser(const Zantor::Guid& user, const Zantor::Guid& second_user);

  // Blocking lists (blocking.cpp) -----------------------------------------

  // The first entry of the user's "BlockingList"/list_name whose link_name
  // value links to a record of the kind with the target's GUID; entries
  // without the value are passed over, a value that is no link raises the
  // cast error. Null when a name is null or the user or a node is absent.
  Zantor::TPlxRegNode* FindBlockingEntry(const Zantor::Guid& user, const Zantor::Guid& target, const char* list_name,
                                         const char* link_name, int32_t kind);
  // srUserNotFound, srMediaChannelNotFound, srMissing without an entry. The
  // video flag is always reported false; the optional flags are read only
  // when given. Outputs are written only with srOk.
  TPlxSetupResult GetBlockedMediaChannelSettings(const Zantor::Guid& user, const Zantor::Guid& channel,
                                                 bool& block_video, bool& block_audio, bool& block_database,
                                                 bool& block_live, bool* block_telecontrol,
                                                 bool* block_motion_privacy_zones, bool* block_client_privacy_zones);
  // srMissing for a Size below 20 first, nothing written; then as above.
  // "BlockExport" defaults to true, the mode to 1, the limits to 0.
  TPlxSetupResult GetBlockedMediaChannelSettingsEx(const Zantor::Guid& user, const Zantor::Guid& channel,
                                                   bool& block_export, TPlxBlockedDatabaseSettings& settings);
  // The channel's entry, or a new one; the "MediaChannel" link (pliDeleteNode)
  // and the flags, the optional ones when given.
  TPlxSetupResult SetBlockedMediaChannelSettings(const Zantor::Guid& user, const Zantor::Guid& channel,
                                                 bool block_video, bool block_audio, bool block_database,
                                                 bool block_live, const bool* block_telecontrol,
                                                 const bool* block_motion_privacy_zones,
                                                 const bool* block_client_privacy_zones);
  // srMissing for a Size below 20 first; the link, "BlockExport" and the
  // four numbers.
  TPlxSetupResult SetBlockedMediaChannelSettingsEx(const Zantor::Guid& user, const Zantor::Guid& channel,
                                                   bool block_export, const TPlxBlockedDatabaseSettings& settings);
  // srUserNotFound, srAlarmNotFound; the "Alarm" link of the alarm's entry.
  TPlxSetupResult SetBlockedAlarmSettings(const Zantor::Guid& user, const Zantor::Guid& alarm);
  // srUserNotFound, srMissing for an absent output; the "Output" link.
  TPlxSetupResult SetBlockedOutputSettings(const Zantor::Guid& user, const Zantor::Guid& output);
  // "Active" of the list, the list created when absent; srUserNotFound.
  TPlxSetupResult SetBlockedMediaChannelsActive(const Zantor::Guid& user, bool active);
  TPlxSetupResult SetBlockedAlarmsActive(const Zantor::Guid& user, bool active);
  TPlxSetupResult SetBlockedOutputsActive(const Zantor::Guid& user, bool active);
  // srOk only when the user, "BlockingList", the list and "Active" exist;
  // else srMissing, the output untouched.
  TPlxSetupResult GetBlockedListActive(const Zantor::Guid& user, bool& active, const char* list_name);
  // The item's entry deleted: srOk, else srMissing.
  TPlxSetupResult DeleteBlockedMediaChannel(const Zantor::Guid& user, const Zantor::Guid& channel);
  TPlxSetupResult DeleteBlockedAlarm(const Zantor::Guid& user, const Zantor::Guid& alarm);
  TPlxSetupResult DeleteBlockedOutput(const Zantor::Guid& user, const Zantor::Guid& output);

  // Quality profiles (quality_profiles.cpp) --------------------------------

  // NewVideoProfileGuid and NewAudioProfileGuid: a new profile of their
  // list, its GUID written back; any other GUID must name a node
  // (srProfileNotFound). An order of 200 becomes the first free "Order" from
  // 200 among the other children of the node's parent, written back. Then
  // "Name", "Description", "Order". Null texts raise the invalid-parameter
  // error before any change.
  TPlxSetupResult SetQualityProfileSettings(Zantor::Guid& profile, int32_t& order, const char16_t* name,
                                            const char16_t* description);
  // Get: srProfileNotFound; srMissing without the record's sub-node, the
  // record untouched; else each field its stored value of its node type or
  // its default. Set: srProfileNotFound; else the sub-node made when absent
  // and every field written. The profile's list is not checked.
  TPlxSetupResult GetJpegQualityProfileSettings(const Zantor::Guid& profile, TProfileJpeg& record);
  TPlxSetupResult SetJpegQualityProfileSettings(const Zantor::Guid& profile, const TProfileJpeg& record);
  TPlxSetupResult GetIPCameraJpegQualityProfileSettings(const Zantor::Guid& profile, TProfileIPCameraJpeg& record);
  TPlxSetupResult SetIPCameraJpegQualityProfileSettings(const Zantor::Guid& profile,
                                                        const TProfileIPCameraJpeg& record);
  TPlxSetupResult GetPluginQualityProfileSettings(const Zantor::Guid& profile, TProfilePlugin& record);
  TPlxSetupResult SetPluginQualityProfileSettings(const Zantor::Guid& profile, const TProfilePlugin& record);
  TPlxSetupResult GetH264QualityProfileSettings(const Zantor::Guid& profile, TProfileH264& record);
  TPlxSetupResult SetH264QualityProfileSettings(const Zantor::Guid& profile, const TProfileH264& record);
  TPlxSetupResult GetMpegQualityProfileSettings(const Zantor::Guid& profile, TProfileMrvMpeg& record);
  TPlxSetupResult SetMpegQualityProfileSettings(const Zantor::Guid& profile, const TProfileMrvMpeg& record);
  TPlxSetupResult GetMpeg4QualityProfileSettings(const Zantor::Guid& profile, TProfileMpeg4& record);
  TPlxSetupResult SetMpeg4QualityProfileSettings(const Zantor::Guid& profile, const TProfileMpeg4& record);
  TPlxSetupResult GetAudioQualityProfileSettings(const Zantor::Guid& profile, TProfileAudio& record);
  TPlxSetupResult SetAudioQualityProfileSettings(const Zantor::Guid& profile, const TProfileAudio& record);

  // Media tasks (media_task.cpp) ------------------------------------------

  // Stores the task under the owner's "Params" (created when absent): the
  // modes only when not 0, each task's IDs only when not -1 and its flags
  // only when not 0 (else deleted), then per task the strict links
  // "videoProfileIDLink" and "audioProfileIDLink" to the profile whose
  // "Order" equals the ID, or to no node. Nothing for a null owner.
  void WriteMediaTask(Zantor::TPlxRegNode* owner, const TPlxMediaTask& task);
  // Presets both tasks to {-1, -1, -1, 0} and the rest to 0, then takes the
  // stored ntInt32 fields; a profile link present in a task sets its ID to
  // the linked profile's "Order", or -1 when it links to nothing.
  void ReadMediaTask(const Zantor::TPlxRegNode* owner, TPlxMediaTask& task);
  // The task answered for DefaultSettingsGuid.
  static TPlxMediaTask DefaultMediaTask();

  // Permanent recording and live streaming (recording.cpp) ----------------

  // The first entry of the channel's "PermanentRecording" (or
  // "LiveStreaming") whose "TimeRange" link leads to the time range; for
  // RestOfTimeGuid the first entry without "TimeRange". A "TimeRange" that
  // is no link raises the cast error. Null when none matches.
  Zantor::TPlxRegNode* FindPermanentRecording(const Zantor::Guid& channel, const Zantor::Guid& time_range);
  Zantor::TPlxRegNode* FindLiveStream(const Zantor::Guid& channel, const Zantor::Guid& time_range);
  // DefaultSettingsGuid as the channel: the default task, active and
  // ring_buffer untouched. Else srPermanentRecordingNotFound without an
  // entry; outputs are written only with srOk.
  TPlxSetupResult GetPermanentRecordingSettings(const Zantor::Guid& channel, const Zantor::Guid& time_range,
                                                TPlxMediaTask& task, bool& active, int32_t& ring_buffer);
  // Updates the entry, its "TimeRange" kept, or makes one: srMediaChannelNotFound,
  // srTimeRangeNotFound for a time range other than RestOfTimeGuid that names
  // no node; a new entry is linked to its time range with pliDeleteNode. Then
  // the task, "Active" and "RingBuffer".
  TPlxSetupResult SetPermanentRecordingSettings(const Zantor::Guid& channel, const Zantor::Guid& time_range,
                                                const TPlxMediaTask& task, bool active, int32_t ring_buffer);
  // As above on "LiveStreaming", srLiveStreamNotFound, no ring buffer.
  TPlxSetupResult GetLiveStreamSettings(const Zantor::Guid& channel, const Zantor::Guid& time_range,
                                        TPlxMediaTask& task, bool& active);
  TPlxSetupResult SetLiveStreamSettings(const Zantor::Guid& channel, const Zantor::Guid& time_range,
                                        const TPlxMediaTask& task, bool active);
  // RestOfTimeGuid gives -1; srTimeRangeNotFound, srMissing without "Order".
  TPlxSetupResult GetTimeRangeOrder(const Zantor::Guid& time_range, int32_t& order);
  // The entry of the channel and its current time range (as Find...;
  // srPermanentRecordingNotFound or srLiveStreamNotFound without one) moved
  // to the new time range: RestOfTimeGuid deletes "TimeRange"; another GUID
  // must name a node (srTimeRangeNotFound) and is linked with pliDeleteNode.
  TPlxSetupResult SetPermanentRecordingTimeRange(const Zantor::Guid& channel, const Zantor::Guid& time_range,
                                                 const Zantor::Guid& new_time_range);
  TPlxSetupResult SetLiveStreamTimeRange(const Zantor::Guid& channel, const Zantor::Guid& time_range,
                                         const Zantor::Guid& new_time_range);
  // The entry found so, deleted by DeleteNodeThroughParent (srMissing when
  // refused).
  TPlxSetupResult DeletePermanentRecording(const Zantor::Guid& channel, const Zantor::Guid& time_range);
  TPlxSetupResult DeleteLiveStream(const Zantor::Guid& channel, const Zantor::Guid& time_range);

  // Event and alarm readers (event_readers.cpp) ---------------------------

  // For RestOfTimeGuid the holder's "RestOfTime" (false when absent); for
  // any other GUID true when a link value of the holder, of any integrity,
  // leads to that node.
  bool HolderCoversTimeRange(const Zantor::TPlxRegNode& holder, const Zantor::Guid& time_range);
  // srEventNotFound; srMissing without "TimeRanges" or its "StopOnLeave".
  TPlxSetupResult GetEventStopOnLeaveActiveTimeRange(const Zantor::Guid& event, bool& stop_on_leave);
  // srEventNotFound; srMissing without "TimeRanges"; else as
  // HolderCoversTimeRange on it.
  TPlxSetupResult GetEventActiveInTimeRange(const Zantor::Guid& event, const Zantor::Guid& time_range,
                                            bool& active);
  // srRecordingChannelNotFound; srMissing unless "MediaChannel",
  // "RecordingMode", "RecordingTimeActive" and "RecordingTimeInMilliseconds"
  // exist. The task is read first; srMediaChannelNotFound when the channel
  // link leads to nothing; the other outputs are written only with srOk.
  TPlxSetupResult GetRecordingChannelSettings(const Zantor::Guid& recording_channel, Zantor::Guid& media_channel,
                                              int32_t& recording_mode, bool& recording_time_active,
                                              int64_t& recording_time_in_milliseconds, TPlxMediaTask& task);
  // srRecordingChannelNotFound; srMissing without "OverrideTranscoding";
  // absent values false, false, 0, false, 0, 0. Outputs only with srOk.
  TPlxSetupResult GetEventTranscodingSettings(const Zantor::Guid& recording_channel, bool& override_transcoding,
                                              bool& transcoding_active, int32_t& transcode_quality,
                                              bool& transcode_fixed_resolution, int32_t& transcode_fixed_width,
                                              int32_t& transcode_fixed_height);
  // srAlarmMediaChannelNotFound; srMissing unless "MediaChannel" and
  // "Order" exist and the link leads to a node (outputs untouched). Else
  // every output is written and the answer is srOk for a media channel
  // record, srMediaChannelNotFound for any other node; "PlayMode" defaults
  // to 1 for a media channel and 0 otherwise.
  TPlxSetupResult GetAlarmMediaChannelSettings(const Zantor::Guid& entry, Zantor::Guid& media_channel,
                                               int32_t& order, bool& play_audio, bool& include_pre_history,
                                               int32_t& play_mode);
  // True (outputs untouched) without the entry or its "Default"; else the
  // target of "Default"/"Connection" (NoneGuid when absent or leading to
  // nothing) and "Retries" (3 when absent), false.
  bool GetAlarmPushDefaultConnectionSettings(const Zantor::Guid& push_target, Zantor::Guid& connection,
                                             int32_t& retries);
  // True without the entry or its "Order"; "Connection" must exist (code 12
  // of the tree), NoneGuid when it leads to nothing; retries 3 when absent.
  bool GetAlarmPushAlternateConnectionSettings(const Zantor::Guid& entry, Zantor::Guid& connection,
                                               int32_t& retries, int32_t& order);

  // Record lists and the setter shape (record_lists.cpp) -----------------

  // The entries of the parent's sub-node list_name handed to the receiver:
  // with links the targets of its link values in value order (links leading
  // to no node left out); else its children by the order value (as
  // HandOutSubNodeGuidsByValue), or in child order without one. not_found for an
  // unknown parent, srMissing without the list node, else srOk.
  TPlxSetupResult ListRecordEntries(TPlxSetupResult not_found, const Zantor::Guid& parent, const char* list_name,
                                    TPlxGuidListReceiver& receiver, const char* order_name, bool links);
  // The lists of the record exports, each with its list, order and code.
  TPlxSetupResult GetSecondUsers(const Zantor::Guid& user, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetBehaviouralRuleReactions(const Zantor::Guid& rule, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetRecordingTasks(const Zantor::Guid& event, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetEventOnStartActions(const Zantor::Guid& event, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetEventOnStopActions(const Zantor::Guid& event, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetAlarmMediaChannels(const Zantor::Guid& alarm, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetAlarmPushAlternateConnections(const Zantor::Guid& push_target, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetTCClientCOMPorts(const Zantor::Guid& client, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetTCClientCOMPortChannels(const Zantor::Guid& port, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetBlockingFilterActivateByList(const Zantor::Guid& filter, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetBlockingFilterDeactivateByList(const Zantor::Guid& filter, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetBlockingFilterFilterActions(const Zantor::Guid& filter, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetTourPositionList(const Zantor::Guid& tour, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetCycleChannelList(const Zantor::Guid& cycle, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetTimerMainTickList(const Zantor::Guid& timer, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetTimerEmbeddedTickList(const Zantor::Guid& timer, TPlxGuidListReceiver& receiver);
  // The templates of kind 0 "AD", 1 "VMD", 2 "SourcePrivacyMasking", 3 "SV",
  // 4 "ObsilaVMX" or 6 "PrivacyMasking" of the channel's "IASSettings" by
  // "Order": srInvalidKind for another kind before the tree is looked at,
  // srMediaChannelNotFound, srAnalysisNodeNotFound without "IASSettings",
  // srMissing without the kind's node.
  TPlxSetupResult GetIASTemplates(const Zantor::Guid& channel, int32_t kind, TPlxGuidListReceiver& receiver);

  // An action entry: not_found for an unknown entry; srMissing, nothing
  // written or called, without "Value" or without "Type" or "Order" where
  // their output is given. Else every value is read (the numbers as 32-bit
  // integers, "Value" as wide text), then the outputs are written and the
  // text goes to the callback, when there is one, with its length in UTF-16
  // units; srOk.
  TPlxSetupResult ReadActionEntry(TPlxSetupResult not_found, const Zantor::Guid& entry, int32_t* type,
                                  int32_t* order, TPlxDBIStringCallbackW callback, void* user);
  TPlxSetupResult GetBehaviouralRuleReactionSettings(const Zantor::Guid& reaction, int32_t* type, int32_t* order,
                                                     TPlxDBIStringCallbackW callback, void* user);
  TPlxSetupResult GetBehaviouralRuleTriggerSettings(const Zantor::Guid& trigger, int32_t* type,
                                                    TPlxDBIStringCallbackW callback, void* user);
  TPlxSetupResult GetEventOnStartActionSettings(const Zantor::Guid& entry, int32_t* order,
                                                TPlxDBIStringCallbackW callback, void* user);
  TPlxSetupResult GetEventOnStopActionSettings(const Zantor::Guid& entry, int32_t* order,
                                               TPlxDBIStringCallbackW callback, void* user);
  // The entries of a filter's "ActivateBy", "DeactivateBy" and "FilterActions".
  TPlxSetupResult GetBlockingFilterActionSettings(const Zantor::Guid& entry, int32_t* type, int32_t* order,
                                                  TPlxDBIStringCallbackW callback, void* user);

  // The children of the node at the path by "Order"; srMissing when the path
  // is absent.
  TPlxSetupResult ListProfilesByOrder(TPlxGuidListReceiver& receiver, const char* path);
  TPlxSetupResult GetVideoQualityProfiles(TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetAudioQualityProfiles(TPlxGuidListReceiver& receiver);

  // The records of the list (for an entry list those of the parent) by
  // "Order", equal values in child order, records without it left out; an
  // unordered list in child order. srOk; the list's parent_not_found for an
  // unknown parent; srMissing without the list node.
  TPlxSetupResult CollectRecordsByOrder(const TPlxRecordList& list, const Zantor::Guid& parent,
                                        std::vector<Zantor::Guid>& guids);

  // The steps of a setter; the caller holds the lock.
  // The record: NewRecordGuid makes one (in the list node, created when
  // absent, or in the parent's entry list; an unknown parent gives null and
  // parent_not_found), its GUID written back; another GUID finds its node,
  // the parent not looked at (null and not_found when none).
  Zantor::TPlxRegNode* LocateRecord(const TPlxRecordList& list, const Zantor::Guid& parent, Zantor::Guid& guid,
                                    TPlxSetupResult& result);
  // An order of -1 becomes the first free "Order" from 0 among the records
  // CollectRecordsByOrder gives; any other order stays.
  void ReplaceFreeOrder(const TPlxRecordList& list, const Zantor::Guid& parent, int32_t& order);
  // Each setting in table order, the node marked only where a value changes.
  void WriteSettings(Zantor::TPlxRegNode& record, std::span<const TPlxSetting> settings);
  // The whole setter under the lock: a null text refused before anything
  // changes, the record located (its code when it cannot be), the order
  // replaced when given, the settings written; srOk.
  TPlxSetupResult SetRecordSettings(const TPlxRecordList& list, const Zantor::Guid& parent, Zantor::Guid& guid,
                                    int32_t* order, std::span<const TPlxSetting> settings);

  // Behavioural rules (rules.cpp) -----------------------------------------

  // srRuleNotFound; "Order", "Name".
  TPlxSetupResult SetBehaviouralRuleSettings(Zantor::Guid& rule, int32_t& order, const char16_t* name);
  // srRuleNotFound for a new reaction of an unknown rule, srReactionNotFound;
  // "Type", "Order", "Value" (the action text).
  TPlxSetupResult SetBehaviouralRuleReactionSettings(const Zantor::Guid& rule, Zantor::Guid& reaction, int32_t type,
                                                     int32_t& order, const char16_t* value);
  // srRuleNotFound, srTriggerNotFound; "Type", "Value".
  TPlxSetupResult SetBehaviouralRuleTriggerSettings(const Zantor::Guid& rule, Zantor::Guid& trigger, int32_t type,
                                                    const char16_t* value);

  // Events (events.cpp) ---------------------------------------------------

  // NewRecordGuid: a new event, its "EventTypeID" the "Counter" of
  // "/System/Events" (created with 1) before it is counted on, also into the
  // record; another GUID must name a node (srEventNotFound) and its
  // "EventTypeID" stays. An Order of -1 is replaced; the GUID of
  // "DefaultTask" (made when absent) goes into the record; the five entry
  // lists are made when absent; the texts, the settings and "OnStopBackupTo"
  // (pliDeleteLink to the node of that GUID, or NullLinkGuid) are written.
  // The record's Size is not looked at. Null texts raise before any change.
  TPlxSetupResult SetEventSettings(Zantor::Guid& event, TPlxEventSettings& settings, const char16_t* name,
                                   const char16_t* description, const char16_t* backup_to_sub_folder,
                                   const char16_t* event_group);
  // "StopOnLeave" of "TimeRanges" (made when absent); srEventNotFound.
  TPlxSetupResult SetEventStopOnLeaveActiveTimeRange(const Zantor::Guid& event, bool stop_on_leave);
  // "TimeRanges" got or made first. RestOfTimeGuid sets "RestOfTime"; any
  // other time range must name a node (srTimeRangeNotFound): active, a
  // pliDeleteLink value named like its node; inactive, every link of
  // "TimeRanges" to it deleted.
  TPlxSetupResult SetEventActiveInTimeRange(const Zantor::Guid& event, const Zantor::Guid& time_range, bool active);
  // What HolderCoversTimeRange reads, written: RestOfTimeGuid sets the
  // holder's "RestOfTime"; any other time range must name a node
  // (srTimeRangeNotFound): covered, a pliDeleteLink value named like its
  // node; not covered, every link of the holder to it deleted.
  TPlxSetupResult SetHolderCoversTimeRange(Zantor::TPlxRegNode& holder, const Zantor::Guid& time_range, bool covered);
  // srEventNotFound, srRecordingTaskNotFound; "Order",
  // "OverrideEventRunTimeMode", "OverrideEventRunTime", "Name".
  TPlxSetupResult SetRecordingTaskSettings(const Zantor::Guid& event, Zantor::Guid& task, int32_t& order,
                                           int32_t override_event_run_time_mode, int64_t override_event_run_time,
                                           const char16_t* name);
  // The media channel first: NoneGuid for none, else it must name a node
  // (srMediaChannelNotFound). Then srRecordingTaskNotFound,
  // srRecordingChannelNotFound; the media task, "MediaChannel"
  // (pliDeleteNode, NullLinkGuid for none), "RecordingMode",
  // "RecordingTimeActive", "RecordingTimeInMilliseconds".
  TPlxSetupResult SetRecordingChannelSettings(const Zantor::Guid& task, Zantor::Guid& channel,
                                              const Zantor::Guid& media_channel, int32_t recording_mode,
                                              bool recording_time_active, int64_t recording_time_in_milliseconds,
                                              const TPlxMediaTask& media_task);
  // "Value" of an entry of "StartBy" (srStartByNotFound), "StopBy"
  // (srStopByNotFound), "OnStart" and "OnStop" (srOnStartNotFound,
  // srOnStopNotFound, with "Order" first); srEventNotFound.
  TPlxSetupResult SetEventStartByActionSettings(const Zantor::Guid& event, Zantor::Guid& entry,
                                                const char16_t* value);
  TPlxSetupResult SetEventStopByActionSettings(const Zantor::Guid& event, Zantor::Guid& entry, const char16_t* value);
  TPlxSetupResult SetEventOnStartActionSettings(const Zantor::Guid& event, Zantor::Guid& entry, int32_t& order,
                                                const char16_t* value);
  TPlxSetupResult SetEventOnStopActionSettings(const Zantor::Guid& event, Zantor::Guid& entry, int32_t& order,
                                               const char16_t* value);
  // Any node of the GUID (srRecordingChannelNotFound): "OverrideTranscoding",
  // "TranscodingActive", "TranscodeQuality", "TranscodeFixedResolution",
  // "TranscodeFixedWidth", and "TranscodeFixedHeight" as a sign-extended int64.
  TPlxSetupResult SetEventTranscodingSettings(const Zantor::Guid& recording_channel, bool override_transcoding,
                                              bool transcoding_active, int32_t transcode_quality,
                                              bool transcode_fixed_resolution, int32_t transcode_fixed_width,
                                              int32_t transcode_fixed_height);

  // Ring buffers (ring_buffers.cpp) ---------------------------------------

  // The stages of ring buffer "/System/RingBuffers/<number>". With stages
  // and a count: true, nothing written, when the first Size is below
  // sizeof; else every stage, the first Size apart, preset with that Size
  // and its defaults, then the stored values read over them when the ring
  // node exists. The depth step is the total divided by the count (classic)
  // or by the count plus one (FLTM), 21600 for a total of 0. False.
  bool GetRingBufferClassicSettings(uint32_t number, TPlxRingBufferClassicStage* stages, uint32_t count,
                                    uint32_t total_depth_in_minutes);
  bool GetRingBufferFLTMSettings(uint32_t number, TPlxRingBufferFLTMStage* stages, uint32_t count,
                                 uint32_t total_depth_in_minutes);
  // Defaults true, 100, 100, then the values of
  // "/System/RingBuffers/FLTMSuppressing" when it exists; srOk.
  TPlxSetupResult GetFLTMSuppressingSettings(bool& suppress_during_review, int32_t& review_active_suppress_percent,
                                             int32_t& time_range_suppress_percent);
  // False, then HolderCoversTimeRange on the suppressing node when it
  // exists; srOk.
  TPlxSetupResult GetSuppressedFLTMTimeRange(const Zantor::Guid& time_range, bool& suppressed);

  // Ring buffer writes (ring_buffer_writes.cpp) ---------------------------

  // Each first gets or makes "/System/RingBuffers/<number>" (the number in
  // unsigned decimal), whatever follows. "PoolName", "RingBufferMode"; srOk.
  TPlxSetupResult Set_RingBufferSettings(uint32_t number, const char16_t* pool_name, int32_t ring_buffer_mode);
  // Null stages or a count of 0: nothing more, srOk. A first Size below
  // sizeof: srMissing, nothing written. Else count records (FLTM: at most
  // two), the first Size apart; a record of another Size is passed over,
  // the others written with their stage's suffix. FLTM stage A always
  // stores "FLTMEnabledA" true. srOk.
  TPlxSetupResult SetRingBufferClassicSettings(uint32_t number, const TPlxRingBufferClassicStage* stages,
                                               uint32_t count);
  TPlxSetupResult SetRingBufferFLTMSettings(uint32_t number, const TPlxRingBufferFLTMStage* stages, uint32_t count);
  // "/System/RingBuffers/FLTMSuppressing" got or made, its three values
  // written; srOk.
  TPlxSetupResult SetFLTMSuppressingSettings(bool suppress_during_review, int32_t review_active_suppress_percent,
                                             int32_t time_range_suppress_percent);
  // Without the suppressing node nothing happens (srOk); else
  // SetHolderCoversTimeRange on it.
  TPlxSetupResult SetSuppressedFLTMTimeRange(const Zantor::Guid& time_range, bool suppressed);

  // Media channel switches (channel_switches.cpp) -------------------------

  // A value of the node of the GUID, whatever node it is: "Address"
  // (srMissing), "PTZCam" (srHardwareChannelNotFound), "TestPattern"
  // (srMediaChannelNotFound). A null address raises before any change.
  TPlxSetupResult SetIPCameraAddress(const Zantor::Guid& node, const char16_t* address);
  TPlxSetupResult SetIPCameraChannelPTZ(const Zantor::Guid& channel, bool ptz);
  TPlxSetupResult SetAVChannelTestPattern(const Zantor::Guid& channel, bool test_pattern);
  // srMediaChannelNotFound; "IASSettings" got or made; then kind 0 "AD",
  // 1 "VMD", 2 "SourcePrivacyMasking" (the template form: 0 "SV", 2 "NPR")
  // got or made with its "Active" written, any other kind srInvalidKind.
  TPlxSetupResult SetIASChannelActive(const Zantor::Guid& channel, int32_t kind, bool active);
  TPlxSetupResult SetTemplateChannelActive(int32_t kind, const Zantor::Guid& channel, bool active);

  // Alarms (alarms.cpp) ---------------------------------------------------

  // The event first: NoneGuid for none, else it must name a node
  // (srEventNotFound). Then the alarm (srAlarmNotFound; NewRecordGuid makes
  // one in "/System/Alarms"): "Event" (pliSetLinkNull, NullLinkGuid for
  // none), "Active", "Name", "DefaultAlarmScene", "AlarmScene",
  // "AlarmPriority" (ntInt32), "AlarmMessage". Null texts raise before any
  // change.
  TPlxSetupResult SetAlarmSettings(Zantor::Guid& alarm, bool active, const Zantor::Guid& event, const char16_t* name,
                                   bool default_alarm_scene, const char16_t* alarm_scene, uint8_t alarm_priority,
                                   const char16_t* alarm_message);
  // The media channel must name a node (srMediaChannelNotFound, also for
  // NoneGuid). Then an entry of the alarm's "Channels" (srAlarmNotFound,
  // srAlarmMediaChannelNotFound), an Order of -1 replaced: "MediaChannel"
  // (pliDeleteNode), "Order", "PlayAudio", "IncludePreHistory", "PlayMode".
  TPlxSetupResult SetAlarmMediaChannelSettings(const Zantor::Guid& alarm, Zantor::Guid& entry,
                                               const Zantor::Guid& media_channel, int32_t& order, bool play_audio,
                                               bool include_pre_history, int32_t play_mode);

  // Alarm push (alarm_push.cpp) -------------------------------------------

  // An entry of the alarm's "AlarmPushTargets" (srAlarmNotFound for a new
  // one of an unknown alarm, srMissing): "Active", then "Name" only when a
  // name is given.
  TPlxSetupResult SetAlarmPushTargetSettings(const Zantor::Guid& alarm, Zantor::Guid& target, bool active,
                                             const char16_t* name);
  // The target's "Default" (srMissing for an unknown target), made when
  // absent: "Connection" (pliSetLinkNull) only when the GUID names a record
  // of "/System/AlarmPushConnections", else kept as it is; "Retries".
  TPlxSetupResult SetAlarmPushDefaultConnectionSettings(const Zantor::Guid& target, const Zantor::Guid& connection,
                                                        int32_t retries);
  // An entry of the target's "Alternates" (srMissing for an unknown target
  // or entry), an Order of -1 replaced: "Connection" (pliDeleteNode) under
  // the same condition, "Retries", "Order".
  TPlxSetupResult SetAlarmPushAlternateConnectionSettings(const Zantor::Guid& target, Zantor::Guid& alternate,
                                                          const Zantor::Guid& connection, int32_t retries,
                                                          int32_t& order);
  // The user account must name a node (srUserNotFound, before anything
  // else). Then the connection (srMissing; NewRecordGuid makes one in
  // "/System/AlarmPushConnections"): "Name", "Address" when given, "Port",
  // "Password" when a pointer is given (ntBytes of that length, stored as
  // given; length 0 empties it), "Bandwidth", "DisconnectBehaviour",
  // "Timeout", "UserAccount" (pliDeleteLink), "CryptAlgorithm" (0 in the
  // plain form). A null name or a negative length raises before any change.
  TPlxSetupResult SetAlarmPushConnectionSettings(Zantor::Guid& connection, const char16_t* name,
                                                 const char16_t* address, int32_t port, const void* password,
                                                 int32_t password_length, int32_t bandwidth,
                                                 const Zantor::Guid& user_account, int32_t disconnect_behaviour,
                                                 int32_t timeout);
  TPlxSetupResult SetAlarmPushConnectionSettingsEx(Zantor::Guid& connection, const char16_t* name,
                                                   const char16_t* address, int32_t port, const void* password,
                                                   int32_t password_length, int32_t bandwidth,
                                                   const Zantor::Guid& user_account, int32_t disconnect_behaviour,
                                                   int32_t timeout, int32_t crypt_algorithm);

  // Blocking filters (blocking_filters.cpp) -------------------------------

  // srBlockingFilterNotFound; "InitiallyActive", "Order", "Name".
  TPlxSetupResult SetBlockingFilterSettings(Zantor::Guid& filter, bool initially_active, int32_t& order,
                                            const char16_t* name);
  // An entry of the filter's "ActivateBy", "DeactivateBy" or "FilterActions"
  // (srBlockingFilterNotFound for a new one of an unknown filter,
  // srBlockingFilterEntryNotFound): "Type", "Order", "Value".
  TPlxSetupResult SetBlockingFilterActivateBySettings(const Zantor::Guid& filter, Zantor::Guid& entry, int32_t type,
                                                      int32_t& order, const char16_t* value);
  TPlxSetupResult SetBlockingFilterDeactivateBySettings(const Zantor::Guid& filter, Zantor::Guid& entry,
                                                        int32_t type, int32_t& order, const char16_t* value);
  TPlxSetupResult SetBlockingFilterFilterActionSettings(const Zantor::Guid& filter, Zantor::Guid& entry,
                                                        int32_t type, int32_t& order, const char16_t* value);

  // Action patchers (../patchers/action_patchers.cpp) ----------------------

  // The media channel IDs in the setup's action texts: IDs above 0 of the
  // MediaChannel parameters of the domains VideoInput, PTZHead and AudioInput
  // get the offset added (64-bit, wrapping), or are replaced when the table
  // holds them (element i of old_ids by element i of new_ids, the first
  // mapping of an ID kept). srOk; by list srMissing, nothing patched, for a
  // null array or a count below 1. Without the action library the
  // framework's "PlxActions library not available: " error, nothing patched.
  TPlxSetupResult PatchMediaChannelIDActionsByOffset(int64_t offset);
  TPlxSetupResult PatchMediaChannelIDActionsByList(const int64_t* old_ids, const int64_t* new_ids, int32_t count);

 private:
  Zantor::CriticalSection lock_{kSetupLockSpinCount};
  int32_t file_tag_ = 0;
};

// True when the text has 1 to 256 characters.
bool IsValidWideText(const char16_t* text);
