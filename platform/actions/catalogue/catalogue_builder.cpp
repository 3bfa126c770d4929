#include "platform/actions/catalogue/catalogue_builder.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/actions/catalogue/catalogue_steps.h"
#include "framework/base/text_convert.h"
#include "platform/actions/model/form_constants.h"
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

namespace {

void AddClass(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory, const catalogue_rows::TClassRow& row) {
  catalogue.AddActionClass(
      TextStep(factory.Make<TPlxActionClassInternalInfo>(row.name, row.code, row.priority, 0), row.texts));
}

// The action row at `index` with the definition row of the same position.
void AddAction(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory, size_t index) {
  const auto definitions = catalogue_rows::DefinitionRows();
  TActionDefinition definition{catalogue_rows::ActionRows()[index], nullptr, {}};
  if (index < definitions.size()) {
    definition.texts = definitions[index].texts;
    definition.parameters = definitions[index].parameters;
  }
  catalogue.AddAction(MakeActionEntry(catalogue, factory, definition));
}

// GeneralEventInfo and the generic parameters.
void AddEventDescription(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory) {
  catalogue.SetGeneralEventInfo(
      MakeActionEntry(catalogue, factory, {kGeneralEventInfo, nullptr, catalogue_rows::EventFieldRows()}));
  for (const TParameterRow& row : catalogue_rows::GenericParameterRows()) {
    catalogue.AddGenericParameter(MakeParameterEntry(factory, row));
  }
}

void AddEnumValue(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory,
                  const catalogue_rows::TEnumValueRow& row) {
  catalogue.AddEnumValue(TextStep(factory.Make<TPlxEnumInternalInfo>(row.name, row.type_code, row.value), row.texts));
}

// The position of the row named `name`; raises when there is none.
template <class Row>
size_t RowIndex(std::span<const Row> rows, std::u16string_view name) {
  for (size_t index = 0; index < rows.size(); ++index) {
    if (rows[index].name == name) return index;
  }
  throw std::invalid_argument("no catalogue row named " + Zantor::WideToUtf8(name));
}

}  // namespace

void BuildActionCatalogue(TPlxActionCatalogue& catalogue, TCatalogueEntryFactory& factory) {
  for (const catalogue_rows::TClassRow& row : catalogue_rows::ClassRows()) AddClass(catalogue, factory, row);
  for (size_t index = 0; index < catalogue_rows::ActionRows().size(); ++index) AddAction(catalogue, factory, index);
  AddEventDescription(catalogue, factory);
  for (const catalogue_rows::TEnumTypeRow& row : catalogue_rows::EnumTypeRows()) {
    catalogue.AddEnumType(MakeParameterKey(row.name), row.code);
  }
  for (const catalogue_rows::TEnumValueRow& row : catalogue_rows::EnumValueRows()) AddEnumValue(catalogue, factory, row);
}

void BuildActionCatalogue(TPlxActionCatalogue& catalogue, const TCatalogueSelection& selection) {
  const auto classes = catalogue_rows::ClassRows();
  const auto actions = catalogue_rows::ActionRows();
  const auto types = catalogue_rows::EnumTypeRows();
  std::vector<size_t> class_rows, action_rows, type_rows;
  for (std::u16string_view name : selection.classes) class_rows.push_back(RowIndex(classes, name));
  for (std::u16string_view name : selection.actions) action_rows.push_back(RowIndex(actions, name));
  for (std::u16string_view name : selection.enum_types) type_rows.push_back(RowIndex(types, name));

  TCatalogueEntryFactory factory;
  for (size_t index : class_rows) AddClass(catalogue, factory, classes[index]);
  for (size_t index : action_rows) AddAction(catalogue, factory, index);
  AddEventDescription(catalogue, factory);
  std::vector<int32_t> type_codes{kBoolEnumType};
  for (size_t index : type_rows) {
    catalogue.AddEnumType(MakeParameterKey(types[index].name), types[index].code);
    type_codes.push_back(types[index].code);
  }
  for (const catalogue_rows::TEnumValueRow& row : catalogue_rows::EnumValueRows()) {
    if (std::find(type_codes.begin(), type_codes.end(), row.type_code) != type_codes.end()) {
      AddEnumValue(catalogue, factory, row);
    }
  }
}

void BuildActionCatalogue(TPlxActionCatalogue& catalogue) {
  TCatalogueEntryFactory factory;
  BuildActionCatalogue(catalogue, factory);
}

}  // namespace PlxPLC
