#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

// Adds random sub-nodes with their two words and values of every type (links
// to nodes of the tree, to GUIDs outside it or without target, bools of any
// byte). With any_bits the other fixed-size values take any bits; without,
// only what the XML texts carry exactly.
inline void BuildRandomTree(TPlxRegistry& tree, std::mt19937& random, int steps, bool any_bits) {
  const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  static const char* const kNames[] = {"a", "A", "b", "Cam", "cam", "x1", "", "zz", "0000", "q<&>'\""};
  std::vector<TPlxRegNode*> nodes{tree.Root()};
  for (int step = 0; step < steps; ++step) {
    TPlxRegNode* node = nodes[pick(static_cast<uint32_t>(nodes.size()))];
    const char* name = kNames[pick(std::size(kNames))];
    try {
      if (pick(4) == 0) {
        nodes.push_back(node->CreateSubNode(name));
        if (pick(2) == 0) nodes.back()->SetClassWord(random());
        if (pick(3) == 0) nodes.back()->SetSecondWord(random());
        continue;
      }
      TPlxRegVariant value{};
      value.type = static_cast<int32_t>(2 + pick(18));
      std::string text;
      for (uint32_t k = pick(4) * 2; k > 0; --k) {
        text += static_cast<char>(value.type == ntString ? 32 + pick(95) : pick(256));
      }
      if (value.type == ntWideString) text = std::string("a\0b\0\xFC\0", 6);
      if (IsVarSizeType(value.type)) {
        value.buffer.data = text.data();
        const bool wide = value.type == ntWideString || value.type == ntWords;
        value.buffer.count = static_cast<int32_t>(wide ? text.size() / 2 : text.size());
      } else if (IsLinkType(value.type)) {
        if (pick(4) == 0) {
          Guid outside{};
          outside.data1 = random();
          outside.data4[7] = 0x5A;
          if (!node->WriteLink(name, static_cast<TPlxRegNodeType>(value.type), &outside)) {
            throw EMrvRegistry("taken", 4);
          }
          continue;
        }
        value.node = pick(3) == 0 ? nullptr : nodes[pick(static_cast<uint32_t>(nodes.size()))];
      } else if (value.type == ntBool) {
        value.bool_value = static_cast<uint8_t>(pick(3) == 0 ? random() : pick(2));
      } else if (any_bits) {
        value.int64_value = static_cast<int64_t>(uint64_t(random()) << 32 | random());
      } else if (value.type == ntFloat) {
        value.float_value = static_cast<float>(pick(1000)) / 8;
      } else if (value.type == ntDouble) {
        value.double_value = static_cast<double>(random()) / 64;
      } else if (value.type == ntDateTime) {
        value.int64_value = (int64_t(random()) << 8) | (int64_t(static_cast<uint16_t>(pick(1200) - 600)) << 48);
      } else if (value.type == ntFileTime) {
        value.int64_value = int64_t(random()) * 10000;
      } else {
        value.int64_value = static_cast<int64_t>(uint64_t(random()) << 32 | random());
      }
      node->WriteVariant(name, value);
    } catch (const EMrvRegistry& e) {
      ASSERT_EQ(e.ErrorCode(), 4) << e.Message();
    }
  }
}

}  // namespace Zantor
