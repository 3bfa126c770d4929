// The data dialogs of an I/O client's resources: video inputs, video outputs,
// input contacts and output contacts, one resource or the selected rows of a
// caller's list at once. Nothing reaches the setup before OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setupmodel/resource_kind.h"

class TRessource;
class TRessourceList;

namespace DeviceText {
inline constexpr uint32_t OperationTrigger = 10100;
inline constexpr uint32_t OperationNormallyClosed = 10102;
inline constexpr uint32_t OperationNormallyOpen = 10104;
inline constexpr uint32_t OperationSabotage = 10105;
inline constexpr uint32_t DoubleID = 10140;
inline constexpr uint32_t DoubleName = 10142;
inline constexpr uint32_t NoDefaultTour = 10149;
inline constexpr uint32_t NoDefaultCycle = 10157;
inline constexpr uint32_t DefaultTourExpected = 11204;
inline constexpr uint32_t DefaultCycleExpected = 11206;
}  // namespace DeviceText

// The lowest and highest global id of a resource.
inline constexpr int32_t kMinGlobalID = 1;
inline constexpr int32_t kMaxGlobalID = 2000000000;
// The text of a field that stands for differing values.
inline constexpr const char* kMixedText = "***";

class TResourceDataDlg : public TFormPresenter {
 public:
  // The resource to edit and the caller's list: every selected row of it is
  // edited, in list order; more than one selected row is multiple edit.
  void Edit(TRessource* resource, TListViewState* sourceList);

  TRessource* Resource = nullptr;
  TListViewState* SourceList = nullptr;
  bool MultiEdit = false;

  void FormActivate() override;

  // The global id box steps to the next free id up (1) or down (-1).
  void StepGlobalID(int direction);

 protected:
  struct TNames {
    const char* Prefix;  // "B3_", "PID_", "POD_"
    const char* Ok;
    const char* Cancel;
  };
  TResourceDataDlg(const char* formName, const char* caption, TRessourceKind kind, TNames names, bool video);

  std::string Name(const char* control) const { return m_names.Prefix + std::string(control); }
  TCheckBoxState& Box(const char* control) { return Form().Get<TCheckBoxState>(Name(control)); }
  // Adds a labelled row at the next free place of the resource group.
  template <class T>
  T& AddRow(const char* control, const char* label);
  TCheckBoxState& AddFlag(const char* control, const char* caption);
  // Places the buttons below the last row; the end of every constructor.
  void FinishLayout();
  // The resources of the selected rows in multiple edit, else the edited one.
  std::vector<TRessource*> Targets() const;
  TRessourceList* GlobalList() const;
  // A flag box loaded from every target's flag.
  void LoadFlag(const char* control, const std::vector<TRessource*>& targets, bool (*flag)(TRessource&));
  // The box's state unless grey.
  static void WriteFlag(const TCheckBoxState& box, TRessource& target, void (*write)(TRessource&, bool));

  // The kind's own fields.
  virtual void LoadOwn(const std::vector<TRessource*>& targets) = 0;
  virtual bool CheckOwn() { return true; }
  virtual void WriteOwn(TRessource& target) = 0;

  bool m_video;
  // The list of default tours or cycles and its override box (video dialogs).
  void AddDefaultList(const char* list, const char* box, const char* label);
  void LoadDefaultList(const std::vector<TRessource*>& targets, uint32_t noneText, TRessourceList& choices,
                       TRessource* (*current)(TRessource&));
  bool CheckDefaultList(uint32_t expectedText);
  // The chosen entry's object (none for the "no default" entry).
  TRessource* ChosenDefault() const;
  std::string m_defaultList;
  std::string m_defaultBox;

 private:
  void OkClick();
  void GlobalIDKeyDown(TFormEvent& event);
  // The info box by id with the control focused; the dialog stays open.
  void Refuse(uint32_t textId, const std::string& focus);

  TRessourceKind m_kind;
  TNames m_names;
  int m_rowY = 20;
  int32_t m_startingID = 0;
};

class TBrillax3InputDataDlg : public TResourceDataDlg {
 public:
  TBrillax3InputDataDlg();

 protected:
  void LoadOwn(const std::vector<TRessource*>& targets) override;
  bool CheckOwn() override;
  void WriteOwn(TRessource& target) override;
};

class TBrillax3OutputDataDlg : public TResourceDataDlg {
 public:
  TBrillax3OutputDataDlg();

 protected:
  void LoadOwn(const std::vector<TRessource*>& targets) override;
  bool CheckOwn() override;
  void WriteOwn(TRessource& target) override;
};

class TPhoenixInputDataDlg : public TResourceDataDlg {
 public:
  TPhoenixInputDataDlg();

 protected:
  void LoadOwn(const std::vector<TRessource*>& targets) override;
  void WriteOwn(TRessource& target) override;
};

class TPhoenixOutputDataDlg : public TResourceDataDlg {
 public:
  TPhoenixOutputDataDlg();

 protected:
  void LoadOwn(const std::vector<TRessource*>&) override {}
  void WriteOwn(TRessource&) override {}
};
