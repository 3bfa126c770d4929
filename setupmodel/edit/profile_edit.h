// Editing operations on the resource lists of right profiles.
#pragma once

#include "setupmodel/profile_lists.h"

class TRessource;

namespace TProfileEdit {
// Replaces to's entries by new ones for the same resources, with the same
// states and the objects they name (each copy its own references), and takes
// from's "Enabled" and "Allowed".
void CopyList(CProfileVideoInputList& from, CProfileVideoInputList& to);
void CopyList(CProfilePTZList& from, CProfilePTZList& to);
void CopyList(CProfileVSList& from, CProfileVSList& to);
void CopyList(CProfileVideoOutputList& from, CProfileVideoOutputList& to);
void CopyList(CProfileOutputContactList& from, CProfileOutputContactList& to);
// The resource an entry names.
TRessource* ResourceOf(const CVideoInputEntry& entry);
TRessource* ResourceOf(const CVideoOutputEntry& entry);
TRessource* ResourceOf(const COutputContactEntry& entry);
}  // namespace TProfileEdit
