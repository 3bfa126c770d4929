#include "platform/dbi/sql/scanner.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/base/text_convert.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The class of a character inside a number.
int32_t NumberClass(char c) {
  if (IsDigit(c)) return kTokDigit;
  switch (c) {
    case '+':
      return kTokPlus;
    case '-':
      return kTokMinus;
    case '.':
      return kTokDot;
    case 'E':
    case 'e':
      return kTokExpon;
    case 'x':
      return kTokHex;
    default:
      break;
  }
  const char u = Upper(c);
  if (u >= 'A' && u <= 'F') return kTokHexDig;
  return 0;
}

// Decimal to double independent of the process locale.
double ParseDouble(const std::string& text, bool* complete) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, c_locale);
  *complete = end == text.c_str() + text.size();
  return value;
}

void StripLeadingZeros(std::string& digits) {
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    digits = digits.empty() ? std::string() : "0";
  } else {
    digits.erase(0, first);
  }
}

}  // namespace

void CSQLScanner::Init(const char* text) {
  source_ = text == nullptr ? std::string() : std::string(text);
  read_position_ = 0;
  token_start_ = 0;
  status_ = kErrNoErr;
  current_ = ' ';
  has_push_back_ = false;
  clause_ = kTokSelect;
  for (std::string& clause_text : clause_texts_) clause_text.clear();
  receiving_ = &clause_texts_[kSelectText];
}

char CSQLScanner::ReadChar() {
  if (has_push_back_) {
    has_push_back_ = false;
    current_ = pushed_back_;
    return current_;
  }
  if (read_position_ >= source_.size()) {
    status_ = kErrEofSource;
    current_ = ' ';
    return current_;
  }
  char c = source_[read_position_++];
  if (static_cast<unsigned char>(c) < 32) c = ' ';
  receiving_->push_back(c);
  current_ = c;
  return c;
}

void CSQLScanner::PushBack() {
  if (has_push_back_) {
    status_ = kErrCritical;
    return;
  }
  pushed_back_ = current_;
  has_push_back_ = true;
}

void CSQLScanner::NextToken(CSqlToken& token) {
  token.id = kTokNone;
  if (status_ != kErrNoErr) return;
  if (source_.empty()) {
    status_ = kErrEofSource;
    return;
  }
  char c;
  do {
    c = ReadChar();
    if (status_ != kErrNoErr) return;
  } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  token_start_ = read_position_;
  if (IsLetter(c)) {
    ScanIdentifier(token);
  } else if (IsDigit(c)) {
    ScanNumber(token);
  } else if (c == '"') {
    ScanString(token);
  } else if (c != 0 && std::strchr("()*+,-./<=>[]|", c) != nullptr) {
    ScanOperator(token);
  } else {
    status_ = kErrUnknownChar;
  }
  if (status_ == kErrEofSource && token.id != kTokNone) status_ = kErrNoErr;
}

void CSQLScanner::ScanIdentifier(CSqlToken& token) {
  std::string text(1, Upper(current_));
  for (;;) {
    const char c = ReadChar();
    if (!IsLetter(c) && !IsDigit(c)) break;
    if (text.size() == kMaxIdentLength) {
      status_ = kErrIdentLen;
      return;
    }
    text.push_back(Upper(c));
  }
  PushBack();
  token.ident = text;
  const int32_t keyword = language_.FindKeyword(text);
  token.id = keyword != 0 ? keyword : kTokIdent;
  if (keyword == kTokSelect || keyword == kTokFrom || keyword == kTokWhere || keyword == kTokOrder ||
      keyword == kTokWith) {
    SwitchClause(keyword);
  }
}

void CSQLScanner::ScanOperator(CSqlToken& token) {
  switch (current_) {
    case '(':
      token.id = kTokOpen;
      return;
    case ')':
      token.id = kTokClose;
      return;
    case '*':
      token.id = kTokStar;
      return;
    case '+':
      token.id = kTokPlus;
      return;
    case ',':
      token.id = kTokComma;
      return;
    case '-':
      token.id = kTokMinus;
      return;
    case '.':
      token.id = kTokDot;
      return;
    case '/':
      token.id = kTokSlash;
      return;
    case '=':
      token.id = kTokEqual;
      return;
    case '[':
      token.id = kTokBracketOpen;
      return;
    case ']':
      token.id = kTokBracketClose;
      return;
    case '<': {
      const char c = ReadChar();
      if (c == '=') {
        token.id = kTokLessEqual;
      } else if (c == '>') {
        token.id = kTokNotEqual;
      } else {
        token.id = kTokLess;
        PushBack();
      }
      return;
    }
    case '>':
      if (ReadChar() == '=') {
        token.id = kTokGreaterEqual;
      } else {
        token.id = kTokGreater;
        PushBack();
      }
      return;
    default:  // '|'
      if (ReadChar() == '|') {
        token.id = kTokConcat;
      } else {
        status_ = kErrUnknownChar;
      }
      return;
  }
}

void CSQLScanner::ScanString(CSqlToken& token) {
  std::string bytes;
  for (;;) {
    const char c = ReadChar();
    if (status_ == kErrEofSource) {
      token.text.clear();
      status_ = kErrStr;
      return;
    }
    if (c != '"') {
      bytes.push_back(c);
      continue;
    }
    if (ReadChar() == '"' && status_ == kErrNoErr) {
      bytes.push_back('"');
      continue;
    }
    PushBack();
    break;
  }
  token.text = Utf8ToWide(bytes);
  token.id = kTokStr;
}

void CSQLScanner::ScanNumber(CSqlToken& token) {
  std::string text;
  char c = current_;
  int32_t char_class = kTokDigit;
  bool matched = false;
  const CSyntaxNode* node = &language_.Node(CSQLLanguage::kNumberGraph);
  while (node != nullptr) {
    if (node->symbol == char_class || node->symbol == kTokEmpty) {
      matched = true;
      RunNumberAction(node->action, c, text, token);
      if (status_ != kErrNoErr && status_ != kErrEofSource) break;
      if (node->symbol != kTokEmpty) {
        c = ReadChar();
        char_class = NumberClass(c);
      }
      node = node->success;
    } else {
      matched = false;
      node = node->alternative;
    }
  }
  if (status_ != kErrNoErr && status_ != kErrEofSource) {
    token.id = kTokNone;
    return;
  }
  if (!matched) {
    status_ = kErrNumSyntax;
    token.id = kTokNone;
    return;
  }
  if (c == '.' || IsLetter(c)) {
    status_ = kErrNumSyntax;
    token.id = kTokNone;
    return;
  }
  PushBack();
}

void CSQLScanner::RunNumberAction(int32_t action, char c, std::string& text, CSqlToken& token) {
  const auto append = [&](char appended) {
    if (text.size() >= kMaxNumberLength) {
      status_ = kErrNumSyntax;
    } else {
      text.push_back(appended);
    }
  };
  switch (action) {
    case 0:
      return;
    case 32:
      append(c);
      return;
    case 33:
      append(Upper(c));
      return;
    case 34:
      append('.');
      return;
    case 35:
      append('E');
      return;
    case 36:
      append('-');
      return;
    case 37: {
      bool complete = false;
      const double value = ParseDouble(text, &complete);
      if (!complete || std::isinf(value)) {
        token.id = kTokNone;
        status_ = kErrNumOverflow;
        return;
      }
      token.id = kTokFltNumb;
      token.float_value = value;
      token.text = Utf8ToWide(text);
      return;
    }
    case 38:
      StripLeadingZeros(text);
      if (text.size() > 19 || (text.size() == 19 && text > "9223372036854775807")) {
        token.id = kTokNone;
        status_ = kErrNumOverflow;
        return;
      }
      token.id = kTokIntNumb;
      token.int_value = std::strtoll(text.c_str(), nullptr, 10);
      return;
    case 39:
      if (text == "0") {
        text.clear();
      } else {
        status_ = kErrNumSyntax;
      }
      return;
    case 40: {
      StripLeadingZeros(text);
      if (text.size() > 16) {
        token.id = kTokNone;
        status_ = kErrNumOverflow;
        return;
      }
      token.id = kTokIntNumb;
      token.int_value = static_cast<int64_t>(text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 16));
      return;
    }
    default:
      status_ = kErrCritical;
      return;
  }
}

// The receiving text ends with the keyword and the character after it: the
// characters after the keyword start the next clause's text.
void CSQLScanner::SwitchClause(int32_t keyword) {
  std::string& select = clause_texts_[kSelectText];
  std::string& from = clause_texts_[kFromText];
  std::string& where = clause_texts_[kWhereText];
  std::string& order = clause_texts_[kOrderText];
  std::string& with = clause_texts_[kWithText];
  const auto move = [](std::string& source, std::string& target, size_t removed) {
    target = source.substr(source.size() - 1);
    source.resize(source.size() >= removed ? source.size() - removed : 0);
  };
  switch (keyword) {
    case kTokSelect:
      if (select.size() >= 5) select.erase(0, select.size() - 1);
      receiving_ = &select;
      break;
    case kTokFrom:
      if (select.size() > 4) move(select, from, 5);
      receiving_ = &from;
      break;
    case kTokWhere:
      if (from.size() > 5) move(from, where, 6);
      receiving_ = &where;
      break;
    case kTokOrder:
      if (where.size() > 5) {
        move(where, order, 6);
      } else if (from.size() > 5) {
        move(from, order, 6);
      }
      receiving_ = &order;
      break;
    default:  // WITH
      if (order.size() >= 5) {
        move(order, with, 5);
      } else if (where.size() > 4) {
        move(where, with, 5);
      } else if (from.size() > 4) {
        move(from, with, 5);
      }
      receiving_ = &with;
      break;
  }
  clause_ = keyword;
}

uint32_t CSQLScanner::ErrorPosition() const {
  if (source_.empty()) return 0;
  uint32_t position = token_start_ == 0 ? 0 : token_start_ - 1;
  const uint32_t last = static_cast<uint32_t>(source_.size() - 1);
  return position > last ? last : position;
}

}  // namespace Zantor::Sql
