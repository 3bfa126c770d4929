// The forms that ask the parameters of a run of new video input or output
// mappings, and the browse of global video inputs and outputs that a mapping
// may still take.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/browse/browse_filters.h"

class CQX_MappedIDs;
class TRessourceList;

// Admits the current global id and every id the table does not hold.
class TVideoLink_Filter : public TResourceFilter0 {
 public:
  TVideoLink_Filter(int32_t currentID, const CQX_MappedIDs* table) : m_current(currentID), m_table(table) {}
  bool Accept(TRessource& resource) override;

 private:
  int32_t m_current;
  const CQX_MappedIDs* m_table;
};
class TVideoLink_Filter_VIs : public TVideoLink_Filter {
  using TVideoLink_Filter::TVideoLink_Filter;
};
class TVideoLink_Filter_VOs : public TVideoLink_Filter {
  using TVideoLink_Filter::TVideoLink_Filter;
};

// The setup's global video inputs (outputs) from id on; true with the chosen
// id in id.
bool BrowseMappableVideoInput(TFormPresenter* owner, int32_t& id, int32_t currentID, const CQX_MappedIDs* table);
bool BrowseMappableVideoOutput(TFormPresenter* owner, int32_t& id, int32_t currentID, const CQX_MappedIDs* table);

// "New video input mappings" / "New video output mappings".
class TAddMappingDlg : public TFormPresenter {
 public:
  struct TLook {
    const char* FormName;
    const char* Caption;
    const char* Group;
    const char* Prefix;  // of the spin edits and buttons: "NI" or "NO"
    const char* Browse;  // the browse button and its caption
    const char* BrowseCaption;
    const char* NameEdit;
    bool Outputs;
  };
  explicit TAddMappingDlg(const TLook& look);
  void FormActivate() override;

  // Proposed values before showing; the table the browse leaves out.
  void SetUp(int32_t localID, int32_t globalID, const CQX_MappedIDs* table);
  int32_t LocalID() const;
  int32_t GlobalID() const;
  int32_t Count() const;

 private:
  std::string Spin(const char* what) const;
  TRessourceList* GlobalList() const;
  void ShowName();
  void BrowseClick();
  TLook m_look;
  const CQX_MappedIDs* m_table = nullptr;
};

class TAddVILDlg : public TAddMappingDlg {
 public:
  TAddVILDlg();
};
class TAddVOLDlg : public TAddMappingDlg {
 public:
  TAddVOLDlg();
};

// Show the dialog with the proposed ids; true on OK with the first local id,
// the first global id and the number of mappings.
bool ShowAddVILDlg(TAddVILDlg& dialog, int32_t localID, int32_t globalID, const CQX_MappedIDs* table,
                   int32_t& firstLocal, int32_t& firstGlobal, int32_t& count);
bool ShowAddVOLDlg(TAddVOLDlg& dialog, int32_t localID, int32_t globalID, const CQX_MappedIDs* table,
                   int32_t& firstLocal, int32_t& firstGlobal, int32_t& count);
