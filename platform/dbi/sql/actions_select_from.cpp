// Actions of the select list, the FROM list with its joins, ORDER BY and the
// end of WHERE.
#include <optional>

#include "platform/dbi/sql/compiler.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/text_case.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return UpperName(a) == UpperName(b);
}

// Slot `index` := the identifier; it must name one of the two join tables.
bool JoinSideTable(CActionContext& c, int index) {
  CParseState& s = c.State;
  s.SetSlot(index, s.token.ident);
  if (SameName(s.Slot(index), s.Slot(0)) || SameName(s.Slot(index), s.Slot(1))) return true;
  c.Fail(kErrJoinErr2);
  return false;
}

void AddJoinFields(CActionContext& c) {
  CParseState& s = c.State;
  s.SetSlot(5, s.token.ident);
  CFieldDef* left = c.Catalog.FindField(s.Slot(2), s.Slot(3));
  CFieldDef* right = c.Catalog.FindField(s.Slot(4), s.Slot(5));
  if (left == nullptr || right == nullptr) return c.Fail(kErrInvalidField);
  if (left->Type != kTypeInt64 || right->Type != kTypeInt64) return c.Fail(kErrIncompTypes);
  if (left->NonKey != 0 && right->NonKey != 0) return c.Fail(kErrMissPrimKey);
  if (left->NonKey != 0) std::swap(left, right);
  if (!c.Analysis.AddJoin(left, right, s.join_kind, s.Slot(1))) return c.Fail(kErrDuplicJoin);
  s.ResetRegisters();
}

}  // namespace

bool SelectFromAction(int32_t action, CActionContext& c) {
  CParseState& s = c.State;
  CSelectAnalysis& a = c.Analysis;
  switch (action) {
    case 57:
      a.SelectAll = true;
      break;
    case 41:
      s.ResetRegisters();
      s.SetSlot(0, s.token.ident);
      break;
    case 59:
      if (!a.AddSelectItem(std::nullopt, s.Slot(0))) c.Fail(kErrInvalidField);
      s.ResetRegisters();
      break;
    case 60:
      if (!a.AddSelectItem(s.Slot(0), s.token.ident)) c.Fail(kErrInvalidField);
      s.ResetRegisters();
      break;
    case 61:
      if (!a.AddAllFieldsItem(s.Slot(0))) c.Fail(kErrUnknownTable);
      s.ResetRegisters();
      break;
    case 58:
      if (!a.BuildResultColumns()) {
        c.Fail(kErrInvalSelField);
      } else {
        int32_t error_class = kErrNoErr;
        if (!a.OrderJoins(error_class)) c.Fail(error_class);
      }
      break;
    case 46:
      if (!a.AddTable(s.token.ident)) c.Fail(kErrUnknownTable);
      s.ResetRegisters();
      s.SetSlot(0, s.token.ident);
      break;
    case 52:
      s.join_kind = kJoinLeft;
      break;
    case 53:
      s.join_kind = kJoinRight;
      break;
    case 56:
      if (s.join_kind != kJoinLeft && s.join_kind != kJoinRight) c.Fail(kErrWrongOuter);
      break;
    case 54:
      if (s.join_kind != kJoinLeft && s.join_kind != kJoinRight) s.join_kind = kJoinInner;
      break;
    case 55:
      if (s.join_kind == kJoinLeft || s.join_kind == kJoinRight) c.Fail(kErrOuterJoin);
      break;
    case 47:
      if (!a.AddTable(s.token.ident)) return c.Fail(kErrUnknownTable), true;
      s.SetSlot(1, s.token.ident);
      if (SameName(s.Slot(1), s.Slot(0))) c.Fail(kErrJoinErr1);
      break;
    case 48:
      JoinSideTable(c, 2);
      break;
    case 49:
      s.SetSlot(3, s.token.ident);
      if (c.Catalog.FindField(s.Slot(2), s.Slot(3)) == nullptr) c.Fail(kErrInvalidField);
      break;
    case 50:
      if (JoinSideTable(c, 4) && SameName(s.Slot(4), s.Slot(2))) c.Fail(kErrJoinErr1);
      break;
    case 51:
      AddJoinFields(c);
      break;
    case 42:
      s.SetSlot(1, s.token.ident);
      break;
    case 43:
      s.ascending = 1;
      break;
    case 44:
      s.ascending = 0;
      break;
    case 45: {
      uint32_t field_id = 0;
      int32_t type = 0;
      const bool qualified = !s.Slot(1).empty();
      const std::optional<std::string_view> table = qualified ? std::optional(s.Slot(0)) : std::nullopt;
      if (!a.ResolveField(table, qualified ? s.Slot(1) : s.Slot(0), s.ascending, kOrderList, &field_id, &type)) {
        c.Fail(kErrInvalidField);
      }
      break;
    }
    case 62:
      if (c.Program.Stack.size() != 1) {
        c.Fail(kErrStackError);
      } else if (c.Program.Stack.back().Type != kTypeBool) {
        c.Fail(kErrInvalRsltType);
      } else {
        c.Program.Stack.pop_back();
      }
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace Zantor::Sql
