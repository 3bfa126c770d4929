#include "setupmodel/setup_ressources.h"

#include <utility>

TVideoInput* TRessourceFactory::NewVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                              std::string name, std::string description, bool enabled,
                                              bool pictureDetection, int32_t signalType, bool syncDetection,
                                              int32_t thresholdValue) const {
  return new TVideoInput(owner, localId, globalId, std::move(name), std::move(description), enabled, pictureDetection,
                         signalType, syncDetection, thresholdValue);
}

TVideoOutput* TRessourceFactory::NewVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                std::string name, std::string description, bool enabled) const {
  return new TVideoOutput(owner, localId, globalId, std::move(name), std::move(description), enabled);
}

TInputContact* TRessourceFactory::NewInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                  std::string name, std::string description, bool enabled,
                                                  bool reactionRescann, bool reactionSetup,
                                                  int16_t operationType) const {
  return new TInputContact(owner, localId, globalId, std::move(name), std::move(description), enabled, reactionRescann,
                           reactionSetup, operationType);
}

TOutputContact* TRessourceFactory::NewOutputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                    std::string name, std::string description, bool enabled,
                                                    int32_t blinkOnTime, int32_t blinkPeriod,
                                                    int16_t startState) const {
  return new TOutputContact(owner, localId, globalId, std::move(name), std::move(description), enabled, blinkOnTime,
                            blinkPeriod, startState);
}

TIlluminator* TRessourceFactory::NewIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId,
                                                std::string name, std::string description, bool enabled,
                                                bool hasInputContact) const {
  return new TIlluminator(owner, localId, globalId, std::move(name), std::move(description), enabled, hasInputContact);
}

CTaviEvent* TRessourceFactory::NewEvent(TRessourceOwner* owner, int32_t eventId, std::string name,
                                        std::string description, bool enabled) const {
  return new CTaviEvent(owner, eventId, std::move(name), std::move(description), enabled, *this);
}

CMonitorGroup* TRessourceFactory::NewMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name,
                                                  std::string description, bool enabled) const {
  return new CMonitorGroup(owner, groupId, std::move(name), std::move(description), enabled, *this);
}

CAlarm* TRessourceFactory::NewAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description,
                                    bool enabled) const {
  return new CAlarm(owner, alarmId, std::move(name), std::move(description), enabled, *this);
}

std::unique_ptr<TMatchTemplate> TRessourceFactory::ReadTemplate(const TQsmRegNode& node) const {
  return TStoredMatchTemplate::FromNode(node);
}

std::unique_ptr<TMatchTemplateList> TRessourceFactory::NewTemplateList() const {
  return std::make_unique<TMatchTemplateVector>([this](const TQsmRegNode& node) { return ReadTemplate(node); });
}

const TRessourceFactory& DefaultRessourceFactory() {
  static const TRessourceFactory factory;
  return factory;
}

TSetupRessources::TSetupRessources(TRessourceOwner* context, const TRessourceFactory* factory)
    : m_context(context),
      m_factory(factory != nullptr ? factory : &DefaultRessourceFactory()),
      m_videoInputs(context, this, true, nullptr),
      m_videoOutputs(context, this, true, nullptr),
      m_inputContacts(context, this, true, nullptr),
      m_outputContacts(context, this, true, nullptr),
      m_illuminators(context, this, true, nullptr),
      m_cameraTours(context, this),
      m_monitorCycles(context, this),
      m_rightProfiles(context, this),
      m_stateProfiles(context, this),
      m_reportTexts(context, this),
      m_events(context, this),
      m_monitorGroups(context, this),
      m_alarms(context, this),
      m_systemTimers(context, this) {
  if (m_context != nullptr) m_context->AddRef();
}

TSetupRessources::~TSetupRessources() {
  ReleaseRessources();
  if (m_context != nullptr) m_context->Release();
}

void TSetupRessources::ResolveRessources() {
  m_events.ResolveAll(*this);
  m_monitorGroups.ResolveAll(*this);
  m_alarms.ResolveAll(*this);
  m_videoInputs.ResolveAll(*this);
  m_videoOutputs.ResolveAll(*this);
}

void TSetupRessources::ReleaseRessources() {
  m_alarms.ReleaseAll();
  m_monitorGroups.ReleaseAll();
  m_videoInputs.ReleaseAll();
  m_videoOutputs.ReleaseAll();
}
