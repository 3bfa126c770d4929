// Reading and writing of the two profile kinds (private to the setup model).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "setupmodel/registry.h"
#include "setupmodel/resource.h"
#include "setupmodel/setup_values.h"

// The values every profile node starts with, all required.
struct TProfileValues {
  int32_t GlobalID = 0;
  std::string Name;
  std::string Description;
  bool Enabled = false;

  bool Read(const TQsmRegNode& node) {
    TSetupValueReader r(node);
    return r.Int("GlobalID", GlobalID) && r.Text("Name", Name) && r.Text("Description", Description) &&
           r.Bool("Enabled", Enabled);
  }
};

inline bool SaveProfileBase(const TRessource& profile, TQsmRegNode& node) {
  return node.WriteInt("GlobalID", profile.GetGlobalID()) && node.WriteString("Name", profile.GetName()) &&
         node.WriteString("Description", profile.GetDescription()) && node.WriteBool("Enabled", profile.IsEnabled());
}

template <class Profile>
Profile* ReadProfile(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node) {
  TProfileValues v;
  if (!v.Read(node)) return nullptr;
  auto* profile = new Profile(owner, v.GlobalID, std::move(v.Name), std::move(v.Description), v.Enabled);
  if (setup != nullptr) {
    profile->ForEachList([&](const char* name, auto& list) {
      if (const TQsmRegNode* child = node.OpenKey(name)) list.LoadFromNode(*child, *setup);
    });
  }
  return profile;
}

template <class Profile>
void SaveProfile(const Profile& profile, TQsmRegNode& node) {
  SaveProfileBase(profile, node);
  profile.ForEachList([&](const char* name, auto& list) {
    if (TQsmRegNode* child = node.OpenKey(name, true)) list.Save(*child);
  });
}
