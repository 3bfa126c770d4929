#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// The error of the configuration tree and of its streams: class value 6, the
// tree's code as error code, an empty description.

namespace Zantor {

inline constexpr int32_t kClassRegistry = 6;

// Codes of the tree; the streams use 1000 to 1003.
inline constexpr int32_t kRegistryInvalidType = 1;
inline constexpr int32_t kRegistryNameTooLong = 2;
inline constexpr int32_t kRegistryInvalidCharacter = 3;
inline constexpr int32_t kRegistryNameTaken = 4;
inline constexpr int32_t kRegistryCastError = 5;
inline constexpr int32_t kRegistryInvalidIntegrity = 8;
inline constexpr int32_t kRegistryForeignNode = 9;
inline constexpr int32_t kRegistryNodeExpected = 10;
inline constexpr int32_t kRegistryNodeMissing = 11;
inline constexpr int32_t kRegistryValueMissing = 12;

inline constexpr const char* kTextNameTooLong = "Name too long for TPlxRegistry node/value.";
inline constexpr const char* kTextInvalidCharacter = "Invalid character for TPlxRegistry node/value name.";
// Creating or renaming a sub-node where the name is taken.
inline constexpr const char* kTextNodeNameTaken = "Invalid node name. Value of same name exists.";
// Writing or renaming a value where a sub-node has the name.
inline constexpr const char* kTextValueNameTaken = "Invalid value name. Node of same name exists.";
inline constexpr const char* kTextInvalidIntegrity = "TPlxRegNode::CreateLink: Invalid LinkIntegrity.";
inline constexpr const char* kTextForeignNode = "LinkedNode is not a member of this TPlxRegistry.";
inline constexpr const char* kTextNodeExpected = "Node expected in TPlxRegistry!";
inline constexpr const char* kTextNestingTooDeep = "Zantor::TPlxRegistry: Node nesting too deep.";
inline constexpr const char* kTextNoFreeName = "TPlxRegNode::CreateSubNodeAutoName: No free name.";

class EMrvRegistry : public ZantorException {
 public:
  EMrvRegistry(const std::string& message, int32_t code) : ZantorException(message, code, kClassRegistry) {}
};

// Code 11 "Node <name> does not exist in <path>" or code 12 "Value <name> ...";
// the path with its trailing slash.
[[noreturn]] void RaiseNodeMissing(const std::string& name, const std::string& path);
[[noreturn]] void RaiseValueMissing(const std::string& name, const std::string& path);
// Code 5 "Cannot cast a value of <stored> to <requested> during read."
[[noreturn]] void RaiseCastError(const char* stored_type, const char* requested_type);

}  // namespace Zantor
