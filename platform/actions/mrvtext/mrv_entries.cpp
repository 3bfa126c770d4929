#include "platform/actions/mrvtext/mrv_entries.h"

#include "platform/actions/model/text_form.h"
#include "platform/actions/mrvtext/mrv_steps.h"

namespace PlxPLC {

const char16_t* MrvKindName(TMrvKind kind) {
  switch (kind) {
    case TMrvKind::MediaChannel:
      return u"MediaChannel";
    case TMrvKind::TypeId:
      return u"TypeId";
    case TMrvKind::Resource:
      return u"Resource";
    case TMrvKind::Rect:
      return u"Rect";
    case TMrvKind::String:
      return u"String";
    case TMrvKind::Enum:
      return u"Enum";
    case TMrvKind::Int32:
      return u"Int32";
    case TMrvKind::Int64:
      return u"Int64";
    case TMrvKind::Double:
      return u"Double";
    case TMrvKind::Bool:
      return u"Bool";
    case TMrvKind::DateTime:
      return u"DateTime";
    case TMrvKind::Guid:
      return u"Guid";
  }
  return u"";
}

void RunRestoreSteps(std::span<const TMrvStep> steps, ActionBuilder& builder, TokenList& tokens) {
  for (const TMrvStep& step : steps) {
    const char16_t* parameter = step.parameter;
    const char16_t* label = step.label;
    switch (step.kind) {
      case TMrvKind::MediaChannel:
        RestoreMediaChannelField(builder, tokens, parameter, label);
        break;
      case TMrvKind::TypeId:
        RestoreTypeIdField(builder, tokens, parameter);
        break;
      case TMrvKind::Resource:
        RestoreResourceField(builder, tokens, parameter, label);
        break;
      case TMrvKind::Rect:
        RestoreRectField(builder, tokens, parameter, label);
        break;
      case TMrvKind::String:
        RestoreStringField(builder, tokens, parameter, label);
        break;
      case TMrvKind::Enum:
        RestoreEnumField(builder, tokens, parameter, label, step.enum_type);
        break;
      case TMrvKind::Int32:
        RestoreInt32Field(builder, tokens, parameter, label);
        break;
      case TMrvKind::Int64:
        RestoreInt64Field(builder, tokens, parameter, label);
        break;
      case TMrvKind::Double:
        RestoreDoubleField(builder, tokens, parameter, label);
        break;
      case TMrvKind::Bool:
        RestoreBoolField(builder, tokens, parameter, label);
        break;
      case TMrvKind::DateTime:
        RestoreDateTimeField(builder, tokens, parameter, label);
        break;
      case TMrvKind::Guid:
        RestoreGuidField(builder, tokens, parameter);
        break;
    }
  }
}

void RunDescriptionSteps(std::span<const TMrvStep> steps, ActionBuilder& builder, ItemList& items) {
  for (const TMrvStep& step : steps) {
    const char16_t* parameter = step.parameter;
    const char16_t* prefix = step.label;
    switch (step.kind) {
      case TMrvKind::MediaChannel:
        DescribeMediaChannelParameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::TypeId:
        DescribeTypeIdParameter(builder, items, parameter);
        break;
      case TMrvKind::Resource:
        DescribeResourceParameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::Rect:
        DescribeRectParameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::String:
        DescribeStringParameter(builder, items, parameter, prefix);
        break;
      // Enumerations are written as their numbers.
      case TMrvKind::Enum:
      case TMrvKind::Int32:
        DescribeInt32Parameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::Int64:
        DescribeInt64Parameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::Double:
        DescribeDoubleParameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::Bool:
        DescribeBoolParameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::DateTime:
        DescribeDateTimeParameter(builder, items, parameter, prefix);
        break;
      case TMrvKind::Guid:
        DescribeGuidParameter(builder, items, parameter);
        break;
    }
  }
}

void RunRestoreEntry(const TMrvEntry& entry, ActionBuilder& builder, TokenList& tokens) {
  builder.CreateByName(entry.creates);
  try {
    if (entry.hooks != nullptr && entry.hooks->restore != nullptr) {
      entry.hooks->restore(entry, builder, tokens);
    } else {
      RunRestoreSteps(entry.RestoreSteps(), builder, tokens);
    }
  } catch (...) {
    builder.Release();
    throw;
  }
}

void RunDescriptionEntry(const TMrvEntry& entry, ActionBuilder& builder, DescriptionContext& context) {
  context.MrvName = entry.key;
  if (entry.hooks != nullptr && entry.hooks->describe != nullptr) {
    entry.hooks->describe(entry, builder, context);
  } else {
    RunDescriptionSteps(entry.DescriptionSteps(), builder, context.Items);
  }
}

std::u16string MrvStepText(const TMrvStep& step) {
  std::u16string text = step.parameter;
  text += u' ';
  text += MrvKindName(step.kind);
  if (step.label != nullptr) text += u" " + QuotedFormText(step.label);
  if (step.kind == TMrvKind::Enum) text += u" " + DecimalFormText(step.enum_type);
  return text;
}

std::u16string MrvStepsText(std::span<const TMrvStep> steps) {
  if (steps.empty()) return u"-";
  std::u16string text;
  for (const TMrvStep& step : steps) {
    if (!text.empty()) text += u"; ";
    text += MrvStepText(step);
  }
  return text;
}

}  // namespace PlxPLC
