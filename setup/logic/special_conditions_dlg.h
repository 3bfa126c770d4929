// TSpecialConditionsDlg ("Special conditions"): the condition set of the
// current setup, kept there as the condition engine's document, with the names
// of its disabled templates and instances. The engine lives from the form's
// creation to its destruction; each showing imports the setup's text again.
// TSpecialConditionsWarningsDlg shows what an import reported.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_presenter.h"

class TFormRegistry;
class TTaviConditionsSetupObject;
struct TTreeNode;

// Name lists compared without regard to case, duplicates ignored.
struct TConditionNameLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};
using TConditionNameList = std::set<std::string, TConditionNameLess>;

// The state a tree node shows (its image).
enum TConditionImage : int { ConditionEnabled = 0, ConditionBelowDisabled = 1, ConditionDisabled = 2 };

class TSpecialConditionsWarningsDlg : public TFormPresenter {
 public:
  TSpecialConditionsWarningsDlg();
  // The text's lines into the memo.
  void SetWarnings(const std::string& text);
};

class TSpecialConditionsDlg : public TFormPresenter {
 public:
  static constexpr uint64_t kMaxImportSize = 10485760;
  // Every row of an instance file becomes part of the conditions, which an XML
  // import takes up to kMaxImportSize: a larger instance file could never fit.
  static constexpr uint64_t kMaxInstanceFileSize = kMaxImportSize;

  // forms: where the warnings dialog is found (none: warnings are not shown).
  explicit TSpecialConditionsDlg(const TFormRegistry* forms);
  ~TSpecialConditionsDlg() override;

  static int ImageOf(const TTreeNode& node);
  const TConditionNameList& TemplateNames() const { return m_templates; }
  const TConditionNameList& InstanceNames() const { return m_instances; }
  // The text the last import reported.
  const std::string& Warnings() const { return m_warnings; }

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  TTaviConditionsSetupObject* Conditions() const;
  // Imports the text into the engine with the report collected.
  void ImportText(const std::string& text);
  void ShowWarnings();
  void RebuildTree();
  void SetEnabled(bool on);
  // The template node of the selection (an instance's parent); none for the root.
  TTreeNode* SelectedTemplate();
  void SelectTemplate(const std::string& name);
  // The model's text becomes the engine's export; then imported and shown again.
  void StoreEngineSet(bool showWarnings, const std::string& templateName);
  void ClearConditions();
  void ImportFile();
  void ExportFile();
  // The selection's template and the instance file chosen for it.
  bool ChooseInstanceFile(bool save, std::string& templateName, TFileDialogRequest& request);
  void ImportInstances();
  void ExportInstances();
  void DeleteInstances();
  void TreeContextPopup(TFormEvent& event);

  const TFormRegistry* m_forms;
  bool m_engine = false;
  std::string m_warnings;
  TConditionNameList m_templates;
  TConditionNameList m_instances;
  TConditionNameList m_disabledTemplates;
  TConditionNameList m_disabledInstances;
  std::string m_lastOpenFolder;
  std::string m_lastSaveFolder;
};

// Registers "TSpecialConditionsDlg" and "TSpecialConditionsWarningsDlg".
void RegisterSpecialConditionsForms(TFormRegistry& registry);
