/*
 * Decides which monitor groups, video links and video paths are valid and active, and turns a
 * failed link check into a message. Validity and activity are flags kept on the objects; the
 * update passes write them and the searches read them, so answers are only as fresh as the last
 * UpdateState. Groups are settled before paths, because a path is judged by its group's flags and
 * by the outputs that valid groups hold.
 */
#include "setup/routing/routing_checks.h"

#include "dialogs/common/form_types.h"
#include "dialogs/common/string_table.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/video_resource.h"

namespace {

// Null gives an empty name, since a check that stopped early leaves parts of its findings null.
// The static string keeps the returned reference alive.
const std::string& NameOf(const TRessource* resource) {
  static const std::string none;
  return resource != nullptr ? resource->GetName() : none;
}

const std::string& NameOf(const CVR_Resource* object) {
  static const std::string none;
  return object != nullptr ? object->Name : none;
}

// The first object of the list whose flag (Valid or Active) is clear.
template <class T>
T* FirstWithout(const CVR_ResourceList& list, bool CVR_Resource::*flag) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (!(list.At(i)->*flag)) return static_cast<T*>(list.At(i));
  return nullptr;
}

}  // namespace

// Accepts null, so a Find result can be passed straight in. An enabled resource still counts as
// inactive when its owner is missing or is not a CKC0_SO_Interface, because the cast then gives
// null.
bool RoutingResourceActive(const TRessource* resource) {
  if (resource == nullptr || !resource->IsEnabled()) return false;
  const auto* device = dynamic_cast<const CKC0_SO_Interface*>(resource->GetOwner());
  return device != nullptr && device->IsEnabled();
}

// ---- groups ----

bool CVR_MonitorGroup::HasOutput(int32_t output) const {
  int32_t index = 0;
  return VideoOutputs.Find(output, index);
}

// Each output is compared with the first one, and the check stops at the first failure. With 3 and
// 4 on one interface and 5 on another, first is output 3 and differing is output 5. An unknown ID
// goes into missing and leaves both pointers null. An empty group passes, so callers must test for
// that themselves.
bool CVR_MonitorGroup::CheckOutputs(TVideoOutputList& outputs, int32_t& missing, TVideoOutput*& first,
                                    TVideoOutput*& differing) const {
  missing = 0;
  first = nullptr;
  differing = nullptr;
  TVideoOutput* head = nullptr;
  for (int32_t i = 0; i < VideoOutputs.Count(); ++i) {
    const int32_t id = VideoOutputs.GetAt(i);
    TVideoOutput* output = outputs.Find(id);
    if (output == nullptr) {
      missing = id;
      return false;
    }
    if (head == nullptr) {
      head = output;
    } else if (output->GetOwner() != head->GetOwner()) {
      first = head;
      differing = output;
      return false;
    }
  }
  return true;
}

// Looks for another valid group that already holds one of these outputs. The edited group is left
// out, or it would collide with itself; invalid groups claim nothing. Without a collision output
// stays 0 and user null.
bool CVR_MonitorGroup::CheckOutputsFree(const CVR_ListOfMGs& groups, const CVR_MonitorGroup* edited, int32_t& output,
                                        CVR_MonitorGroup*& user) const {
  output = 0;
  user = nullptr;
  for (int32_t g = 0; g < groups.Count(); ++g) {
    CVR_MonitorGroup* other = groups.Group(g);
    if (other == edited || !other->Valid) continue;
    for (int32_t i = 0; i < VideoOutputs.Count(); ++i) {
      if (other->HasOutput(VideoOutputs.GetAt(i))) {
        output = VideoOutputs.GetAt(i);
        user = other;
        return false;
      }
    }
  }
  return true;
}

CVR_MonitorGroup* CVR_ListOfMGs::FindValidGroupWithOutput(int32_t output) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Group(i)->Valid && Group(i)->HasOutput(output)) return Group(i);
  return nullptr;
}

CVR_MonitorGroup* CVR_ListOfMGs::FirstInvalid() const { return FirstWithout<CVR_MonitorGroup>(*this, &CVR_Resource::Valid); }

CVR_MonitorGroup* CVR_ListOfMGs::FirstInactive() const {
  return FirstWithout<CVR_MonitorGroup>(*this, &CVR_Resource::Active);
}

// The flags are cleared first, because CheckOutputsFree counts only valid groups. The groups are
// then settled in list order and the earlier one wins a shared output: with A holding 3, 4 and B
// holding 4, 5, A becomes valid and B does not. A flag left over from the last run could let B
// block A.
void CVR_ListOfMGs::UpdateValidity() {
  for (int32_t i = 0; i < Count(); ++i) Group(i)->Valid = false;
  for (int32_t i = 0; i < Count(); ++i) {
    CVR_MonitorGroup& group = *Group(i);
    int32_t missing = 0;
    int32_t used = 0;
    TVideoOutput* first = nullptr;
    TVideoOutput* differing = nullptr;
    CVR_MonitorGroup* user = nullptr;
    group.Valid = group.VideoOutputs.Count() > 0 && group.CheckOutputs(m_outputs, missing, first, differing) &&
                  group.CheckOutputsFree(*this, &group, used, user);
  }
}

void CVR_ListOfMGs::UpdateActivity() {
  for (int32_t i = 0; i < Count(); ++i) {
    CVR_MonitorGroup& group = *Group(i);
    group.Active = false;
    if (!group.Valid) continue;
    // One active output is enough for a group, whereas a path needs both ends of each link active.
    for (int32_t k = 0; k < group.VideoOutputs.Count() && !group.Active; ++k)
      group.Active = RoutingResourceActive(m_outputs.Find(group.VideoOutputs.GetAt(k)));
  }
}

// ---- links and paths ----

bool CVR_ListOfVLs::UsesOutput(int32_t output) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetAt(i).IDVO == output) return true;
  return false;
}

bool CVR_ListOfVLs::UsesInput(int32_t input) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetAt(i).IDVI == input) return true;
  return false;
}

bool CVR_ListOfVLs::AllEndsActive(TVideoOutputList& outputs, TVideoInputList& inputs) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const CVR_VideoLink& link = GetAt(i);
    if (!RoutingResourceActive(outputs.Find(link.IDVO)) || !RoutingResourceActive(inputs.Find(link.IDVI)))
      return false;
  }
  return true;
}

// A null path leaves nothing out, so a path not yet in the list can be checked against the valid
// ones.
CVR_VideoPath* CVR_ListOfVPs::FindOtherValidPathWithOutput(int32_t output, const CVR_VideoPath* path) const {
  for (int32_t i = 0; i < Count(); ++i) {
    CVR_VideoPath* other = Path(i);
    if (other != path && other->Valid && other->VideoLinks.UsesOutput(output)) return other;
  }
  return nullptr;
}

CVR_VideoPath* CVR_ListOfVPs::FindOtherValidPathWithInput(int32_t input, const CVR_VideoPath* path) const {
  for (int32_t i = 0; i < Count(); ++i) {
    CVR_VideoPath* other = Path(i);
    if (other != path && other->Valid && other->VideoLinks.UsesInput(input)) return other;
  }
  return nullptr;
}

CVR_VideoPath* CVR_ListOfVPs::FindValidPathOfGroup(int32_t groupId) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Path(i)->Valid && Path(i)->IDMG == groupId) return Path(i);
  return nullptr;
}

CVR_VideoPath* CVR_ListOfVPs::FirstInvalid() const { return FirstWithout<CVR_VideoPath>(*this, &CVR_Resource::Valid); }

CVR_VideoPath* CVR_ListOfVPs::FirstInactive() const { return FirstWithout<CVR_VideoPath>(*this, &CVR_Resource::Active); }

// The order of the tests matters: owners can be compared only once both ends are known to exist,
// and the first broken rule decides the result. What was found by then stays in found, so for
// OutputInGroup it holds both ends and the group but no path.
LinkCheckResult CVR_ListOfVPs::CheckLink(const CVR_VideoLink& link, const CVR_VideoPath* edited,
                                         CVR_LinkCheckFound& found) const {
  found = CVR_LinkCheckFound{};
  found.Output = m_outputs.Find(link.IDVO);
  if (found.Output == nullptr) return LinkCheckResult::OutputMissing;
  found.Input = m_inputs.Find(link.IDVI);
  if (found.Input == nullptr) return LinkCheckResult::InputMissing;
  if (found.Output->GetOwner() == found.Input->GetOwner()) return LinkCheckResult::SameInterface;
  found.Group = m_groups.FindValidGroupWithOutput(link.IDVO);
  if (found.Group != nullptr) return LinkCheckResult::OutputInGroup;
  found.Path = FindOtherValidPathWithOutput(link.IDVO, edited);
  if (found.Path != nullptr) return LinkCheckResult::OutputInOtherPath;
  found.Path = FindOtherValidPathWithInput(link.IDVI, edited);
  if (found.Path != nullptr) return LinkCheckResult::InputInOtherPath;
  return LinkCheckResult::Ok;
}

void CVR_ListOfVPs::UpdateValidity() {
  for (int32_t i = 0; i < Count(); ++i) Path(i)->Valid = false;
  for (int32_t i = 0; i < Count(); ++i) {
    CVR_VideoPath& path = *Path(i);
    const CVR_MonitorGroup* group = m_groups.FindGroupByID(path.IDMG);
    // Past this line the path has at least one link and its group at least one output, which the
    // reads of previous and of output 0 below rely on.
    if (group == nullptr || !group->Valid || path.VideoLinks.Count() == 0) continue;
    bool passed = true;
    TVideoInput* previous = nullptr;
    for (int32_t k = 0; k < path.VideoLinks.Count() && passed; ++k) {
      CVR_LinkCheckFound found;
      // Each link must leave from the interface where the previous one arrived: after 3->7 with
      // input 7 on interface 101, the next output has to lie on 101 too. The owner test runs only
      // after Ok, when found.Output is set.
      passed = CheckLink(path.VideoLinks.GetAt(k), &path, found) == LinkCheckResult::Ok &&
               (previous == nullptr || previous->GetOwner() == found.Output->GetOwner());
      previous = found.Input;
    }
    // A valid group's first output exists.
    const TVideoOutput* head = m_outputs.Find(group->VideoOutputs.GetAt(0));
    // The chain must end on the group's interface. passed is tested first, since previous may be
    // null after a failed link.
    path.Valid = passed && head != nullptr && previous->GetOwner() == head->GetOwner();
  }
}

void CVR_ListOfVPs::UpdateActivity() {
  for (int32_t i = 0; i < Count(); ++i) {
    CVR_VideoPath& path = *Path(i);
    path.Active = false;
    if (!path.Valid) continue;
    const CVR_MonitorGroup* group = m_groups.FindGroupByID(path.IDMG);
    path.Active = group != nullptr && group->Active && path.VideoLinks.AllEndsActive(m_outputs, m_inputs);
  }
}

// ---- the routing object ----

bool CVR_SetupObject::FindFirstProblem(CVR_MonitorGroup*& group, CVR_VideoPath*& path) const {
  group = nullptr;
  path = nullptr;
  // Invalid objects are inactive as well, so the searches for invalid ones come first. At most one
  // of the two pointers is set on return.
  if ((group = MonitorGroups.FirstInvalid()) != nullptr) return true;
  if ((path = VideoPathes.FirstInvalid()) != nullptr) return true;
  if ((group = MonitorGroups.FirstInactive()) != nullptr) return true;
  return (path = VideoPathes.FirstInactive()) != nullptr;
}

// The order is fixed: activity looks at Valid, and the paths look at the flags of their groups.
void CVR_SetupObject::UpdateState() {
  MonitorGroups.UpdateValidity();
  MonitorGroups.UpdateActivity();
  VideoPathes.UpdateValidity();
  VideoPathes.UpdateActivity();
}

// ---- messages ----

std::string LinkCheckText(LinkCheckResult result, const CVR_VideoLink& link, const CVR_LinkCheckFound& found) {
  const std::string output = std::to_string(link.IDVO);
  const std::string input = std::to_string(link.IDVI);
  switch (result) {
    case LinkCheckResult::Ok: return {};
    case LinkCheckResult::OutputMissing: return FormatText(TaviSetString(RoutingText::OutputMissing), {output});
    case LinkCheckResult::InputMissing: return FormatText(TaviSetString(RoutingText::InputMissing), {input});
    case LinkCheckResult::SameInterface:
      return FormatText(TaviSetString(RoutingText::LinkOnOneInterface),
                        {output, NameOf(found.Output), input, NameOf(found.Input)});
    case LinkCheckResult::OutputInGroup:
      return FormatText(TaviSetString(RoutingText::OutputInGroup), {output, NameOf(found.Output), NameOf(found.Group)});
    case LinkCheckResult::OutputInOtherPath:
      return FormatText(TaviSetString(RoutingText::OutputInOtherPath),
                        {output, NameOf(found.Output), NameOf(found.Path)});
    case LinkCheckResult::InputInOtherPath:
      return FormatText(TaviSetString(RoutingText::InputInOtherPath), {input, NameOf(found.Input), NameOf(found.Path)});
  }
  return {};
}

bool CheckVideoLink(const CVR_VideoLink& link, const CVR_ListOfVPs& paths, const CVR_VideoPath* edited,
                    TVideoInput*& input, TVideoOutput*& output) {
  CVR_LinkCheckFound found;
  const LinkCheckResult result = paths.CheckLink(link, edited, found);
  // Both ends are handed over before the result is tested, so the caller gets them on failure too;
  // with the output missing both are null, as the input is not looked up.
  input = found.Input;
  output = found.Output;
  if (result == LinkCheckResult::Ok) return true;
  ShowRoutingError(LinkCheckText(result, link, found));
  return false;
}

void ShowRoutingError(const std::string& text, const std::string& detail) {
  ShowMessageDialog(TMessageType::Error, TaviSetString(TaviSetText::Caption), text, detail, ButtonsOK,
                    ModalResult::None);
}
