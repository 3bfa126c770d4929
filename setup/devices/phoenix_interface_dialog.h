// TPhoenixIfDlg: an I/O client's field-bus interface: active flag,
// description, the controller board and the input and output contacts of all
// its segments, added a component (an I/O module) at a time through
// TAddControllerDlg, edited, activated and removed at once (OK writes only
// the interface's own fields).
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/devices/interface_dialog.h"
#include "setup/devices/list_dialog_support.h"

class CPhoenixInterface;
class TFormRegistry;
class TInputContact;
class TOutputContact;

// "Add component": the module type with its numbers of inputs and outputs
// and the offsets (first local ids) of both, proposed after the contacts the
// interface has.
class TAddControllerDlg : public TFormPresenter {
 public:
  struct TComponent {
    const char* Text;
    int Inputs;
    int Outputs;
  };
  static constexpr TComponent kComponents[] = {
      {"DAVI 32", 32, 0}, {"DAVI 16", 16, 0}, {"DAVO 32", 0, 32}, {"DAVO 16", 0, 16}, {"DAVIO 16", 16, 16}};
  static constexpr int kOffsetStep = 16;

  TAddControllerDlg();
  void SetInterface(CPhoenixInterface* iface) { m_iface = iface; }

  int InputOffset() const;
  int OutputOffset() const;
  // The number fields' texts in decimal; 0 for another text.
  int NumberOfInputs() const;
  int NumberOfOutputs() const;

  // The offset proposed after the local ids of one kind's contacts in walk
  // order: 1 when there are none or the first is not 1, else the next number
  // above the last that is 1 more than a multiple of 16.
  static int ProposedOffset(const std::vector<int32_t>& localIds);

 protected:
  void FormActivate() override;

 private:
  void TypeChange();
  CPhoenixInterface* m_iface = nullptr;
};

class TPhoenixIfDlg : public TFormPresenter, public IInterfaceDialog {
 public:
  enum TPage : int { Inputs = 0, Outputs = 1 };
  static constexpr const char* kPages = "PI_PC_InputOutput";
  static constexpr int kBoards = 4;

  // The add-component and data dialogs come from the registry.
  explicit TPhoenixIfDlg(const TFormRegistry* forms);

  // Interfaces of another type are not taken.
  void SetInterface(CKC0_SO_Interface* iface) override;
  CPhoenixInterface* Interface() const { return m_iface; }

  // Refills both lists over all segments; the given contact's item (or the
  // list's first) carries the focus mark.
  void RefreshLists(TInputContact* input, TOutputContact* output);
  void AddComponent();
  void EditSelected(int page);
  void RemoveSelected(int page);

  TResourcePages& Pages() { return m_pages; }

 protected:
  void FormActivate() override;

 private:
  void AddPage(int page, const char* sheet, const char* caption, const char* list, const char* remove,
               const char* edit, const char* menu);
  void FillItem(TListItem& item, int page);
  void Confirm();

  const TFormRegistry* m_forms;
  CPhoenixInterface* m_iface = nullptr;
  TResourcePages m_pages{*this, kPages, "PI_CB_Enabled"};
};
