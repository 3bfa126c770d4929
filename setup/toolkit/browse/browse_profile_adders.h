// The filter-and-callback objects of the right-profile adders: each holds one
// entry list of a right profile, hides the resources the list already holds and
// adds a new entry for each resource the browser hands over.
#pragma once

#include <cstdint>

#include "setup/toolkit/browse/browse_filters.h"
#include "setupmodel/profile_lists.h"

class CBrowserMSProfile_VideoInput : public TResourceFilter0 {
 public:
  CBrowserMSProfile_VideoInput(CProfileVideoInputList& list, int32_t kind) : m_list(list), m_kind(kind) {}
  bool Accept(TRessource& resource) override;
  static void Add(void* self, TRessource& resource);

 private:
  CProfileVideoInputList& m_list;
  TResFilter_VideoInputs m_kind;
};

class CBrowserMSProfile_PanTildHeads : public TResourceFilter0 {
 public:
  explicit CBrowserMSProfile_PanTildHeads(CProfilePTZList& list) : m_list(list) {}
  bool Accept(TRessource& resource) override;
  static void Add(void* self, TRessource& resource);

 private:
  CProfilePTZList& m_list;
};

class CBrowserMSProfile_VideoSensors : public TResourceFilter0 {
 public:
  explicit CBrowserMSProfile_VideoSensors(CProfileVSList& list) : m_list(list) {}
  bool Accept(TRessource& resource) override;
  static void Add(void* self, TRessource& resource);

 private:
  CProfileVSList& m_list;
};

class CBrowserMSProfile_VideoOutput : public TResourceFilter0 {
 public:
  explicit CBrowserMSProfile_VideoOutput(CProfileVideoOutputList& list) : m_list(list) {}
  bool Accept(TRessource& resource) override;
  static void Add(void* self, TRessource& resource);

 private:
  CProfileVideoOutputList& m_list;
};

class CBrowserMSProfile_OutputContact : public TResourceFilter0 {
 public:
  explicit CBrowserMSProfile_OutputContact(CProfileOutputContactList& list) : m_list(list) {}
  bool Accept(TRessource& resource) override;
  static void Add(void* self, TRessource& resource);

 private:
  CProfileOutputContactList& m_list;
};
