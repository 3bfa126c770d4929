// The statement graph (nodes 0 to 109) and the expression graph (nodes 110 to
// 281) of the language, laid out from their rules.
#include "platform/dbi/sql/graph_builder.h"
#include "platform/dbi/sql/language.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

// Keyword token ids.
enum : int32_t {
  kSelect = 1, kFrom = 3, kWhere = 4, kJoin = 6, kAnd = 7, kOr = 8, kOrder = 13, kBy = 14, kAsc = 15,
  kDesc = 16, kTrue = 17, kFalse = 18, kNot = 19, kCurrentDate = 20, kCurrentTime = 21, kExtractYear = 22,
  kUpper = 29, kIs = 30, kNull = 31, kLike = 32, kOn = 33, kLeft = 34, kRight = 35, kOuter = 36, kWith = 37,
  kIn = 38, kTo = 39, kBetween = 40, kNotOpt = 41, kUtc = 42, kGmt = 43, kLocal = 44, kExist = 45, kValue = 46,
};

enum StatementRule { kStatement, kSelectItem, kFromItem, kOrderItem, kCondition, kConstant, kValueElement };

enum ExpressionRule {
  kExpression, kAndTerm, kRelation, kRange, kInList, kInElement, kInConstant, kSum, kTerm, kConcatenation,
  kPrimary, kXmlCall, kFunction,
};

// "exist" "(" STR ")" | "value" "(" STR "," STR ")" in both graphs.
TRuleItem XmlMethodRule() {
  return Choice({Seq({Tok(kExist), Tok(kTokOpen), Tok(kTokStr, 106), Tok(kTokClose)}),
                 Seq({Tok(kValue), Tok(kTokOpen), Tok(kTokStr, 107), Tok(kTokComma), Tok(kTokStr, 108),
                      Tok(kTokClose)})});
}

TRuleItem TimeZone() {
  return Choice({Tok(kUtc, 103), Tok(kGmt, 103), Tok(kLocal, 104)});
}

// Rules used at one place are laid out there; the others are sub-graphs.
void BuildStatementGraph(CSQLLanguage& language) {
  CGraphBuilder g(language, CSQLLanguage::kStatementGraph, CSQLLanguage::kExpressionGraph);
  const TRuleItem head = Seq({Opt({Tok(kNotOpt, 101)}), Tok(kSelect)});
  const TRuleItem select_list =
      Choice({Tok(kTokStar, 57), Seq({Call(kSelectItem), Rep({Tok(kTokComma), Call(kSelectItem)})})});
  const TRuleItem from_list = Seq({Call(kFromItem), Rep({Tok(kTokComma), Call(kFromItem)}), Eps(58)});
  const TRuleItem join_spec = Seq({Tok(kTokIdent, 47), Tok(kOn), Tok(kTokIdent, 48), Tok(kTokDot), Tok(kTokIdent, 49),
                                   Tok(kTokEqual), Tok(kTokIdent, 50), Tok(kTokDot), Tok(kTokIdent, 51)});
  const TRuleItem order_list = Seq({Call(kOrderItem), Rep({Tok(kTokComma), Call(kOrderItem)})});
  const TRuleItem condition_list = Seq({Call(kCondition), Rep({Tok(kAnd, 79), Call(kCondition)}), Eps(96)});
  const TRuleItem condition_field =
      Choice({Seq({Tok(kTokIdent, 77), Tok(kTokDot), Tok(kTokIdent, 78), Opt({Tok(kTokDot), XmlMethodRule()})}),
              Seq({TimeZone(), Tok(kTokOpen), Tok(kTokIdent, 77), Tok(kTokDot), Tok(kTokIdent, 78), Tok(kTokClose)})});
  const TRuleItem condition_op = Choice({Tok(kTokEqual, 80), Tok(kTokNotEqual, 81), Tok(kTokLessEqual, 82),
                                         Tok(kTokGreaterEqual, 83), Tok(kTokLess, 84), Tok(kTokGreater, 85)});
  const TRuleItem value_list =
      Seq({Tok(kTokOpen), Call(kValueElement), Rep({Tok(kTokComma), Call(kValueElement)}), Tok(kTokClose)});
  const TRuleItem interval = Seq({Choice({Tok(kTokOpen, 91), Tok(kTokBracketOpen)}), Call(kConstant),
                                  Tok(kTokComma, 94), Call(kConstant),
                                  Choice({Tok(kTokClose, 92), Tok(kTokBracketClose, 95)})});
  const TRuleItem condition_test =
      Choice({Seq({condition_op, Call(kConstant)}), Seq({Tok(kIs, 86), Opt({Tok(kNot, 87)}), Tok(kNull)}),
              Seq({Opt({Tok(kNot, 88)}), Choice({Seq({Tok(kIn, 89), value_list}), Seq({Tok(kBetween, 90), interval})})})});
  g.Rule(kStatement, Seq({head, select_list, Tok(kFrom), from_list,
                          Opt({Tok(kWhere), CallNode(CSQLLanguage::kExpressionGraph), Eps(62)}),
                          Opt({Tok(kOrder), Tok(kBy), order_list}),
                          Choice({Seq({Tok(kWith, 76), condition_list}), Eps(0)})}));
  g.Rule(kSelectItem, Seq({Tok(kTokIdent, 41),
                           Choice({Seq({Tok(kTokDot), Choice({Tok(kTokStar, 61), Tok(kTokIdent, 60)})}), Eps(59)})}));
  g.Rule(kFromItem, Seq({Tok(kTokIdent, 46), Opt({Choice({Tok(kLeft, 52), Tok(kRight, 53)})}), Opt({Tok(kOuter, 56)}),
                         Choice({Seq({Tok(kJoin, 54), join_spec}), Eps(55)})}));
  g.Rule(kOrderItem, Seq({Tok(kTokIdent, 41), Opt({Tok(kTokDot), Tok(kTokIdent, 42)}),
                          Opt({Choice({Tok(kAsc, 43), Tok(kDesc, 44)})}), Eps(45)}));
  g.Rule(kCondition, Seq({condition_field, condition_test}));
  g.Rule(kConstant, Choice({Tok(kTokStr, 93), Seq({Opt({Tok(kTokMinus, 97)}),
                                                   Choice({Tok(kTokIntNumb, 93), Tok(kTokFltNumb, 93),
                                                           Tok(kTrue, 93), Tok(kFalse, 93)})})}));
  g.Rule(kValueElement,
         Seq({Call(kConstant), Choice({Seq({Tok(kTo, 100), Call(kConstant), Eps(99)}), Eps(98)})}));
  g.Finish(kStatement);
}

void BuildExpressionGraph(CSQLLanguage& language) {
  CGraphBuilder g(language, CSQLLanguage::kExpressionGraph, CSQLLanguage::kNumberGraph);
  g.Rule(kExpression, Seq({Call(kAndTerm), Rep({Tok(kOr), Call(kAndTerm), Eps(15)})}));
  g.Rule(kAndTerm, Seq({Call(kRelation), Rep({Tok(kAnd), Call(kRelation), Eps(16)})}));
  const auto compare = [](int32_t op, int32_t action) { return Seq({Tok(op), Call(kSum), Eps(action)}); };
  g.Rule(kRelation,
         Seq({Call(kSum),
              Opt({Choice({compare(kTokEqual, 17), compare(kTokLess, 18), compare(kTokGreater, 19),
                           compare(kTokLessEqual, 20), compare(kTokGreaterEqual, 21), compare(kTokNotEqual, 22),
                           Seq({Tok(kIs), Choice({Seq({Tok(kNot), Tok(kNull, 13)}), Tok(kNull, 14)})}),
                           Seq({Tok(kNot), Choice({Seq({Tok(kLike), Call(kSum), Eps(28)}),
                                                   Seq({Tok(kBetween), Call(kRange), Eps(74), Eps(30)})})}),
                           Seq({Tok(kLike), Call(kSum), Eps(29)}),
                           Seq({Tok(kBetween), Call(kRange), Eps(75), Eps(30)}),
                           Seq({Tok(kIn), Call(kInList), Eps(31)})})})}));
  g.Rule(kRange, Seq({Choice({Tok(kTokOpen, 72), Tok(kTokBracketOpen)}), Call(kSum), Tok(kTokComma), Call(kSum),
                      Choice({Tok(kTokClose, 73), Tok(kTokBracketClose)})}));
  g.Rule(kInList, Seq({Tok(kTokOpen, 67), Call(kInElement), Rep({Tok(kTokComma), Call(kInElement)}),
                       Tok(kTokClose, 70)}));
  g.Rule(kInElement, Seq({Call(kInConstant), Choice({Seq({Tok(kTo), Call(kInConstant), Eps(69)}), Eps(68)})}));
  g.Rule(kInConstant, Seq({Opt({Tok(kTokMinus, 71)}),
                           Choice({Tok(kTokIntNumb, 2), Tok(kTokFltNumb, 2), Tok(kTokStr, 2)})}));
  g.Rule(kSum, Seq({Call(kTerm), Rep({Choice({Seq({Tok(kTokPlus), Call(kTerm), Eps(23)}),
                                              Seq({Tok(kTokMinus), Call(kTerm), Eps(24)})})})}));
  g.Rule(kTerm, Seq({Call(kConcatenation), Rep({Choice({Seq({Tok(kTokStar), Call(kConcatenation), Eps(25)}),
                                                        Seq({Tok(kTokSlash), Call(kConcatenation), Eps(26)})})})}));
  g.Rule(kConcatenation, Seq({Call(kPrimary), Rep({Tok(kTokConcat), Call(kPrimary), Eps(27)})}));
  g.Rule(kPrimary,
         Choice({Seq({Tok(kTokIdent, 41),
                      Choice({Seq({Tok(kTokDot), Choice({Seq({Tok(kTokIdent, 1), Opt({Tok(kTokDot), Call(kXmlCall)})}),
                                                         Seq({Eps(1), Call(kXmlCall)})})}),
                              Eps(1)})}),
                 Seq({TimeZone(), Tok(kTokOpen), Tok(kTokIdent, 105),
                      Choice({Seq({Tok(kTokDot), Tok(kTokIdent, 1)}), Eps(1)}), Tok(kTokClose)}),
                 Tok(kTokIntNumb, 2), Tok(kTokFltNumb, 2), Tok(kTokStr, 2), Tok(kTrue, 63), Tok(kFalse, 64),
                 Seq({Tok(kTokMinus), Call(kPrimary), Eps(3)}), Seq({Tok(kNot), Call(kPrimary), Eps(4)}),
                 Seq({Tok(kTokOpen), CallNode(CSQLLanguage::kExpressionGraph), Tok(kTokClose)}), Call(kFunction)}));
  g.Rule(kXmlCall, XmlMethodRule());
  const auto function = [](int32_t keyword, int32_t action) {
    return Seq({Tok(keyword), Tok(kTokOpen), CallNode(CSQLLanguage::kExpressionGraph), Tok(kTokClose, action)});
  };
  TRuleItem functions = Choice({Seq({Tok(kCurrentDate), Tok(kTokOpen), Tok(kTokClose, 65)}),
                                Seq({Tok(kCurrentTime), Tok(kTokOpen), Tok(kTokClose, 66)})});
  for (int32_t keyword = kExtractYear; keyword <= kUpper; ++keyword) {
    functions.items.push_back(function(keyword, keyword - kExtractYear + 5));
  }
  g.Rule(kFunction, functions);
  g.Finish(kExpression);
  language.SetNestingRule(g.RuleEntry(kPrimary));
}

}  // namespace

void CSQLLanguage::BuildSyntaxGraphs() {
  BuildStatementGraph(*this);
  BuildExpressionGraph(*this);
}

}  // namespace Zantor::Sql
