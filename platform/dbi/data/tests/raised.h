#pragma once

// What a call raised, for the tests' tables of errors.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/base/exception.h"

namespace raised_test {

struct Raised {
  int32_t error_class = 0;
  int32_t code = 0;
  std::string message;
  std::string class_text;
};

// The framework exception that `run` raised, or "nothing raised".
inline Raised Catch(const std::function<void()>& run) {
  try {
    run();
  } catch (const Zantor::ZantorException& e) {
    return {e.ClassValue(), e.ErrorCode(), e.Message(), e.ClassText()};
  }
  return {0, 0, "nothing raised", ""};
}

}  // namespace raised_test
