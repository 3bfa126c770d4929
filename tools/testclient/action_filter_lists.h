// TActionFilterLists: the pages "Filter Halcyra", "Filter Mirrane" and "Filter
// Plavik" of the test client's main window. Each lists the actions of one
// product with a check mark (a received action whose item is unchecked is not
// logged, PassesDisplayFilter); "Select all" and "Unselect all" set every mark
// of their list; the marks are kept in the settings' sub-keys, one boolean
// value per caption.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compat {
class RegistryKey;
}
class TForm_TaviAPITestMain;
class TFormState;
struct TListViewState;

// One action of a catalogue library: its name and its own code.
struct TCatalogueAction {
  std::string Name;
  int32_t Code = 0;
};

// The actions of the two catalogue libraries.
class IActionCatalogues {
 public:
  virtual ~IActionCatalogues() = default;
  virtual std::vector<TCatalogueAction> RecordingProductActions() = 0;
  virtual std::vector<TCatalogueAction> PlatformActions() = 0;
};

// Through MrvAct_GetNumberOfActions/MrvAct_EnumerateActions and
// PlxAct_GetNumberOfActions/PlxAct_EnumerateActions.
class TLibraryActionCatalogues : public IActionCatalogues {
 public:
  std::vector<TCatalogueAction> RecordingProductActions() override;
  std::vector<TCatalogueAction> PlatformActions() override;
};

// The plain name of an action type: the generated type's name, "MrvAction"
// for 4096 to 8191, "PlavikAction" from 8192, "-UnknownAction-" otherwise.
std::string ActionNameOfType(int32_t typeId);

struct TFilterListPage {
  std::string_view Sheet;
  std::string_view List;
  std::string_view Product;  // X of BtnXSelectAll, BtnXUnselectAll and the sub-key "\FilterX"
};

inline constexpr TFilterListPage kFilterListPages[] = {
    {"TabSheet4", "LvFilterHalcyra", "Halcyra"},
    {"TabSheet7", "LvFilterMirrane", "Mirrane"},
    {"TabSheet10", "LvFilterPlavik", "Plavik"},
};

class TActionFilterLists {
 public:
  static constexpr int32_t kLastSystemTypeId = 999;

  // Adds the lists and their buttons to the three pages and binds the buttons.
  explicit TActionFilterLists(TForm_TaviAPITestMain& window);

  // Fills the three lists once: the system's types 1 to 999 that have a name,
  // then the catalogues' actions (none: the libraries), all checked, sorted by caption.
  void FillActionFilterLists(IActionCatalogues* catalogues);
  static void SetAllChecked(TListViewState& list, bool checked);
  // The marks from and to the values of the settings sub-key ("\FilterHalcyra"
  // and the like); a value that is missing or cannot be read or written is
  // skipped.
  void LoadFilterChecks(TListViewState& list, std::string_view subKey);
  void SaveFilterChecks(const TListViewState& list, std::string_view subKey);
  // All three, in the order Halcyra, Mirrane, Plavik.
  void LoadAllFilterChecks();
  void SaveAllFilterChecks();

 private:
  TListViewState& List(std::string_view name) const;
  bool OpenFilterKey(std::string_view subKey, compat::RegistryKey& key);

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
};
