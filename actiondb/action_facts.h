// What an action record takes from the action itself, read from its binary form.
#pragma once

#include <cstdint>

struct TDB_ActionFacts {
  int32_t TypeId = 0;
  int64_t Sender = 0;
  int64_t EventInstance = 0;
  int32_t EventType = 0;
  int32_t VideoOutput = 0;
  bool QsmRelation = false;
};

// False when the binary form is not an action; what a getter throws passes on.
// Reads the facts' fields in place for the generated types, decodes the others.
bool DB_ReadActionFacts(const uint8_t* bytes, int32_t length, TDB_ActionFacts* facts);
// The same by decoding the whole action.
bool DB_ReadActionFactsDecoded(const uint8_t* bytes, int32_t length, TDB_ActionFacts* facts);
