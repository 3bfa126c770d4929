// Interfaces of device clients: each a login of its own (user kind 2) that owns
// the resources of one attached device. The base, the serial port parameters, the
// serial interface base, the keyboard interfaces and the field-bus interface.
#pragma once

#include <cstdint>
#include <string>

#include "base/ptr_vector.h"
#include "setupmodel/general_user.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/translators.h"

class CKC0_SO_Client;

namespace TaviAPI_Namespace {
class CActivity;
}

// Interface types.
constexpr int32_t INTERFACE_FRENZO = 1;
constexpr int32_t INTERFACE_TAVICOM = 2;
constexpr int32_t INTERFACE_HVX = 3;
constexpr int32_t INTERFACE_TAVITEL = 5;
constexpr int32_t INTERFACE_PHOENIX = 6;
constexpr int32_t INTERFACE_RAW = 7;
constexpr int32_t INTERFACE_BRILLAX2 = 8;
constexpr int32_t INTERFACE_BRILLAX3 = 9;
constexpr int32_t INTERFACE_QL40 = 10;
constexpr int32_t INTERFACE_QLT = 11;
constexpr int32_t INTERFACE_KEY_EXAMPLE = 20;
constexpr int32_t INTERFACE_KEY_KDT = 21;
constexpr int32_t INTERFACE_KEY_PAWLINE = 22;

// The password and checksum of an interface before its stored values are read:
// no digest, so nothing matches it.
constexpr const char* INTERFACE_PLACEHOLDER_SECRET = "********************************";

class CKC0_SO_Interface : public CGeneralUser {
 public:
  CKC0_SO_Interface(CKC0_SO_Client* client, int32_t type, int64_t id, std::string name, std::string fullName,
                    std::string description, int32_t rightProfileId, int32_t accessProfile);

  // Writes and reads the interface's own values in its "Clients" node.
  virtual void SaveOwn(TQsmRegNode& node) = 0;
  virtual void LoadOwn(const TQsmRegNode& node) = 0;
  virtual std::string ConnectionText() const { return "UNKNOWN"; }
  virtual uint8_t ComPortNumber() const { return 0; }
  // The activity's action with global numbers through the interface's
  // translator; none when there is no translator or a number cannot be converted.
  virtual TaviAPI_Namespace::CAction* VisitTranslator(TaviAPI_Namespace::CActivity& activity);
  // The interface's translator, or none.
  virtual TaviAPI_Namespace::TConvertToGlobal* Translator() { return nullptr; }
  // Takes the interface's resources out of the setup's global lists (its client
  // or the interface itself was refused).
  virtual void WithdrawRessources() {}

  // Whether another interface of the client uses the port.
  bool IsComPortUsed(uint8_t port) const;

  int32_t GetInterfaceType() const { return m_type; }
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  CKC0_SO_Client* GetClient() const { return m_client; }
  using CGeneralUser::SetDescription;
  // The client is going away.
  void DetachClient() { m_client = nullptr; }

 private:
  CKC0_SO_Client* m_client;
  int32_t m_type;
  bool m_enabled = false;
};

// Serial port parameters.
struct TComPortParams {
  int32_t ConnectionType = 0;  // 0 a COM port, else a TCP/IP redirector
  uint8_t PortNr = 0;
  int32_t Baud = 9600;
  uint8_t Databits = 8;
  uint8_t Parity = 0;
  uint8_t Stopbits = 0;
  int32_t Handshake = 0;
  bool Echo = false;
  std::string IpHost = "localhost";
  int32_t IpPort = 10001;
};

class CKC0_SO_ComPort : public TComPortParams {
 public:
  CKC0_SO_ComPort(std::string nodeName, uint8_t portNr) : m_nodeName(std::move(nodeName)) { PortNr = portNr; }
  // Reads the port node below node; a missing one keeps every value.
  void Load(const TQsmRegNode& node);
  // Creates the port node below node and writes the values.
  void Save(TQsmRegNode& node) const;
  const std::string& NodeName() const { return m_nodeName; }

  template <typename Visitor, typename Self>
  static void VisitValues(Visitor& v, Self& s) {
    v.Byte("PortNr", s.PortNr);
    v.Int("Baud", s.Baud);
    v.Byte("Databits", s.Databits);
    v.Byte("Parity", s.Parity);
    v.Byte("Stopbits", s.Stopbits);
    v.Int("Handshake", s.Handshake);
    v.Bool("Echo", s.Echo);
    v.Int("ConnectionType", s.ConnectionType);
    v.Int("IpPort", s.IpPort);
    v.Text("IpHost", s.IpHost, 255);
  }

 private:
  std::string m_nodeName;
};

class CKC0_SO_InterfaceComPort : public CKC0_SO_Interface {
 public:
  // Enabled starts true exactly when defaultPort is not 0.
  CKC0_SO_InterfaceComPort(CKC0_SO_Client* client, int32_t type, int64_t id, std::string name, std::string fullName,
                           std::string description, int32_t rightProfileId, int32_t accessProfile,
                           std::string portNodeName, uint8_t defaultPort);

  void SaveOwn(TQsmRegNode& node) override { m_port.Save(node); }
  void LoadOwn(const TQsmRegNode& node) override { m_port.Load(node); }
  std::string ConnectionText() const override;
  uint8_t ComPortNumber() const override { return m_port.ConnectionType == 0 ? m_port.PortNr : 0; }

  void SetPortParameters(int32_t baud, uint8_t databits, uint8_t parity, uint8_t stopbits, int32_t handshake);
  CKC0_SO_ComPort& Port() { return m_port; }
  const CKC0_SO_ComPort& Port() const { return m_port; }

 private:
  CKC0_SO_ComPort m_port;
};

// A keyboard interface: local numbers are global ones.
class CTK_SO_Keyboard : public CKC0_SO_InterfaceComPort {
 public:
  CTK_SO_Keyboard(CKC0_SO_Client* client, int32_t type, int64_t id, std::string name, std::string fullName,
                  std::string description);
  void ResolveReferences() override { LookUpRightProfile(); }
  void ReleaseReferences() override { ReleaseRightProfile(); }
  TaviAPI_Namespace::TConvertToGlobal* Translator() override { return &m_translator; }

 private:
  CTranslate_1To1 m_translator;
};

class CTK_SO_Example : public CTK_SO_Keyboard {
 public:
  CTK_SO_Example(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName, std::string description)
      : CTK_SO_Keyboard(client, INTERFACE_KEY_EXAMPLE, id, std::move(name), std::move(fullName),
                        std::move(description)) {}
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;

  int32_t iParam = 0;
};

class CTK_SO_KDT : public CTK_SO_Keyboard {
 public:
  CTK_SO_KDT(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName, std::string description)
      : CTK_SO_Keyboard(client, INTERFACE_KEY_KDT, id, std::move(name), std::move(fullName), std::move(description)) {}
};

class CTK_SO_Pawline : public CTK_SO_Keyboard {
 public:
  CTK_SO_Pawline(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName, std::string description)
      : CTK_SO_Keyboard(client, INTERFACE_KEY_PAWLINE, id, std::move(name), std::move(fullName),
                        std::move(description)) {}
};

// Takes every resource of a local list out of its parent, the setup's global list.
void WithdrawFromParent(TRessourceList& local);
