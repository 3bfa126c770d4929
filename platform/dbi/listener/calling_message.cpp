#include "platform/dbi/listener/calling_message.h"

#include <openssl/crypto.h>

#include "framework/base/blowfish.h"
#include "framework/base/digests.h"
#include "framework/base/xml_node.h"

using Zantor::Buffer;

CallingServerMessage ReadCallingServerMessage(Buffer& packet) {
  CallingServerMessage message;
  packet.ReadWideString(message.password);
  packet.Read(message.id, sizeof message.id);
  packet.ReadWideString(message.server_name);
  message.value = packet.ReadRawUInt32();
  // The nodes link each other; their links go also when the read fails.
  struct Tree {
    Zantor::XMLNode::Ptr root{new Zantor::XMLNode()};
    ~Tree() { root->ReleaseLinks(true); }
  } tree;
  tree.root->ReadFromBuffer(&packet);
  Zantor::XMLNode::WriteXML(tree.root.Get(), message.xml, false, 0, 0);
  return message;
}

std::u16string DecipherCallingPassword(const CallingServerMessage& message) {
  uint8_t key[16];
  Zantor::Md5Digest(message.xml.data(), message.xml.size(), key);
  std::u16string password = message.password;
  Zantor::CBlowFish(key, sizeof key).Decrypt(password);
  OPENSSL_cleanse(key, sizeof key);
  return password;
}
