#pragma once

#include <cstdint>
#include <string>

#include "platform/actions/mrvtext/action_builder.h"
#include "platform/actions/mrvtext/mrv_tokens.h"

// The typed steps of the map entries.
//
// A restore step looks at the current token only. Without a token left, or
// when it has a label that the token's label does not equal (same length and
// equal after case folding), it does nothing and the token stays current.
// Otherwise it sets its parameter from the token and moves on to the next
// token. The Resource, DateTime and Guid steps swallow a value that does not
// parse or set and still move on; the other steps let failures through.
//
// A description step with a label prefix appends nothing when the action
// holds no value for its parameter; otherwise it appends the prefix (if any)
// and the value text, an unset value as the zero value of its type.

namespace PlxPLC {

// A token member read as the Int32 step reads it.
int32_t MrvNumberInt32(const std::u16string& text);
// The label comparison of the steps: equal length, equal after case folding.
bool MrvLabelEquals(const char16_t* label, const std::u16string& token_label);

void RestoreMediaChannelField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter,
                              const char16_t* label);
void RestoreTypeIdField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter);
void RestoreResourceField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreRectField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreStringField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreEnumField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label,
                      int32_t enum_type);
void RestoreInt32Field(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreInt64Field(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreDoubleField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreBoolField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreDateTimeField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter, const char16_t* label);
void RestoreGuidField(ActionBuilder& builder, TokenList& tokens, const char16_t* parameter);

void DescribeMediaChannelParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                                   const char16_t* prefix);
void DescribeTypeIdParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter);
void DescribeResourceParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                               const char16_t* prefix);
void DescribeRectParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix);
void DescribeStringParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                             const char16_t* prefix);
void DescribeInt32Parameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix);
void DescribeInt64Parameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix);
void DescribeDoubleParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                             const char16_t* prefix);
void DescribeBoolParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter, const char16_t* prefix);
void DescribeDateTimeParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter,
                               const char16_t* prefix);
void DescribeGuidParameter(ActionBuilder& builder, ItemList& items, const char16_t* parameter);

}  // namespace PlxPLC
