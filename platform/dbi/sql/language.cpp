#include "platform/dbi/sql/language.h"

#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

unsigned char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : static_cast<unsigned char>(c);
}

}  // namespace

bool KeywordLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Fold(a[i]);
    const unsigned char y = Fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

CSQLLanguage::CSQLLanguage() {
  for (int32_t token = kTokSelect; token <= kTokValue; ++token) {
    if (const char* name = TokenName(token)) keywords_.emplace(name, token);
  }
  BuildSyntaxGraphs();
  BuildNumberGraph();
}

void CSQLLanguage::SetNode(int base, int local, int32_t symbol, int32_t action, int success, int alternative,
                           int sub_graph) {
  CSyntaxNode& node = nodes_[base + local];
  node.number = local;
  node.symbol = symbol;
  node.action = action;
  node.success = success < 0 ? nullptr : &nodes_[base + success];
  node.alternative = alternative < 0 ? nullptr : &nodes_[base + alternative];
  node.sub_graph = sub_graph < 0 ? nullptr : &nodes_[sub_graph];
}

int32_t CSQLLanguage::FindKeyword(const std::string& text) const {
  const auto found = keywords_.find(text);
  return found == keywords_.end() ? 0 : found->second;
}

// Number actions: 32 append, 33 append hex digit, 34 ".", 35 "E", 36 "-",
// 37 end of a float, 38 end of a decimal integer, 39 hex mark, 40 end of a
// hex integer; 0 does nothing.
void CSQLLanguage::BuildNumberGraph() {
  constexpr int b = kNumberGraph;
  SetNode(b, 0, kTokDigit, 32, 1, -1);
  SetNode(b, 1, kTokHex, 39, 2, 6);
  SetNode(b, 2, kTokHexDig, 33, 2, 3);
  SetNode(b, 3, kTokDigit, 33, 2, 4);
  SetNode(b, 4, kTokExpon, 33, 2, 5);
  SetNode(b, 5, kTokEmpty, 40, -1, -1);
  SetNode(b, 6, kTokDigit, 32, 6, 7);
  SetNode(b, 7, kTokDot, 34, 8, 16);
  SetNode(b, 8, kTokDigit, 32, 9, -1);
  SetNode(b, 9, kTokDigit, 32, 9, 10);
  SetNode(b, 10, kTokExpon, 35, 11, 15);
  SetNode(b, 11, kTokPlus, 0, 12, 14);
  SetNode(b, 12, kTokDigit, 32, 13, -1);
  SetNode(b, 13, kTokDigit, 32, 13, 15);
  SetNode(b, 14, kTokMinus, 36, 12, 12);
  SetNode(b, 15, kTokEmpty, 37, -1, -1);
  SetNode(b, 16, kTokExpon, 35, 11, 17);
  SetNode(b, 17, kTokEmpty, 38, -1, -1);
}

}  // namespace Zantor::Sql
