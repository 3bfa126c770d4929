#include "platform/actions/catalogue/catalogue_builder.h"

#include <string>

#include "platform/actions/catalogue/catalogue_steps.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

using catalogue_rows::TParameterRow;
using catalogue_rows::TTextRow;

void SetRowTexts(TPlxBaseNameInfo& entry, const TTextRow* texts) {
  if (texts) entry.SetTexts(texts->display_name, texts->description);
}

// The step of a class, a generic parameter or an enumeration value: the entry
// with its texts.
template <class Entry>
TPlxBaseNameInfoRef<Entry> TextStep(TPlxBaseNameInfoRef<Entry> entry, const TTextRow* texts) {
  SetRowTexts(*entry, texts);
  return entry;
}

// The parameter step: a copy of the parameter with its texts.
TPlxParameterInternalInfo ParameterStep(TPlxParameterInternalInfo& parameter, const TTextRow* texts) {
  SetRowTexts(parameter, texts);
  return parameter;
}

TPlxActionRef ActionStep(TPlxActionClassRef action_class, TPlxActionRef entry, const TTextRow* texts,
                         std::span<const TParameterRow> parameters) {
  entry->SetActionClass(action_class.Get());
  SetRowTexts(*entry, texts);
  for (const TParameterRow& row : parameters) {
    TPlxParameterInternalInfo parameter(row.name, row.type, row.domain, row.priority, row.enum_type,
                                        row.event_fields);
    entry->AddParameter(ParameterStep(parameter, row.texts));
  }
  return entry;
}

TPlxParameterRef MakeParameterEntry(TCatalogueEntryFactory& factory, const TParameterRow& row) {
  return TextStep(factory.Make<TPlxParameterInternalInfo>(row.name, row.type, row.domain, row.priority,
                                                          row.enum_type, row.event_fields),
                  row.texts);
}

// The pseudo-action that describes the event-data fields: class System, no texts of its own.
constexpr catalogue_rows::TActionRow kGeneralEventInfo{u"GeneralEventInfo", 0, 0, 0};

}  // namespace

TPlxActionRef MakeActionEntry(const TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory,
                              const TActionDefinition& definition) {
  const catalogue_rows::TActionRow& row = definition.row;
  TPlxActionRef entry = factory.Make<TPlxActionInternalInfo>(row.name, row.code, row.priority, 0);
  TPlxActionClassRef action_class = catalogue.FindActionClass(row.class_code);
  return ActionStep(std::move(action_class), std::move(entry), definition.texts, definition.parameters);
}

void BuildActionCatalogue(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory) {
  for (const catalogue_rows::TClassRow& row : catalogue_rows::ClassRows()) {
    catalogue.AddActionClass(
        TextStep(factory.Make<TPlxActionClassInternalInfo>(row.name, row.code, row.priority, 0), row.texts));
  }
  const auto actions = catalogue_rows::ActionRows();
  const auto definitions = catalogue_rows::DefinitionRows();
  for (size_t index = 0; index < actions.size(); ++index) {
    TActionDefinition definition{actions[index], nullptr, {}};
    if (index < definitions.size()) {
      definition.texts = definitions[index].texts;
      definition.parameters = definitions[index].parameters;
    }
    catalogue.AddAction(MakeActionEntry(catalogue, factory, definition));
  }
  catalogue.SetGeneralEventInfo(
      MakeActionEntry(catalogue, factory, {kGeneralEventInfo, nullptr, catalogue_rows::EventFieldRows()}));
  for (const TParameterRow& row : catalogue_rows::GenericParameterRows()) {
    catalogue.AddGenericParameter(MakeParameterEntry(factory, row));
  }
  for (const catalogue_rows::TEnumTypeRow& row : catalogue_rows::EnumTypeRows()) {
    catalogue.AddEnumType(MakeParameterKey(row.name), row.code);
  }
  for (const catalogue_rows::TEnumValueRow& row : catalogue_rows::EnumValueRows()) {
    catalogue.AddEnumValue(
        TextStep(factory.Make<TPlxEnumInternalInfo>(row.name, row.type_code, row.value), row.texts));
  }
}

void BuildActionCatalogue(TPlxActionCatalogue& catalogue) {
  TCatalogueEntryFactory factory;
  BuildActionCatalogue(catalogue, factory);
}

}  // namespace PlxPLC
