#include "platform/actions/model/text_scanner.h"

#include "platform/actions/model/text_grammar.h"

// The patterns read as a backtracking search reads them: the header at the
// first line start where it matches, each parameter at the first position
// where one matches, alternatives in order, a quoted text as long as the rest
// of its pattern allows (text_runs.h).

namespace PlxPLC {

namespace {

// Texts the tables cannot index are read as the empty text.
std::wstring_view Indexable(std::wstring_view text) {
  return text.size() < TTextRuns<uint32_t>::kNone - 2 ? text : std::wstring_view();
}

}  // namespace

TPlxTextScanner::TPlxTextScanner(std::wstring_view text) : TTextRuns(Indexable(text)) {
  quoted_ends_.Table(*this, t_, [this](int rest, size_t end) { return Accepts(static_cast<TRest>(rest), end); });
}

size_t TPlxTextScanner::QuotedEnd(TRest rest, size_t x) const {
  return quoted_ends_.End(*this, rest, x,
                          [this](int next_rest, size_t end) { return Accepts(static_cast<TRest>(next_rest), end); });
}

// Whether the rest of the patterns matches from `end`, where a quoted text or a
// name ended.
bool TPlxTextScanner::Accepts(TRest rest, size_t end) const {
  const size_t c = ns_[end];
  switch (rest) {
    case kRestHeader:  // \s*\(
      return Is(c, L'(');
    case kRestName:  // \s*:\s* value tail
      return Is(c, L':') && Value(ns_[c + 1], nullptr) != kNone;
    case kRestValue:  // tail
      return Tail(end) != kNone;
    case kRestTupleLast:  // \s*\} tail
      return Is(c, L'}') && Tail(c + 1) != kNone;
    case kRestResourceFirst: {  // \s*,\s* quoted \s*\} tail
      if (!Is(c, L',')) return false;
      const size_t quote = ns_[c + 1];
      return Is(quote, L'"') && QuotedEnd(kRestTupleLast, quote + 1) != kNone;
    }
    default: {  // \s*\} of an item, then the rest of the list and tail
      if (!Is(c, L'}')) return false;
      const size_t z = ListNext(c + 1);
      return Is(z, L'}') ? Tail(z + 1) != kNone : ItemAt(z, nullptr);
    }
  }
}

// The numbers of a tuple; with a match their groups are filled from
// first_group on.
size_t TPlxTextScanner::Numbers(size_t x, size_t count, TTextMatch* match, int first_group) const {
  return TupleNumbers(x, count, [&](size_t i, size_t from, size_t to) {
    if (match != nullptr) match->groups[static_cast<size_t>(first_group) + i] = {from, to, true};
  });
}

// \s*,?\s* after an item of a list.
size_t TPlxTextScanner::ListNext(size_t x) const {
  const size_t y = ns_[x];
  return Is(y, L',') ? ns_[y + 1] : y;
}

// An item tuple at z whose list goes on to its end and tail; the position
// after its closing brace.
bool TPlxTextScanner::ItemAt(size_t z, size_t* item_end) const {
  if (!Is(z, L'{')) return false;
  const size_t x = Numbers(ns_[z + 1], 5, nullptr, 0);
  if (!Is(x, L',')) return false;
  const size_t quote = ns_[x + 1];
  if (!Is(quote, L'"')) return false;
  const size_t end = QuotedEnd(kRestItemLast, quote + 1);
  if (end == kNone) return false;
  if (item_end != nullptr) *item_end = ns_[end] + 1;
  return true;
}

// The value at v with the parameter's tail: the end of the match, or kNone.
// With a match the winning alternative's groups are filled.
size_t TPlxTextScanner::Value(size_t v, TTextMatch* match) const {
  const auto group = [&](int index, size_t from, size_t to) {
    if (match != nullptr) match->groups[static_cast<size_t>(index)] = {from, to, true};
  };
  const auto drop = [&] {
    if (match == nullptr) return;
    for (size_t g = kParameterInteger; g < match->groups.size(); ++g) match->groups[g] = {};
  };
  size_t end = kNone;
  // integer
  size_t e = Number(v);
  if (e != kNone && (end = Tail(e)) != kNone) {
    group(kParameterInteger, v, e);
    return end;
  }
  // real
  const size_t d = v + ((Is(v, L'+') || Is(v, L'-')) ? 1 : 0);
  if (Has(d, kClassDigit) && Is(dr_[d], L'.') && Has(dr_[d] + 1, kClassDigit)) {
    const size_t fraction = dr_[dr_[d] + 1];
    if (Is(fraction, L'e') || Is(fraction, L'E')) {
      const size_t exponent = Number(fraction + 1);
      if (exponent != kNone && (end = Tail(exponent)) != kNone) {
        group(kParameterReal, v, exponent);
        return end;
      }
    }
    if ((end = Tail(fraction)) != kNone) {
      group(kParameterReal, v, fraction);
      return end;
    }
  }
  // quoted
  if (Is(v, L'"')) {
    if ((e = QuotedEnd(kRestValue, v + 1)) == kNone) return kNone;
    group(kParameterString, v + 1, e - 1);
    return Tail(e);
  }
  if (!Is(v, L'{')) return kNone;
  const size_t open = ns_[v + 1];
  // rect
  size_t x = Numbers(open, 4, match, kParameterRect);
  if (x != kNone && Is(x, L'}') && (end = Tail(x + 1)) != kNone) return end;
  drop();
  // channel, then event: numbers, then a quoted name that closes the tuple
  for (const auto& [count, first] : {std::pair{size_t{2}, kParameterChannelId}, {size_t{1}, kParameterEventId}}) {
    x = Numbers(open, count, match, first);
    if (x != kNone && Is(x, L',')) {
      const size_t quote = ns_[x + 1];
      if (Is(quote, L'"') && (e = QuotedEnd(kRestTupleLast, quote + 1)) != kNone) {
        group(first + static_cast<int>(count), quote + 1, e - 1);
        return Tail(ns_[e] + 1);
      }
    }
    drop();
  }
  // resource
  if (Is(open, L'"')) {
    if ((e = QuotedEnd(kRestResourceFirst, open + 1)) == kNone) return kNone;
    const size_t quote = ns_[ns_[e] + 1];
    const size_t last = QuotedEnd(kRestTupleLast, quote + 1);
    group(kParameterResourceGuid, open + 1, e - 1);
    group(kParameterResourceName, quote + 1, last - 1);
    return Tail(ns_[last] + 1);
  }
  // item list: its items as far as one is followed by the list's end
  size_t z = open;
  if (match == nullptr) return Is(z, L'}') ? Tail(z + 1) : (ItemAt(z, nullptr) ? v : kNone);
  for (size_t item_end = 0; ItemAt(z, &item_end);) z = ListNext(item_end);
  if (!Is(z, L'}') || (end = Tail(z + 1)) == kNone) return kNone;
  group(kParameterItemList, v, z + 1);
  return end;
}

// A name (identifier or quoted) at start whose rest matches: the end of the
// name, or kNone; its group is identifier_group or the one after it.
size_t TPlxTextScanner::Name(size_t start, TRest rest, TTextMatch& match, int identifier_group) const {
  if (Has(start, kClassAlpha)) {
    const size_t end = ar_[start + 1];
    if (!Accepts(rest, end)) return kNone;
    match.groups[static_cast<size_t>(identifier_group)] = {start, end, true};
    return end;
  }
  if (!Is(start, L'"')) return kNone;
  const size_t end = QuotedEnd(rest, start + 1);
  if (end == kNone) return kNone;
  match.groups[static_cast<size_t>(identifier_group) + 1] = {start + 1, end - 1, true};
  return end;
}

// ^\s*([@!?])?\s*name\s*\( at the first line start where it matches.
bool TPlxTextScanner::Header(TTextMatch& match) const {
  for (size_t p = 0; p <= n_; ++p) {
    if (!IsLineStart(p)) continue;
    match = TTextMatch{};
    const size_t first = ns_[p];
    const bool prefix = Is(first, L'@') || Is(first, L'!') || Is(first, L'?');
    // Without the prefix a name would have to start at the prefix character.
    const size_t end = Name(prefix ? ns_[first + 1] : first, kRestHeader, match, kHeaderIdentifier);
    if (end == kNone) continue;
    if (prefix) match.groups[kHeaderPrefix] = {first, first + 1, true};
    match.end = ns_[end] + 1;
    return true;
  }
  return false;
}

// \s*(?:name\s*:\s*)?value\s*(?:(?=\))|,\s*) at the first position from `at`
// on; a search from within a run of blanks finds what one from its end
// finds, so only the positions after blanks are tried.
bool TPlxTextScanner::Parameter(size_t at, TTextMatch& match) const {
  for (size_t q = at < n_ ? ns_[at] : n_; q < n_; q = ns_[q + 1]) {
    match = TTextMatch{};
    size_t end = kNone;
    if (Has(q, kClassAlpha)) {
      // An identifier as name, or nothing: no value starts with a letter.
      const size_t name_end = ar_[q + 1];
      const size_t colon = ns_[name_end];
      if (Is(colon, L':') && (end = Value(ns_[colon + 1], &match)) != kNone) {
        match.groups[kParameterIdentifier] = {q, name_end, true};
      }
    } else if (const size_t name_end = Is(q, L'"') ? QuotedEnd(kRestName, q + 1) : kNone; name_end != kNone) {
      end = Value(ns_[ns_[name_end] + 1], &match);
      match.groups[kParameterQuoted] = {q + 1, name_end - 1, true};
    } else {
      end = Value(q, &match);
    }
    if (end == kNone) continue;
    match.end = end;
    return true;
  }
  return false;
}

// ^\s*\) at a line start from `at` on; `at` itself counts as one.
bool TPlxTextScanner::End(size_t at, size_t& end) const {
  for (size_t p = at; p < n_; ++p) {
    if (p > at && !IsLineStart(p)) continue;
    if (Is(ns_[p], L')')) {
      end = ns_[p] + 1;
      return true;
    }
  }
  return false;
}

}  // namespace PlxPLC
