// The serial device interfaces of the I/O client: matrices, keyboards behind a
// matrix, alarm and contact units, video signal testers and raw serial devices.
// Each kind sets its type id, default port parameters and translator and stores
// its own values and resource lists in its "Clients" node.
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/interface_setup.h"

// What a camera's runtime offers the threshold pass of the video signal tester:
// contrast supervision switched on with an alarm and a pre-alarm threshold.
class TContrastSupervised {
 public:
  virtual ~TContrastSupervised() = default;
  virtual void SetContrastSupervision(int32_t alarmThreshold, int32_t preAlarmThreshold) = 0;
};

// The pre-alarm threshold of a camera: (excess + 100) * threshold / 100 in
// signed 32-bit arithmetic (wrapping), truncated toward zero.
int32_t ContrastPreAlarmThreshold(uint16_t excessPercent, int32_t threshold);

// A serial device interface: port node "SerialParameters", right profile 0.
class CSerialDeviceInterface : public CKC0_SO_InterfaceComPort {
 public:
  CSerialDeviceInterface(CKC0_SO_Client* client, int32_t type, int64_t id, std::string name, std::string fullName,
                         std::string description, int32_t accessProfile, int32_t baud, uint8_t databits,
                         uint8_t parity);
};

// A kind whose translator is a member of the class Translate.
template <class Translate>
class TSerialDeviceWith : public CSerialDeviceInterface {
 public:
  using CSerialDeviceInterface::CSerialDeviceInterface;
  TaviAPI_Namespace::TConvertToGlobal* Translator() override { return &m_translator; }

 private:
  Translate m_translator;
};

class CFrenzoInterface : public TSerialDeviceWith<CTranslate_NotImplemented> {
 public:
  CFrenzoInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName, std::string description);
  void ResolveReferences() override {}
  void ReleaseReferences() override {}
};

class CTaviComInterface : public TSerialDeviceWith<CTranslate_1To1> {
 public:
  CTaviComInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                    std::string description);
  void ResolveReferences() override { LookUpRightProfile(); }
  void ReleaseReferences() override { ReleaseRightProfile(); }
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;

  int32_t TimeoutInterval = 0;
};

class CTaviHVXInterface : public TSerialDeviceWith<CTranslate_1To1> {
 public:
  CTaviHVXInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                    std::string description);
  void ResolveReferences() override { LookUpRightProfile(); }
  void ReleaseReferences() override { ReleaseRightProfile(); }
};

class CTaviTelInterface;
// Keyboards behind the TaviTel interface: numbers through its links and contacts.
using CTaviTelTranslate = TInterfaceTranslate<CTaviTelInterface>;
template <>
int32_t CTaviTelTranslate::ToGlobalInputContact(int32_t segment, int32_t contact);
template <>
int32_t CTaviTelTranslate::ToGlobalVideoOutput(int32_t number);
template <>
int32_t CTaviTelTranslate::ToGlobalVideoInput(int32_t number);

class CTaviTelInterface : public CSerialDeviceInterface {
 public:
  CTaviTelInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                    std::string description);
  void ResolveReferences() override;
  void ReleaseReferences() override;
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;
  TaviAPI_Namespace::TConvertToGlobal* Translator() override { return &m_translator; }
  void WithdrawRessources() override;

  // fn(sub-node name, list) in the stored order.
  template <typename Fn>
  void ForEachList(Fn fn) {
    fn("VideoInputs", VideoInputLinks);
    fn("VideoOutputs", VideoOutputLinks);
    fn("Contacts", Contacts);
    fn("Illuminators", Illuminators);
  }

  TLocalInputContactList Contacts{this};
  TVideoInputLinkList VideoInputLinks{this};
  TVideoOutputLinkList VideoOutputLinks{this};
  TLocalIlluminatorList Illuminators{this};
  int32_t Protocol = 0;
  bool MDaskMode = false;

 private:
  CTaviTelTranslate m_translator{*this};
};

class CRAWDeviceInterface : public TSerialDeviceWith<CTranslate_NotSupported> {
 public:
  CRAWDeviceInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                      std::string description);
  void ResolveReferences() override {}
  void ReleaseReferences() override {}
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;

  bool Checksum = false;
  std::string Preamble;
  std::string Postamble;
};

class CBrillaxIIInterface : public TSerialDeviceWith<CTranslate_NotImplemented> {
 public:
  CBrillaxIIInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                      std::string description);
  void ResolveReferences() override {}
  void ReleaseReferences() override {}
};

class CBrillaxIIIInterface;
// Numbers of the Brillax III's own lists.
using CBrillaxIIITranslate = TInterfaceTranslate<CBrillaxIIIInterface>;
template <>
int32_t CBrillaxIIITranslate::ToGlobalOutputContact(int32_t segment, int32_t contact);
template <>
int32_t CBrillaxIIITranslate::ToGlobalInputContact(int32_t segment, int32_t contact);
template <>
int32_t CBrillaxIIITranslate::ToGlobalVideoOutput(int32_t number);
template <>
int32_t CBrillaxIIITranslate::ToGlobalVideoInput(int32_t number);

class CBrillaxIIIInterface : public CSerialDeviceInterface {
 public:
  CBrillaxIIIInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                       std::string description);
  // Its resources are resolved through the setup's global lists.
  void ResolveReferences() override {}
  void ReleaseReferences() override;
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;
  TaviAPI_Namespace::TConvertToGlobal* Translator() override { return &m_translator; }
  void WithdrawRessources() override;

  template <typename Fn>
  void ForEachList(Fn fn) {
    fn("VideoInputs", VideoInputs);
    fn("VideoOutputs", VideoOutputs);
    fn("InputContacts", InputContacts);
    fn("OutputContacts", OutputContacts);
  }

  int32_t SyncOutputNumber = 0;
  int32_t SyncTestTime = 100;
  TLocalVideoInputList VideoInputs{this};
  TLocalVideoOutputList VideoOutputs{this};
  TLocalInputContactList InputContacts{this};
  TLocalOutputContactList OutputContacts{this};

 private:
  CBrillaxIIITranslate m_translator{*this};
};

class CQL40Interface;
// Cameras of the QL-40's sensor links, keyed unit * 10 + local number.
using CQL40Translate = TInterfaceTranslate<CQL40Interface>;
template <>
int32_t CQL40Translate::ToGlobalVideoSensor(int32_t camera, int32_t sensor);

class CQL40Interface : public CSerialDeviceInterface {
 public:
  CQL40Interface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                 std::string description);
  void ResolveReferences() override { Sensors.ResolveAll(); }
  void ReleaseReferences() override { Sensors.ReleaseAll(); }
  void SaveOwn(TQsmRegNode& node) override;
  // A missing "SensorMode" sets 1.
  void LoadOwn(const TQsmRegNode& node) override;
  TaviAPI_Namespace::TConvertToGlobal* Translator() override { return &m_translator; }

  TVideoSensorList Sensors{this};
  int32_t SensorMode = 1;

 private:
  CQL40Translate m_translator{*this};
};

// One threshold of the video signal tester: its local id is the camera's local
// number on the tested interface; the name is the decimal local id.
class CThresholdValue : public TRessource {
 public:
  CThresholdValue(TRessourceOwner* owner, int32_t localId, bool enabled, int32_t threshold);

  // Needs "LocalID", "Enabled" and "ThresholdValue".
  static CThresholdValue* CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup, const TQsmRegNode& node);
  void Save(TQsmRegNode& node) const override;

  int32_t GetThreshold() const { return m_threshold; }
  void SetThreshold(int32_t threshold) { m_threshold = threshold; }

 private:
  int32_t m_threshold;
};

// A local list without parent; its context is the tester interface.
class CThresholdValueList : public TRessourceListOf<CThresholdValue> {
 public:
  explicit CThresholdValueList(TRessourceOwner* owner) : TRessourceListOf(owner, nullptr, false, nullptr) {}
};

class CQLTInterface;
// Cameras by the tester's threshold values.
using CQLTTranslate = TInterfaceTranslate<CQLTInterface>;
template <>
int32_t CQLTTranslate::ToGlobalVideoInput(int32_t number);

class CQLTInterface : public CSerialDeviceInterface {
 public:
  CQLTInterface(CKC0_SO_Client* client, int64_t id, std::string name, std::string fullName,
                std::string description);
  // The threshold pass: binds each threshold value to the camera with its local
  // id on the interface CrossSwitchID and, when this interface is enabled,
  // switches on the camera's contrast supervision.
  void ResolveReferences() override;
  void ReleaseReferences() override { ThresholdValues.ReleaseAll(); }
  void SaveOwn(TQsmRegNode& node) override;
  void LoadOwn(const TQsmRegNode& node) override;
  TaviAPI_Namespace::TConvertToGlobal* Translator() override { return &m_translator; }

  int64_t CrossSwitchID = 0;
  int32_t VideoOutputID = 0;
  int32_t VideoOutputState = 0;
  int32_t VideoSignalNorm = 0;
  uint16_t ThresholdValue = 0;  // allowed excess in percent
  CThresholdValueList ThresholdValues{this};

 private:
  CQLTTranslate m_translator{*this};
};
