#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/com.h"

// Helpers shared by the OPC interfaces: task memory for results handed to
// clients, error texts, GUID texts, item id parts, automation dates, the
// convertibility test and the wildcard match of browse filters.

namespace opc {

// Zero-filled task memory; null when the allocation fails.
void* OPCAllocZeroed(size_t size);
// A terminated copy in task memory (null taken as empty); null on failure.
char16_t* OPCStrDup(const char16_t* text);
char16_t* OPCStrDup(const std::u16string& text);
// The error text in task memory without trailing line breaks; null when none.
char16_t* OPCErrorString(LCID lcid, HRESULT hr);

// One row of an object's QueryInterface table; a null pointer refuses the id.
struct TTaviOPCInterfaceEntry {
  const IID* iid;
  const char* name;
  void* pointer;
};

// The row of `riid`, or null.
template <size_t N>
const TTaviOPCInterfaceEntry* FindInterfaceEntry(const TTaviOPCInterfaceEntry (&entries)[N], const IID& riid) {
  for (const TTaviOPCInterfaceEntry& entry : entries) {
    if (*entry.iid == riid) return &entry;
  }
  return nullptr;
}

// The name of a marshalling interface that objects here refuse routinely, else null.
const char* MarshalIidName(const IID& iid);

std::u16string GuidToWideString(const GUID& guid);
std::string GuidToAnsiString(const GUID& guid);
// Length in characters, or -1 for a terminated text; null or empty gives "".
std::string WideToAnsi(const char16_t* text, int length = -1);

void SplitItemID(const std::u16string& id, std::vector<std::u16string>& parts);

double OPCNowAsDate();
double FileTimeToDate(const FILETIME& time);
FILETIME CurrentFileTime();

bool CanConvertVarType(VARTYPE requested, VARTYPE canonical);
bool MatchWildcard(const char16_t* text, const char16_t* pattern, bool case_sensitive);

}  // namespace opc
