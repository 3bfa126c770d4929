#include "setupmodel/report_texts.h"

#include <utility>

#include "setupmodel/setup_values.h"

CReportText::CReportText(TRessourceOwner* owner, int32_t textId, std::string name, std::string text, bool enabled)
    : TRessource(owner, textId, textId, std::move(name), std::move(text), enabled, TRessourceKind::ReportText) {}

CReportText* CReportText::CreateFromNode(TRessourceOwner* owner, TSetupRessources* /*setup*/, const TQsmRegNode& node) {
  int32_t id = 0;
  std::string name;
  std::string text;
  bool enabled = false;
  TSetupValueReader r(node);
  if (!(r.Int("TextID", id) && r.Text("Name", name) && r.Text("ReportText", text) && r.Bool("Enabled", enabled)))
    return nullptr;
  return new CReportText(owner, id, std::move(name), std::move(text), enabled);
}

void CReportText::Save(TQsmRegNode& node) const {
  node.WriteInt("TextID", GetGlobalID());
  node.WriteString("Name", GetName());
  node.WriteString("ReportText", GetText());
  node.WriteBool("Enabled", IsEnabled());
}
