// The settings dialogs of a TaviTel interface's MDask keys and illuminators:
// one object in single mode (checked and written on OK), several in multi
// mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogs/common/form_presenter.h"

class TInputContact;
class TIlluminator;
class TRessource;
class TRessourceList;
struct TListViewState;

// Keys or illuminators out of their lists for the time being that the
// interface dialog's Cancel puts back: until then no other may take their
// global ids or names.
class TWithheldResources {
 public:
  TWithheldResources() = default;
  explicit TWithheldResources(std::vector<const TRessource*> resources) : m_resources(std::move(resources)) {}
  bool HasGlobalID(int32_t id) const;
  // Without regard to case, as the lists compare names.
  bool HasName(std::string_view name) const;
  // The highest global id plus one; 1 when none is withheld.
  int32_t NextGlobalID() const;

 private:
  std::vector<const TRessource*> m_resources;
};

// The first global id from candidate up to top that neither the list nor the
// withheld resources hold; 0 when there is none.
int32_t FreeGlobalID(TRessourceList& list, const TWithheldResources& withheld, int64_t candidate, int64_t top);
// The proposal for a new resource: above every id of the list and the withheld ones.
int32_t NextGlobalID(TRessourceList& list, const TWithheldResources& withheld);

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
  // After a step of the spin buttons or keys.
  virtual void GlobalIDStepped() {}
  // The next id from value by step that neither the list nor the withheld
  // resources use (own counts as free); value when the range ends first.
  int32_t StepToFree(TRessourceList& list, int32_t value, int32_t step, int32_t own) const;
  // Global id or name of another resource of the list, or of a withheld one.
  bool GlobalIDTaken(TRessourceList* list, int32_t id, const TRessource* own) const;
  bool NameTaken(TRessourceList* list, std::string_view name, const TRessource* own) const;
  // The withheld resources belong to the caller's showing only.
  void FormClose() override { m_withheld = {}; }

  TWithheldResources m_withheld;

 private:
  std::string m_prefix;
};

// "MDask VS settings": one key (an input contact) or several.
class TTaviTelMDaskDlg : public TTaviTelEditDlg {
 public:
  TTaviTelMDaskDlg();
  // withheld: the keys the interface dialog removed, whose ids and names stay taken.
  void SetUpSingle(TInputContact* contact, TWithheldResources withheld = {});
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
  // selected row is written; more than one is multi mode. withheld: the
  // illuminators the interface dialog removed, whose ids and names stay taken.
  void Edit(TIlluminator* illuminator, TListViewState* list, TWithheldResources withheld = {});
  void FormActivate() override;

 private:
  void Confirm() override;
  int32_t StepGlobalID(int32_t value, int direction) override;
  TRessourceList* GlobalList() const;
  TIlluminator* m_illuminator = nullptr;
  TListViewState* m_list = nullptr;
  bool m_multi = false;
};

class CQX_MappedIDs;
class TRessourceLink;
class TVideoInputLink;
class TVideoOutputLink;

// "Video input mapping settings" / "Video output mapping settings": one
// mapping checked and written on OK, or several whose values the caller reads
// back.
class TTaviTelMappingDlg : public TTaviTelEditDlg {
 public:
  void FormActivate() override;
  bool Active() const;
  bool ActiveDetermined() const;

 protected:
  TTaviTelMappingDlg(const char* formName, const char* caption, bool inputs);
  void SetUpSingleLink(TRessourceLink* link, const CQX_MappedIDs* table);
  void SetUpMultiLink(TRessourceLink* first);
  static void ShowMulti(TCheckBoxState& box, bool some, bool alike);
  // Before the write: false keeps the dialog open.
  virtual bool CheckSingle(int32_t /*globalId*/) { return true; }
  virtual void WriteSingle(int32_t globalId) = 0;
  TRessourceList* GlobalList() const;
  TRessourceLink* m_link = nullptr;

 private:
  void Confirm() override;
  int32_t StepGlobalID(int32_t value, int direction) override;
  void GlobalIDStepped() override { ShowTarget(); }
  void ShowTarget();
  void BrowseClick();
  bool m_inputs;
  bool m_multi = false;
  const CQX_MappedIDs* m_table = nullptr;
};

class TTaviTelVILDlg : public TTaviTelMappingDlg {
 public:
  TTaviTelVILDlg();
  void SetUpSingle(TVideoInputLink* link, const CQX_MappedIDs* table);
  void SetUpMulti(TVideoInputLink* first, bool someActive, bool activeAlike, bool somePTZ, bool ptzAlike);
  bool PTZ() const;
  bool PTZDetermined() const;

 private:
  bool CheckSingle(int32_t globalId) override;
  void WriteSingle(int32_t globalId) override;
};

class TVideoInput;
namespace DeviceText {
inline constexpr uint32_t PTZHeld = 10204;
inline constexpr uint32_t ChangeIt = 10904;
inline constexpr uint32_t VideoInputKind = 10652;
inline constexpr uint32_t VideoOutputKind = 10654;
inline constexpr uint32_t DigitalInputKind = 10655;
inline constexpr uint32_t DigitalOutputKind = 10656;
}  // namespace DeviceText

// Whether the mapping of the local id may take the PTZ head of the input that
// another interface's mapping holds: Yes and No, and Cancel, No to all and Yes
// to all for several; answers the modal result.
int PTZQuestion(int32_t localId, const TVideoInput& input, const TVideoInputLink& holder, bool several);

class TTaviTelVOLDlg : public TTaviTelMappingDlg {
 public:
  TTaviTelVOLDlg();
  void SetUpSingle(TVideoOutputLink* link, const CQX_MappedIDs* table);
  void SetUpMulti(TVideoOutputLink* first, bool someActive, bool activeAlike);

 private:
  void WriteSingle(int32_t globalId) override;
};
