/*
 * Copies profile lists entry by entry and gives the resource behind an entry. Each CopyList
 * overload hands the shared template a function that clones one entry; the template locks both
 * lists, refills the target and takes over the list flags. The entries are new objects, but the
 * resources they refer to are shared by both lists.
 */
#include "setupmodel/edit/profile_edit.h"

#include <mutex>

#include "setupmodel/resource.h"
#include "setupmodel/video_resource.h"
#include "setupmodel/tours_cycles.h"

namespace {

template <class Entry, class Make>
void Copy(TProfileList<Entry>& from, TProfileList<Entry>& to, Make make) {
  // Two lists of one kind: taken together (setupmodel/lock_order.h).
  std::scoped_lock both(from, to);
  // The target is emptied before the source is read, so the two must be different lists.
  to.Clear();
  for (int32_t i = 0; i < from.Count(); ++i) {
    // The list owns the copy only if AddEntry accepts it; a refused one is deleted here.
    Entry* copy = make(*from.Get(i));
    if (!to.AddEntry(copy)) delete copy;
  }
  to.Enabled = from.Enabled;
  to.Allowed = from.Allowed;
}

}  // namespace

namespace TProfileEdit {

void CopyList(CProfileVideoInputList& from, CProfileVideoInputList& to) {
  Copy(from, to, [](const CVideoInputEntry& e) { return new CVideoInputEntry(e.GetVideoInput()); });
}

void CopyList(CProfilePTZList& from, CProfilePTZList& to) {
  Copy(from, to, [](const CPTZEntry& e) {
    auto* copy = new CPTZEntry(e.GetVideoInput());
    copy->State = e.State;
    copy->Position = e.Position;
    copy->SetTour(e.GetTour());
    return copy;
  });
}

void CopyList(CProfileVSList& from, CProfileVSList& to) {
  Copy(from, to, [](const CVSEntry& e) {
    auto* copy = new CVSEntry(e.GetVideoInput());
    copy->State = e.State;
    return copy;
  });
}

void CopyList(CProfileVideoOutputList& from, CProfileVideoOutputList& to) {
  // StoresFlags is asked of the target, so the new entry suits the list that will hold it,
  // whatever the source list answers.
  Copy(from, to, [&to](const CVideoOutputEntry& e) {
    auto* copy = new CVideoOutputEntry(e.GetVideoOutput(), to.StoresFlags());
    copy->State = e.State;
    copy->StateAA = e.StateAA;
    copy->SetStateCamera(e.GetStateCamera());
    copy->SetStateCycle(e.GetStateCycle());
    copy->SetStateAACamera(e.GetStateAACamera());
    copy->SetStateAACycle(e.GetStateAACycle());
    return copy;
  });
}

void CopyList(CProfileOutputContactList& from, CProfileOutputContactList& to) {
  Copy(from, to, [&to](const COutputContactEntry& e) {
    auto* copy = new COutputContactEntry(e.GetOutputContact(), to.StoresFlags());
    copy->State = e.State;
    return copy;
  });
}

TRessource* ResourceOf(const CVideoInputEntry& entry) { return entry.GetVideoInput(); }
TRessource* ResourceOf(const CVideoOutputEntry& entry) { return entry.GetVideoOutput(); }
TRessource* ResourceOf(const COutputContactEntry& entry) { return entry.GetOutputContact(); }

}  // namespace TProfileEdit
