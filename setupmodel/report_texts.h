// Report texts: numbered texts that alarms and actions refer to. The text is
// kept in the description.
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/resource.h"
#include "setupmodel/resource_list.h"

class CReportText : public TRessource {
 public:
  // The text id is both local and global id.
  CReportText(TRessourceOwner* owner, int32_t textId, std::string name, std::string text, bool enabled);

  static CReportText* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  const std::string& GetText() const { return GetDescription(); }
};

class CReportTextList : public TRessourceListOf<CReportText> {
 public:
  CReportTextList(TRessourceOwner* context, TSetupRessources* setup)
      : TRessourceListOf(context, setup, true, nullptr) {}
};
