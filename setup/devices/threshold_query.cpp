/*
 * Decodes a binary server answer into threshold statistics and returns the measured value, or
 * kConnectionProblem when the bytes are missing, undecodable or another kind of message.
 */
#include "setup/devices/threshold_query.h"

#include "messages/queries/state_answers.h"
#include "messages/tavi_message.h"

using TaviAPI_Namespace::CSAThresholdInfo;
using TaviAPI_Namespace::CTaviMessage;

int32_t ReadThresholdInfo(const uint8_t* bytes, int32_t size, TThresholdInfo& info) {
  if (bytes == nullptr || size <= 0) return kConnectionProblem;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromBinary(bytes, size, error, used);
  if (message == nullptr) return kConnectionProblem;
  int32_t value = kConnectionProblem;
  // The server's answer leads with 0; the measured value is Threshold.
  auto* answer = dynamic_cast<CSAThresholdInfo*>(message);
  // On a mismatch info keeps its previous contents, so callers must test the return value before
  // reading it.
  if (message->GetKind() == TaviAPI_Namespace::TAVI_KIND_STATE_ANSWER && answer != nullptr &&
      answer->GetTypeId() == CSAThresholdInfo::TypeId) {
    value = answer->Threshold();
    info.Minimum = answer->MinThreshold();
    info.Average = answer->AVGThreshold();
    info.SecondsOnLine = answer->SecondsSinceStart();
    info.Measurements = answer->NumberOfMeasures();
  }
  // answer points to this same object, so its fields are copied out before the release.
  message->Release();
  return value;
}
