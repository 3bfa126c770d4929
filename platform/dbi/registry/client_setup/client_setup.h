#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/setup/hardware_registry.h"
#include "platform/dbi/server/client_base_object.h"


// The setup object behind a registry handle: a configuration tree bound to a
// platform server (or to none) that moves nodes between client and server
// over command group 3. Requests carry int32 counts raw, paths as tagged
// 8-bit strings and the tree's binary form through the buffer streams:
//
//   1    read:      int32 n, n paths          -> int32 n, n node chains
//   2    write:     int32 n, byte read back, n x (path, chain), template
//                   commands                  -> int32 n, one chain, or none
//   102  write with server options: int32 n, byte read back, byte option 1,
//                   byte option 2, int32 option value, then as 2
//   3    hardware:  int32 flags               -> chains of groups 1, 2, 4, 0x2F8
//   6    dump:      int32 kind                -> raw bytes
//   7/14/22/24  list templates: 16-byte media channel GUID, byte flag
//                                             -> template chains
//   8/15/23/25  read one template: two GUIDs  -> one chain
//   9    template commands (no answer awaited)
//   12   user rights: tagged wide user name   -> int32 rights, int32 result
//
// A template command is three raw GUIDs (kind, media channel, template),
// followed by the template's root chain when it carries a template.
//
// Every operation runs under the setup lock, the server round trip included.
// Errors: EMrvRegistry code 1000 with the texts below; no server: EDBI 1003
// "Server connection required for this operation."; a server that is not
// connected: its EDBINotConnected.

inline constexpr uint8_t kSetupCommandGroup = 3;
inline constexpr uint32_t kSetupReadCommand = 1;
inline constexpr uint32_t kSetupWriteCommand = 2;
inline constexpr uint32_t kSetupHardwareCommand = 3;
inline constexpr uint32_t kSetupDumpCommand = 6;
inline constexpr uint32_t kSetupTemplateCommands = 9;
inline constexpr uint32_t kSetupUserRightsCommand = 12;
inline constexpr uint32_t kSetupWriteOptionsCommand = 102;
inline constexpr uint32_t kSetupDumpCapacity = 32;
inline constexpr int32_t kSetupTransferError = 1000;
inline constexpr const char* kTemplatesNodeName = "Templates";
inline constexpr const char* kTextWriteRequestRequired =
    "CPlxClientSetup::RGWrite: At least one TPlxSetupWriteRequest* is required.";

// The template objects of the commands' registry handles; null for a handle
// that names none (then "Invalid handle value").
using TemplateObjectOf = std::function<Zantor::TPlxRegistry*(uint32_t handle)>;

class CPlxClientSetup : public CPlxSetupBase, public TPlxClientBaseObject {
 public:
  // Bound to the server, or offline with none.
  explicit CPlxClientSetup(TPlxServer* server);
  // The root takes the GUID (required).
  CPlxClientSetup(TPlxServer* server, const Zantor::Guid* root_guid);

  // The nodes at the paths from the server become the whole tree.
  void RGRead(const TPlxSetupReadRequest* requests, uint32_t count);
  // The whole tree; with the flag also the templates of every media channel.
  void ReadSetup(bool with_templates);
  // The tree read from the path (a null path reads as ""), templates as above.
  void ReadSetupAt(const char* path, bool with_templates);
  // The record's nodes of the registry (this tree or a scratch copy of it)
  // and its template commands, resolved through objects_of.
  void RGWrite(const TPlxWriteNodesEx& record, Zantor::TPlxRegistry& registry,
               const TemplateObjectOf& objects_of = {});
  // A root "Templates" node never goes to the server: a copy without it is
  // written, and a read-back keeps the own "Templates" node.
  void WriteNodes(const TPlxWriteNodesEx& record, const TemplateObjectOf& objects_of = {});
  // The whole tree; with templates the template store becomes commands.
  void WriteSetup(bool with_templates, bool read_back, bool wait_for_answer, uint8_t server_option1);
  // The chains of the flag groups 1, 2, 4 and 0x2F8 replace the tree.
  void GetHardwareInfo(int32_t flags);
  // One template of the type merged into the tree (not cleared first).
  void ReadTemplate(int32_t type, const Zantor::Guid& first, const Zantor::Guid& second);

  // Record lists (record_guid_lists.cpp) ------------------------------------

  // The sub-nodes of the node at the path in tree order to the caller's
  // callback (see TPlxGuidCallbackReceiver), with reset first a null GUID;
  // their count, also when nobody is called; -1 and no call for a null or
  // absent path.
  int32_t GetGUIDList(TPlxDBIGuidCallback callback, void* user, const char* path, bool reset);
  // The sub-nodes that hold the value, in its ascending order as a 32-bit
  // integer, equal values in tree order; their count. A null path names the
  // root; an absent one gives -1 and no call. Every value is read before the
  // first call, so a value of another type raises the cast error (naming
  // ntInt32) with nobody called.
  int32_t GetSortedGUIDList(TPlxDBIGuidCallback callback, void* user, const char* path, const char* value_name,
                            bool reset);

  // User records (user_records.cpp) ------------------------------------------

  // srUserNotFound for an unknown user; srMissing, nothing written, without
  // "Name" or "Password". Else "Name" as wide text, "Password" as stored,
  // "UserRights" (default 0) and "WebProfileSettingsLocation" (default 1),
  // all read before any is written; srOk.
  TPlxSetupResult GetUserAccountSettings(const Zantor::Guid& user, std::u16string& name, std::string& password,
                                         int32_t& rights, int32_t& location);
  // srOk when the user's blocking list holds an entry linked to the item as
  // an entry of "/System/Alarms" or "/System/IO/Outputs"; else srMissing.
  TPlxSetupResult GetBlockedAlarmSettings(const Zantor::Guid& user, const Zantor::Guid& alarm);
  TPlxSetupResult GetBlockedOutputSettings(const Zantor::Guid& user, const Zantor::Guid& output);

  // Hardware modules, camera channels and media channels (hardware_records.cpp)

  // The entries of the module's "modulechannels", "Inputs" or "Outputs" in
  // child order: srModuleNotFound, srMissing without that child.
  TPlxSetupResult GetHardwareDSPs(const Zantor::Guid& module, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetHardwareInputs(const Zantor::Guid& module, TPlxGuidListReceiver& receiver);
  TPlxSetupResult GetHardwareOutputs(const Zantor::Guid& module, TPlxGuidListReceiver& receiver);
  // srHardwareChannelNotFound; srMissing without "id"; else "id" and
  // "functionpackage", "not assigned" without one.
  TPlxSetupResult GetHardwareDSPSettings(const Zantor::Guid& channel, int32_t& id, std::string& function_package);
  // srModuleNotFound; srMissing without "Address".
  TPlxSetupResult GetIPCameraAddress(const Zantor::Guid& module, std::u16string& address);
  // The media channel's hardware channel (its edge recording partner where
  // it has one): srMediaChannelNotFound, srMissing without one; then
  // srNoFishEyeCamera unless its "FishEyeCam" is true, srNoDewarpingSettings
  // without its "FishEyeSettings" node, else that node's XML text.
  TPlxSetupResult GetFishEyeDewarpingSettings(const Zantor::Guid& media_channel, std::string& xml);
  // A template id other than the zero GUID: that template's XML text, or
  // srTemplateNotFound. The zero GUID: the channel's privacy masking
  // template of order 0 (see hardware_records.cpp).
  TPlxSetupResult GetPrivacyMaskingSettings(const Zantor::Guid& media_channel, const Zantor::Guid& template_id,
                                            std::string& xml);
  // A media channel, input or output: srMediaChannelNotFound; srMissing
  // unless "MappedID", "GlobalNumber" and "Name" exist; "Active" defaults to
  // true, "Description" to the empty text. Outputs only with srOk.
  TPlxSetupResult GetMediaChannelSettings(const Zantor::Guid& channel, int64_t& mapped_id, int32_t& global_number,
                                          bool& active, std::u16string& name, std::u16string& description);

  // Analytics templates of media channels (template_records.cpp)

  // srTemplateNotFound. With "Name": it and "Order" (required, else the
  // missing-value error); without: "default" and 0.
  TPlxSetupResult GetIASTemplateCommonSettings(const Zantor::Guid& template_id, std::u16string& name,
                                               int32_t& order);
  // The templates of the kind's node (GetIASTemplates' kinds) below the
  // channel's "IASSettings", by "Order": srMediaChannelNotFound,
  // srAnalysisNodeNotFound, srMissing without the kind's node.
  TPlxSetupResult CollectTemplateIdsByKind(const Zantor::Guid& media_channel, int32_t kind,
                                           std::vector<Zantor::Guid>& templates);
  // srAnalysisNodeNotFound for an unknown template; srMissing without
  // "Order" or "Name". Else both and the record read from "Params" (fields
  // that are not stored keep their value).
  TPlxSetupResult GetVMDTemplateSettings(const Zantor::Guid& template_id, int32_t& order, std::u16string& name,
                                         TVMDParams& params);
  // NewRecordGuid: a new template below the channel's "IASSettings"/"VMD"
  // (srMediaChannelNotFound), its id written back; else the template must
  // exist (srAnalysisNodeNotFound). An order of -1 becomes the first free
  // "Order" from 0 among the channel's VMD templates, written back. Then
  // "Params", "Order" and "Name". A null name raises before any change.
  TPlxSetupResult SetVMDTemplateSettings(const Zantor::Guid& media_channel, Zantor::Guid& template_id,
                                         int32_t& order, const TVMDParams& params, const char16_t* name);

  // Backup channel and user settings (backup/channel_settings.cpp) ----------
  // Each holds the setup lock for its whole run. The dewarp and privacy
  // masking texts and the analysis entries of a channel are those of
  // GetFishEyeDewarpingSettings, GetPrivacyMaskingSettings and
  // CollectTemplateIdsByKind.

  // The children of "/System/MediaChannels" that carry "GlobalNumber", in its
  // ascending order: srOk, or srMissing when the path is absent.
  TPlxSetupResult GetMediaChannelList(std::vector<Zantor::Guid>& guids);
  // srTemplateNotFound for an unknown node; else "Name" and "Order" (0 when
  // absent), or "default" and 0 without "Name".
  TPlxSetupResult GetNodeNameAndOrder(const Zantor::Guid& node, std::u16string& name, int32_t& order);
  // srUserNotFound; srMissing without "Name" or "Password"; else the name,
  // the password as its stored 8-bit text and "UserRights" (0 when absent).
  TPlxSetupResult GetUserCredentials(const Zantor::Guid& user, std::u16string& name, std::string& password,
                                     int32_t& rights);

 protected:
  ~CPlxClientSetup() override = default;

 private:
  void RequireServer() const;
  // The template store of the tree read (reading with templates).
  void ReadTemplates();
  // The scratch copy written with the template commands of its store.
  void WriteWithTemplates(const TPlxWriteNodesEx& record);
  // The copy written; with a read-back it becomes this tree, the own
  // "Templates" node put back into it.
  void WriteCopy(const TPlxWriteNodesEx& record, Zantor::TPlxRegistry& copy, const TemplateObjectOf& objects_of);
};

// The answers (answers.cpp), also read by the fuzz target --------------------

// One chain at the read offset merged into the tree (flags 0).
void LoadChain(const Zantor::Buffer::PtrType& answer, Zantor::TPlxRegistry& tree);

// Count check, then the tree cleared and count chains merged in (flags 0).
void LoadReadAnswer(const Zantor::Buffer::PtrType& answer, uint32_t count, Zantor::TPlxRegistry& tree);
// The tree cleared, then a chain per flag group while unread bytes remain.
void LoadHardwareAnswer(const Zantor::Buffer::PtrType& answer, int32_t flags, Zantor::TPlxRegistry& tree);
// Exactly 8 bytes: rights and result; else rights 0 and result 1.
int32_t ReadUserRightsAnswer(Zantor::Buffer& answer, int32_t* rights);

// The server commands (client_setup.cpp) -------------------------------------

// The user's rights word (null name: ""); returns the server's result.
int32_t QueryUserRights(TPlxServer* server, const char16_t* user_name, int32_t* rights);
// The unread answer bytes in place, registered in TDBIBufferList until
// released; null and 0 for an empty answer.
const void* RequestServerDump(TPlxServer* server, int32_t kind, uint64_t* size);

// Templates (templates.cpp, template_commands.cpp) ---------------------------

// The type's node name under "Templates", or null for another type.
const char* TemplateNodeName(int32_t type);
// The list and read commands of the type; false for another type.
bool TemplateCommandsOf(int32_t type, uint32_t& list_command, uint32_t& read_command);
// The command kind GUID by type and template presence; zero for another type.
Zantor::Guid TemplateCommandKind(int32_t type, bool with_template);

// Every template of the type for the channel, one new setup object on the
// same server per chain of the answer.
std::vector<Zantor::ReferencePointer<CPlxClientSetup>> EnumServerTemplates(TPlxServer* server, int32_t type,
                                                                         const Zantor::Guid& media_channel,
                                                                         uint8_t flag);
// Nothing for none; else the first StructSize at least 48 and all equal, or
// EMrvRegistry 1000 "Invalid TTemplateCommand.StructSize.".
void CheckTemplateCommands(const TTemplateCommand* commands, uint32_t count);
// Appends the commands to a setup request (nothing for none or a first
// StructSize below 48).
void WriteTemplateCommands(const Zantor::Buffer::PtrType& request, const TTemplateCommand* commands, uint32_t count,
                           const TemplateObjectOf& objects_of);
// Request (3, 9) with the commands, not awaited.
void SendTemplateCommands(TPlxServer* server, const TTemplateCommand* commands, uint32_t count,
                          const TemplateObjectOf& objects_of);
