// Answers of the database queries. Every answer is a record written into the
// engine's one shared message buffer and handed to the action callback with
// the answer flag set, while the buffer's lock is held:
//
//   0  request tag (i64)     copied from the request answered
//   8  client number (i32)   copied from the request answered
//   12 answer type (i32), then the answer's parameters in the binary transfer
//      encoding (the body of its CDBA class, no message header)
#pragma once

#include <cstdint>
#include <utility>

#include "actiondb/db_callbacks.h"

namespace TaviAPI_Namespace {
class CDataBaseAnswer;
class CDataBaseQuery;
}  // namespace TaviAPI_Namespace

// One request of a query: the message (one reference held) and the routing
// values of its request record.
class CDB_Request {
 public:
  CDB_Request() = default;
  // Takes over the caller's reference.
  CDB_Request(TaviAPI_Namespace::CDataBaseQuery* message, int64_t tag, int32_t client)
      : message_(message), tag_(tag), client_(client) {}
  CDB_Request(CDB_Request&& other) noexcept { *this = std::move(other); }
  CDB_Request& operator=(CDB_Request&& other) noexcept;
  CDB_Request(const CDB_Request&) = delete;
  CDB_Request& operator=(const CDB_Request&) = delete;
  ~CDB_Request() { Reset(); }

  void Reset();
  explicit operator bool() const { return message_ != nullptr; }
  TaviAPI_Namespace::CDataBaseQuery* Message() const { return message_; }
  int32_t TypeId() const;
  // The request's first parameter (key) where it has one, else 0.
  int64_t Key() const;
  int64_t Tag() const { return tag_; }
  int32_t Client() const { return client_; }

 private:
  TaviAPI_Namespace::CDataBaseQuery* message_ = nullptr;
  int64_t tag_ = 0;
  int32_t client_ = 0;
};

// Answer types.
constexpr int32_t kAnswerAccessDenied = 1;
constexpr int32_t kAnswerOk = 2;
constexpr int32_t kAnswerError = 3;
constexpr int32_t kAnswerTerminated = 4;
constexpr int32_t kAnswerNothing = 5;
constexpr int32_t kAnswerQueryHandle = 15;
constexpr int32_t kAnswerAlarmEntry = 31;
constexpr int32_t kAnswerActionEntry = 32;
constexpr int32_t kAnswerDeletedEntries = 33;

class CDB_QueryAnswerChannel {
 public:
  CDB_QueryAnswerChannel() = default;
  CDB_QueryAnswerChannel(void* context, TDB_ActionCallback callback, int64_t handle)
      : context_(context), callback_(callback), handle_(handle) {}

  // Writes the answer record for (tag, client) and hands it over; false when
  // it does not fit (nothing is handed over then). Takes the shared buffer's lock.
  bool Send(int64_t tag, int32_t client, TaviAPI_Namespace::CDataBaseAnswer& answer) const;
  bool Send(const CDB_Request& request, TaviAPI_Namespace::CDataBaseAnswer& answer) const {
    return Send(request.Tag(), request.Client(), answer);
  }
  // Builds the answer (a reference-counted message), sends it and releases it.
  template <typename T, typename... Args>
  bool SendNew(int64_t tag, int32_t client, Args&&... args) const {
    T* answer = new T(std::forward<Args>(args)...);
    const bool sent = Send(tag, client, *answer);
    answer->Release();
    return sent;
  }
  template <typename T, typename... Args>
  bool SendNew(const CDB_Request& request, Args&&... args) const {
    return SendNew<T>(request.Tag(), request.Client(), std::forward<Args>(args)...);
  }

  void SendResponse_AccessDenied(const CDB_Request& request) const;
  void SendResponse_Ok(const CDB_Request& request) const;
  void SendResponse_Error(int32_t code, const CDB_Request& request) const;
  void SendResponse_Error(int32_t code, int64_t tag, int32_t client) const;
  void SendResponse_Terminated(const CDB_Request& request) const;
  void SendResponse_Nothing(const CDB_Request& request) const;
  void SendResponse_QueryHandle(const CDB_Request& request) const;
  void SendResponse_DeletedEntries(int32_t first, int32_t second, const CDB_Request& request) const;

  int64_t Handle() const { return handle_; }
  bool IsEmpty() const { return callback_ == nullptr; }

 private:
  void* context_ = nullptr;
  TDB_ActionCallback callback_ = nullptr;
  int64_t handle_ = 0;
};

// The fixed text of every error answer.
constexpr const char* kErrorAnswerText = "CDB_QueryThread0::SendResponse_Error";
