// TResProperties: the form in which a logical resource's condition text is
// chosen: a page per resource kind with its ID and one state per radio
// button, and a page of compound formulas. One instance lives for the
// program's run; the handlers of the action lists share it.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"

class TFormRegistry;

// One entry of a page: a state text (a radio button), a line, or a second
// resource selection (a "..." button with an ID field).
struct TResPropertyEntry {
  enum class TKind { Text, Separator, SelectSameKind, SelectVideoInput };
  TKind Kind = TKind::Text;
  std::string Text;
};

class TResProperties : public TFormPresenter {
 public:
  static constexpr const char* kFormName = "TResProperties";
  // Positions inside a page.
  static constexpr int kPageWidth = 580;
  static constexpr int kRowTop = 42;
  static constexpr int kRowHeight = 24;

  TResProperties();
  ~TResProperties() override;

  void SetText(std::string text) { m_text = std::move(text); }
  const std::string& GetText() const { return m_text; }

  // Adds the page's controls for its entries.
  void BuildPage(TTabSheetState& sheet, const std::vector<TResPropertyEntry>& entries);

  // What a built page holds.
  struct TPage {
    std::string Sheet;
    std::string Caption;
    TSpinEditState* MainId = nullptr;
    int RadioRows = 0;
  };
  const std::vector<TPage>& Pages() const { return m_pages; }
  // The page control's index of the "complex" page.
  int ComplexPage() const { return m_complexPage; }

  // The instance made last that still lives; throws std::logic_error when none.
  static TResProperties& Current();

 protected:
  void FormActivate() override;

 private:
  std::vector<TTabSheetState*> Sheets() const;
  void OkClick();

  std::string m_text;
  std::vector<TPage> m_pages;
  int m_complexPage = -1;
};

inline TResProperties& ResPropertiesForm() { return TResProperties::Current(); }

// Registers "TResProperties".
void RegisterSharedForms(TFormRegistry& registry);
