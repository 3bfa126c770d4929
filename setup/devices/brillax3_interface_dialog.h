// TBrillax3IfDlg: an I/O client's RK4/RK6 matrix interface: active flag,
// description, sync failure detection, port, and the interface's own video
// inputs, video outputs, digital inputs and digital outputs, added in ranges,
// edited, activated and removed at once (OK writes only the interface's own
// fields).
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/devices/interface_dialog.h"
#include "setup/devices/list_dialog_support.h"
#include "setup/toolkit/com_port_controls.h"

class CBrillaxIIIInterface;
class TFormRegistry;
class TRessource;
class TRessourceList;

namespace DeviceText {
inline constexpr uint32_t RemoveDigitalInput = 10130;
inline constexpr uint32_t RemoveDigitalOutput = 10132;
inline constexpr uint32_t RemoveVideoInput = 10134;
inline constexpr uint32_t RemoveVideoOutput = 10136;
}  // namespace DeviceText

class TBrillax3IfDlg : public TFormPresenter, public IInterfaceDialog {
 public:
  // The pages: the four resource kinds in this order, then the port page.
  enum TKind : int { VideoInputs = 0, VideoOutputs = 1, DigitalInputs = 2, DigitalOutputs = 3 };
  static constexpr int kKinds = 4;
  static constexpr int kPortPage = 4;
  static constexpr const char* kPages = "B3_PC_InputOutput";
  static constexpr int kMaxSyncChannel = 4096;

  // The new-resource and data dialogs come from the registry.
  explicit TBrillax3IfDlg(const TFormRegistry* forms);

  // Interfaces of another type are not taken.
  void SetInterface(CKC0_SO_Interface* iface) override;
  CBrillaxIIIInterface* Interface() const { return m_iface; }

  // Refills the kind's list from the interface's list, selecting the
  // resource's item (the first item for none).
  void RefreshResourceList(int kind, TRessource* select);
  // A range of new resources as the kind's new-resource dialog asks.
  void AddResourceRange(int kind);
  void EditSelected(int kind);
  // Each selected resource asked for, checked and removed.
  void RemoveSelectedResources(int kind);

  TResourcePages& Pages() { return m_pages; }

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void AddPage(int kind);
  void SyncDetectionClick();
  void Confirm();
  TRessourceList& LocalList(int kind);
  TRessourceList* GlobalList(int kind);
  void FillResourceItem(TListItem& item, int kind);
  TRessource* NewResource(int kind, int32_t localId, int32_t globalId, const std::string& name);
  // The kind's reference checks after a Yes, and its removal.
  int CheckRemoval(int kind, TRessource& resource);
  void Remove(int kind, TRessource& resource);

  const TFormRegistry* m_forms;
  CBrillaxIIIInterface* m_iface = nullptr;
  CQX_ComPortControls m_port{*this};
  TResourcePages m_pages{*this, kPages, "B3_CB_Enabled"};
};
