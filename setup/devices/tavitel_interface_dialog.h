// TTaviTelIfDlg: the dialog of a TaviTel interface of an I/O client. Besides
// the interface's own settings and port it edits four lists: the video input
// and output mappings (on copies, handed to the interface on OK), and the
// MDask keys and illuminators (in place, with a backup that Cancel restores).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/devices/interface_dialog.h"
#include "setup/shared/mapped_ids.h"
#include "setup/toolkit/com_port_controls.h"
#include "setup/toolkit/list_view_and_buttons.h"

class CTaviTelInterface;
class TFormRegistry;
class TRessource;
class TRessourceList;
class TRessourceLink;
class TWithheldResources;

namespace DeviceText {
inline constexpr uint32_t ProtocolSurnil = 10162;
inline constexpr uint32_t LocalIDPrefix = 11200;
}  // namespace DeviceText

// The common part of the four lists: the item text "Local ID " + caption, the
// order by local id (the keys highest first). Several selected rows may be
// edited; the last row may go.
class CTaviTelDlg_LVObj : public CQX_ListViewAndButtons {
 public:
  CTaviTelDlg_LVObj(TFormPresenter& form, const char* list, const char* add, const char* edit, const char* remove,
                    const char* activate, const char* deactivate, bool descending);
  std::string GetItemText(const TListItem& item) override;
  int CompareItems(const TListItem* item1, const TListItem* item2, int column) override;

 protected:
  // The local id of the item's object.
  virtual int32_t LocalIDOf(const TListItem& item) const = 0;

 private:
  bool m_descending;
};

// Items hold mapping copies.
class CTaviTelDlg_LVObj_Links : public CTaviTelDlg_LVObj {
 public:
  using CTaviTelDlg_LVObj::CTaviTelDlg_LVObj;

 protected:
  int32_t LocalIDOf(const TListItem& item) const override;
};

// Items hold resources.
class CTaviTelDlg_LVObj_Resources : public CTaviTelDlg_LVObj {
 public:
  using CTaviTelDlg_LVObj::CTaviTelDlg_LVObj;

 protected:
  int32_t LocalIDOf(const TListItem& item) const override;
};

// Video input mappings: PTZ yes and PTZ no need two rows and a selection.
class CTaviTelDlg_LVObj_VIs : public CTaviTelDlg_LVObj_Links {
 public:
  explicit CTaviTelDlg_LVObj_VIs(TFormPresenter& form);
  void UpdateButtons(bool enable) override;
};

class CTaviTelDlg_LVObj_VOs : public CTaviTelDlg_LVObj_Links {
 public:
  explicit CTaviTelDlg_LVObj_VOs(TFormPresenter& form);
};

class CTaviTelDlg_LVObj_ILs : public CTaviTelDlg_LVObj_Resources {
 public:
  explicit CTaviTelDlg_LVObj_ILs(TFormPresenter& form);
};

// MDask keys: Add only while the key table has a free local id.
class CTaviTelDlg_LVObj_ICs : public CTaviTelDlg_LVObj_Resources {
 public:
  CTaviTelDlg_LVObj_ICs(TFormPresenter& form, CQX_MappedIDs& keys);
  void UpdateButtons(bool enable) override;

 private:
  CQX_MappedIDs& m_keys;
};

// The interface's resources when the dialog opened, one reference on each;
// Cancel puts them back into the interface's list.
class TTaviTelIf_SavedResources {
 public:
  explicit TTaviTelIf_SavedResources(TRessourceList& list);
  ~TTaviTelIf_SavedResources();
  TTaviTelIf_SavedResources(const TTaviTelIf_SavedResources&) = delete;
  TTaviTelIf_SavedResources& operator=(const TTaviTelIf_SavedResources&) = delete;
  // Adds every saved resource to the list again (one more reference each).
  void Restore(TRessourceList& list);
  // The saved resources the list no longer holds: those Restore brings back.
  TWithheldResources Removed(TRessourceList& list) const;

 private:
  std::vector<TRessource*> m_saved;
};
class TTaviTelIf_SaveInputContactList : public TTaviTelIf_SavedResources {
  using TTaviTelIf_SavedResources::TTaviTelIf_SavedResources;
};
class TTaviTelIf_SaveIlluminatorList : public TTaviTelIf_SavedResources {
  using TTaviTelIf_SavedResources::TTaviTelIf_SavedResources;
};

class TTaviTelIfDlg : public TFormPresenter, public IInterfaceDialog {
 public:
  static constexpr int kPortPage = 4;

  // The sub-dialogs come from the registry.
  explicit TTaviTelIfDlg(const TFormRegistry* forms);
  ~TTaviTelIfDlg() override;

  // Interfaces of another kind are not taken.
  void SetInterface(CKC0_SO_Interface* iface) override;
  CTaviTelInterface* Interface() const { return m_iface; }

  CTaviTelDlg_LVObj_VIs& VideoInputs() { return *m_vis; }
  CTaviTelDlg_LVObj_VOs& VideoOutputs() { return *m_vos; }
  CTaviTelDlg_LVObj_ICs& Keys() { return *m_ics; }
  CTaviTelDlg_LVObj_ILs& Illuminators() { return *m_ils; }
  CQX_MappedIDs& VideoInputTable() { return m_viTable; }
  CQX_MappedIDs& VideoOutputTable() { return m_voTable; }
  CQX_MappedIDs& KeyTable() { return m_icTable; }
  CQX_MappedIDs& IlluminatorTable() { return m_ilTable; }

  // The right profile OK binds; the browser changes it.
  int32_t RightProfileID = 0;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void AddControls();
  void AddListPage(const char* page, const char* caption, const char* list, const char* menu, const char* prefix,
                   std::initializer_list<const char*> columns);
  void BindList(CTaviTelDlg_LVObj& object, void (TTaviTelIfDlg::*add)(), void (TTaviTelIfDlg::*edit)());
  void UpdateAllButtons();
  void PageChange();
  TRessourceList* GlobalList(int kind) const;
  int32_t ProtocolType() const;

  void LoadMappings(bool inputs);
  void LoadResources(bool keys);
  void ShowLink(TListItem& item, bool inputs);
  void ShowResource(TListItem& item, bool illuminator);
  void EndAdding(CTaviTelDlg_LVObj& object);

  void AddMappings(bool inputs);
  void AddVideoInputs() { AddMappings(true); }
  void AddVideoOutputs() { AddMappings(false); }
  void EditVideoInputs();
  // After the single mode set-up: shows the dialog; on OK the item and the
  // table follow the mapping.
  void EditedSingle(TFormPresenter& dialog, TListItem& item, bool inputs);
  void EditVideoOutputs();
  void ApplyToVideoInputs(bool active, bool activeDetermined, bool ptz, bool ptzDetermined);
  void SetPTZOfSelection(bool ptz);
  void SetActiveOfSelection(CTaviTelDlg_LVObj& object, bool active, bool links);
  void RemoveMappings(bool inputs);

  void AddKeys();
  // A new key or illuminator into the interface's list and an item of its own.
  void AddOwn(TRessource* resource, bool keys);
  void EditKeys();
  void AddIlluminators();
  void EditIlluminators();
  void RemoveResources(bool keys);
  // The keys or illuminators removed in this showing, which Cancel brings back.
  TWithheldResources Removed(bool keys) const;
  // Takes the item's resource out of the interface's list (and the global
  // one) and drops the item's reference.
  void TakeOut(TListItem& item, bool keys);

  void ProtocolTypeChange();
  void BrowseRightProfileClick();
  void Confirm();
  void ReplaceMappings(bool inputs);
  void ReleaseItems(CTaviTelDlg_LVObj& object, bool links);

  const TFormRegistry* m_forms;
  CTaviTelInterface* m_iface = nullptr;
  CQX_ComPortControls m_port{*this};
  CQX_MappedIDs m_viTable;
  CQX_MappedIDs m_voTable;
  CQX_MappedIDs m_icTable;
  CQX_MappedIDs m_ilTable;
  std::unique_ptr<CTaviTelDlg_LVObj_VIs> m_vis;
  std::unique_ptr<CTaviTelDlg_LVObj_VOs> m_vos;
  std::unique_ptr<CTaviTelDlg_LVObj_ICs> m_ics;
  std::unique_ptr<CTaviTelDlg_LVObj_ILs> m_ils;
  std::unique_ptr<TTaviTelIf_SaveInputContactList> m_savedKeys;
  std::unique_ptr<TTaviTelIf_SaveIlluminatorList> m_savedIlluminators;
  // The values of the last multi-selection edit.
  bool m_multiActive = false;
  bool m_multiActiveDetermined = false;
  bool m_multiPTZ = false;
  bool m_multiPTZDetermined = false;
  std::string m_multiDescription;
  bool m_multiDescriptionChanged = false;
};
