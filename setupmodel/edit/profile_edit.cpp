#include "setupmodel/edit/profile_edit.h"

#include "setupmodel/resource.h"
#include "setupmodel/video_resource.h"

namespace {

template <class Entry, class Make>
void Copy(TProfileList<Entry>& from, TProfileList<Entry>& to, Make make) {
  CAutoLock<TProfileList<Entry>> lockFrom(from);
  CAutoLock<TProfileList<Entry>> lockTo(to);
  to.Clear();
  for (int32_t i = 0; i < from.Count(); ++i) {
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

void CopyList(CProfileVideoOutputList& from, CProfileVideoOutputList& to) {
  Copy(from, to, [&to](const CVideoOutputEntry& e) { return new CVideoOutputEntry(e.GetVideoOutput(), to.StoresFlags()); });
}

void CopyList(CProfileOutputContactList& from, CProfileOutputContactList& to) {
  Copy(from, to,
       [&to](const COutputContactEntry& e) { return new COutputContactEntry(e.GetOutputContact(), to.StoresFlags()); });
}

TRessource* ResourceOf(const CVideoInputEntry& entry) { return entry.GetVideoInput(); }
TRessource* ResourceOf(const CVideoOutputEntry& entry) { return entry.GetVideoOutput(); }
TRessource* ResourceOf(const COutputContactEntry& entry) { return entry.GetOutputContact(); }

}  // namespace TProfileEdit
