// Walks over the setup's lists for the reference checks and removals: each
// list is locked while it is walked; a walk stops when the visitor answers false.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ptr_vector.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/server_setup.h"

namespace reference_walk {

// fn(T&) for the resources of a resource list in its order; false stops.
template <class List, class Fn>
bool EachResource(List& list, Fn fn) {
  TRessourceListLock lock(list);
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    if (!fn(*list.ItemAt(i))) return false;
  }
  return true;
}

// The resources of a list from the last to the first (the list may change
// while they are visited: each holds a reference meanwhile).
template <class T, class List, class Fn>
void EachResourceBackwards(List& list, Fn fn) {
  std::vector<T*> items;
  {
    TRessourceListLock lock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
      T* item = static_cast<T*>(list.At(i));
      item->AddRef();
      items.push_back(item);
    }
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    fn(**it);
    (*it)->Release();
  }
}

// fn(entry&) for the entries of a sorted or chained vector; false stops.
template <class Vector, class Fn>
bool EachEntry(Vector& vector, Fn fn) {
  CAutoLock<Vector> lock(vector);
  if constexpr (requires { vector.First(); }) {
    int32_t slot = vector.First();
    for (int32_t n = vector.Count(); n > 0 && slot >= 0; --n, slot = vector.Next(slot)) {
      if (!fn(*vector.Get(slot))) return false;
    }
  } else {
    for (int32_t i = 0; i < vector.Count(); ++i) {
      if (!fn(*vector.Get(i))) return false;
    }
  }
  return true;
}

// The client's interfaces from the last to the first, each held meanwhile.
template <class Fn>
void EachInterfaceBackwards(CKC0_SO_Client& client, Fn fn) {
  std::vector<CKC0_SO_Interface*> items;
  {
    CAutoLock<CUserList> lock(client.Interfaces());
    for (int32_t i = 0; i < client.Interfaces().Count(); ++i) {
      CKC0_SO_Interface* iface = client.Interfaces().InterfaceAt(i);
      iface->AddRef();
      items.push_back(iface);
    }
  }
  bool going = true;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (going) going = fn(**it);
    (*it)->Release();
  }
}

// fn(interface&) for every interface of every client of the setup; false stops.
template <class Fn>
bool EachInterface(CServerSetupObject& setup, Fn fn) {
  CAutoLock<CUserList> users(setup.Users());
  for (int32_t i = 0; i < setup.Users().Count(); ++i) {
    auto* client = dynamic_cast<CKC0_SO_Client*>(setup.Users().Get(i));
    if (client == nullptr) continue;
    CAutoLock<CUserList> lock(client->Interfaces());
    for (int32_t k = 0; k < client->Interfaces().Count(); ++k) {
      if (!fn(*client->Interfaces().InterfaceAt(k))) return false;
    }
  }
  return true;
}

}  // namespace reference_walk
