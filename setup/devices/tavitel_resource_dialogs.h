// The settings dialogs of a TaviTel interface's MDask keys and illuminators:
// one object in single mode (checked and written on OK), several in multi
// mode.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_presenter.h"

class TInputContact;
class TIlluminator;
class TRessource;
class TRessourceList;
struct TListViewState;

// The common part: the read-only client and interface header, and the global
// id field whose spin buttons and Up/Down keys step to the next free id.
class TTaviTelEditDlg : public TFormPresenter {
 protected:
  TTaviTelEditDlg(const char* formName, const char* prefix);
  std::string Name(const char* control) const { return m_prefix + control; }
  // The header rows in a group of their own.
  void AddHeader(class TDialogRows& rows);
  void ShowHeader(const TRessource* object);
  // Binds Enter, Escape, Up and Down of the global id field and its spin buttons.
  void BindGlobalID(const std::string& ok);
  // Shows the information box, focuses the control and keeps the dialog open.
  void Refuse(uint32_t textId, const std::string& focus);
  virtual void Confirm() = 0;
  // The global id the step takes from value; value itself when none.
  virtual int32_t StepGlobalID(int32_t value, int direction) = 0;

 private:
  std::string m_prefix;
};

// "MDask VS settings": one key (an input contact) or several.
class TTaviTelMDaskDlg : public TTaviTelEditDlg {
 public:
  TTaviTelMDaskDlg();
  void SetUpSingle(TInputContact* contact);
  // The first selected key; whether some are active; whether all are alike.
  void SetUpMulti(TInputContact* first, bool someActive, bool allAlike);
  void FormActivate() override;

  // Multi mode read-back: the active value, whether it is determined (not
  // grey), the description and whether it was changed (not "***").
  bool Active() const;
  bool ActiveDetermined() const;
  std::string Description() const;
  bool DescriptionChanged() const;

 private:
  void Confirm() override;
  int32_t StepGlobalID(int32_t value, int direction) override;
  TRessourceList* GlobalList() const;
  TInputContact* m_contact = nullptr;
  bool m_multi = false;
};

// "Illuminator settings": one illuminator or the selected rows of the
// caller's list.
class TTaviTelILDlg : public TTaviTelEditDlg {
 public:
  TTaviTelILDlg();
  // The illuminator of the first selected row; the caller's list: every
  // selected row is written; more than one is multi mode.
  void Edit(TIlluminator* illuminator, TListViewState* list);
  void FormActivate() override;

 private:
  void Confirm() override;
  int32_t StepGlobalID(int32_t value, int direction) override;
  TRessourceList* GlobalList() const;
  TIlluminator* m_illuminator = nullptr;
  TListViewState* m_list = nullptr;
  bool m_multi = false;
};
