#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// The process-wide record of running communication threads, by the port
// that accepted their connection (0 on the connecting side).

namespace Zantor {

class CommunicationThread;
class CommunicationThreadPrivateData;

class CommunicationThreadList : public ReferenceBaseClass<> {
 public:
  // The process-wide list, made on first use.
  static ReferencePointer<CommunicationThreadList> Instance();

  void Register(int32_t port, CommunicationThread* thread, CommunicationThreadPrivateData* data);
  void Unregister(int32_t port, CommunicationThread* thread);
  // Stops the threads of the connections accepted on the port (0: all ports)
  // and waits for their ends; returns their number.
  size_t CloseByPort(int32_t port);
  // Running threads of the port (0: all ports).
  size_t Count(int32_t port);
  bool Contains(CommunicationThread* thread);

 private:
  using Entry = std::pair<ReferencePointer<CommunicationThread>, ReferencePointer<CommunicationThreadPrivateData>>;

  CriticalSection lock_{1000};
  std::map<int32_t, std::map<CommunicationThread*, Entry>> ports_;
};

// Registers a running connection for its life.
class CommunicationThreadRegistration {
 public:
  CommunicationThreadRegistration(int32_t port, CommunicationThread* thread, CommunicationThreadPrivateData* data);
  ~CommunicationThreadRegistration();
  CommunicationThreadRegistration(const CommunicationThreadRegistration&) = delete;
  CommunicationThreadRegistration& operator=(const CommunicationThreadRegistration&) = delete;

 private:
  ReferencePointer<CommunicationThreadList> list_;
  int32_t port_;
  CommunicationThread* thread_;
};

}  // namespace Zantor
