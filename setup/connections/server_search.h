// The search for servers on the local network: the seam over the client
// API's UDP query, and the answers collected under a request tag that moves
// on before and after every search, so that late answers stay out.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "procapi/exports/tavi_api.h"

// One answer of a search.
struct THostNameEntry {
  std::string HostName;
  int32_t VersionHigh = 0;
  int32_t VersionLow = 0;
};

class IServerSearch {
 public:
  virtual ~IServerSearch() = default;
  // Sends the query and returns after waitMs; meanwhile callback(userData,
  // host, high, low) runs on another thread for every answer.
  virtual bool GetServerList(TaviAPI_ServerListCallback callback, void* userData, int32_t waitMs) = 0;
};

// The search of libTaviProcAPI.so.
IServerSearch& ProcApiServerSearch();

// The process's collected answers and request tag.
class TServerAnswers {
 public:
  static TServerAnswers& Instance();
  ~TServerAnswers();

  // Raises the tag, empties the answers and gives the new tag as the user value of a search.
  void* BeginRequest();
  // Raises the tag again and gives the answers collected, in arrival order.
  std::vector<THostNameEntry> EndRequest();
  // The search's callback: keeps the answer when userData carries the current tag.
  static void Answer(void* userData, const char* host, int32_t versionHigh, int32_t versionLow);

 private:
  std::mutex m_lock;
  intptr_t m_tag = 0;
  std::vector<THostNameEntry> m_answers;
};
