// The browsers of the system error and warning codes: a code, or a code and
// sub-code pair, of the catalogue (error_codes.h).
#pragma once

#include <cstdint>

#include "setup/toolkit/browse/browse_list.h"
#include "setup/toolkit/browse/error_codes.h"

class TFormPresenter;

class TDlgBrowseErrorCodes : public TDlgBrowseList {
 public:
  TDlgBrowseErrorCodes(TFormPresenter* owner, bool errors, int32_t code);
  // After OK the chosen code, 0 after None.
  int32_t Code() const { return m_code; }

  class CCodeIterator : public CTaviSystemErrWarnIterator {
   public:
    CCodeIterator(TListViewState& list, int32_t selected) : m_list(list), m_selected(selected) {}
    void Visit(int32_t code, const char* groupName) override;

   private:
    TListViewState& m_list;
    int32_t m_selected;
  };

 protected:
  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;
  void ClearSelection() override { m_code = 0; }
  int CompareItems(const TListItem& item1, const TListItem& item2) override;

 private:
  bool m_errors;
  int32_t m_preselected;
  int32_t m_code = 0;
};

class TDlgBrowseErrorSubCodes : public TDlgBrowseList {
 public:
  TDlgBrowseErrorSubCodes(TFormPresenter* owner, bool errors, int32_t code, int32_t subCode);
  // After OK the chosen pair, both 0 after None.
  int32_t Code() const { return m_code; }
  int32_t SubCode() const { return m_subCode; }

  // Fills the group box: "code TAB name" with the code as object.
  class CCodeIterator : public CTaviSystemErrWarnIterator {
   public:
    explicit CCodeIterator(TComboBoxState& box) : m_box(box) {}
    void Visit(int32_t code, const char* groupName) override;

   private:
    TComboBoxState& m_box;
  };
  // Fills the list: one group's rows or those of "All".
  class CSubCodeIterator : public CTaviSystemSubErrWarnIterator {
   public:
    CSubCodeIterator(TListViewState& list, bool all, int32_t code, int32_t subCode)
        : m_list(list), m_all(all), m_code(code), m_subCode(subCode) {}
    void Visit(int32_t code, const char* groupName, int32_t subCode, const char* text) override;

   private:
    TListViewState& m_list;
    bool m_all;
    int32_t m_code;     // the pair to select, 0 for none
    int32_t m_subCode;
  };

  // The sub-code of a row's caption: after the first ":", else the whole text; 0
  // when it is no decimal number.
  static int32_t SubCodeOf(const std::string& caption);

 protected:
  void FillList(TListViewState& listView, bool first) override;
  void TakeSelection(TListViewState& listView) override;
  void ClearSelection() override;
  int CompareItems(const TListItem& item1, const TListItem& item2) override;
  void FillCategories(TComboBoxState& comboBox) override;

 private:
  bool m_errors;
  int32_t m_preselectedCode;
  int32_t m_preselectedSubCode;
  int32_t m_code = 0;
  int32_t m_subCode = 0;
};

bool BrowseErrorCode(TFormPresenter* owner, bool errors, int32_t& code);
bool BrowseSystemErrorCode(TFormPresenter* owner, int32_t& code);
bool BrowseSystemWarningCode(TFormPresenter* owner, int32_t& code);
bool BrowseErrorSubCode(TFormPresenter* owner, bool errors, int32_t& code, int32_t& subCode);
bool BrowseSystemErrorSubCode(TFormPresenter* owner, int32_t& code, int32_t& subCode);
bool BrowseSystemWarningSubCode(TFormPresenter* owner, int32_t& code, int32_t& subCode);
