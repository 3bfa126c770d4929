// TDlgBrowseResourceList: the browser of one resource list, single select (the
// chosen resource) or multi select (a callback per chosen resource), with an
// optional box of the resources' interfaces; TQsmIIEventsListDlg: the Quasmere
// II event types with a box of their servers.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "setup/toolkit/browse/browse_list.h"

class TRessource;
class TRessourceList;
class TRessourceOwner;
class TResourceFilter0;
class CQsmIIServer;
class CQsmIIServerList;

// One row of a resource browser: the global id and the text in two-column
// mode, else the text; the resource as its data and, when enabled, state
// picture 0. A chosen row is selected and focused unless a single-select list
// has a selected row already.
TListItem& AddResourceRow(TListViewState& listView, TRessource& resource, const std::string& text, bool twoColumns,
                          bool chosen);

// Called with the user data for each chosen resource of a multi-select browser.
using TBrowseResourceCallback = void (*)(void* userData, TRessource& resource);

class TDlgBrowseResourceList : public TDlgBrowseList {
 public:
  // Single select.
  TDlgBrowseResourceList(TFormPresenter* owner, uint32_t categoryKeyLow, uint32_t categoryKeyHigh, bool categoryMode,
                         uint32_t categoryCaptionId, bool showNone, bool twoColumns, int32_t preselectedId,
                         TResourceFilter0* filter, TRessourceList& list, uint32_t titleId);
  // Multi select: on OK the callback gets each selected resource in list order,
  // between BeginUpdate and EndUpdate of the caller's list view (none allowed).
  TDlgBrowseResourceList(TFormPresenter* owner, uint32_t categoryKeyLow, uint32_t categoryKeyHigh, bool categoryMode,
                         uint32_t categoryCaptionId, bool twoColumns, TListViewState* callerList,
                         TBrowseResourceCallback callback, void* userData, TResourceFilter0* filter,
                         TRessourceList& list, uint32_t titleId);

  // After OK: the chosen resource and its global id; none and 0 after None.
  int32_t GetSelectedId() const { return m_selected != nullptr ? m_selectedId : 0; }
  TRessource* GetSelected() const { return m_selected; }

 protected:
  virtual std::string ItemText(TRessource& resource);
  virtual void UpdateCategory();
  virtual bool InCategory(TRessource& resource);

  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;
  void ClearSelection() override;
  void FillCategories(TComboBoxState& comboBox) override;
  bool CategoryImageShown(TComboBoxState& comboBox) override;

  bool Accepted(TRessource& resource);
  TRessourceList& Resources() { return m_list; }
  // The object of the box's chosen item, or none.
  void* ChosenObject();
  void* m_category = nullptr;

 private:
  int64_t m_categoryKey;
  bool m_categoryMode;
  int32_t m_preselectedId = 0;
  TResourceFilter0* m_filter;
  TRessourceList& m_list;
  TListViewState* m_callerList = nullptr;
  TBrowseResourceCallback m_callback = nullptr;
  void* m_userData = nullptr;
  TRessource* m_selected = nullptr;
  int32_t m_selectedId = 0;
};

class TQsmIIEventsListDlg : public TDlgBrowseResourceList {
 public:
  TQsmIIEventsListDlg(TFormPresenter* owner, int32_t eventId, std::string serverName, TRessourceList& events,
                      CQsmIIServerList& servers);

  // After OK: the chosen event's global id, its server's name and global id.
  int32_t EventId() const { return m_eventId; }
  const std::string& ServerName() const { return m_serverName; }
  int32_t ServerId() const { return m_serverId; }

 protected:
  std::string ItemText(TRessource& resource) override;
  void UpdateCategory() override;
  bool InCategory(TRessource& resource) override;
  void FillCategories(TComboBoxState& comboBox) override;
  bool CategoryImageShown(TComboBoxState& comboBox) override;
  void TakeSelection(TListViewState& listView) override;

 private:
  CQsmIIServerList& m_servers;
  int32_t m_eventId = 0;
  std::string m_serverName;
  int32_t m_serverId = 0;
};
