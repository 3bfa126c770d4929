// TSetupRessources: the setup's global resource lists, their context (the
// setup's own server interface, owner of every resource that belongs to no
// device interface) and the factory that builds the objects the readers return.
//
// The server's setup object builds on it; the server's runtime passes a factory
// that makes its runtime classes, and the match library one that builds real
// match templates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "setupmodel/alarm.h"
#include "setupmodel/events.h"
#include "setupmodel/match_templates.h"
#include "setupmodel/monitor_group.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/timers.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

// Builds the objects that the readers return. The default builds the
// configuration classes and keeps match templates as stored nodes.
class TRessourceFactory {
 public:
  virtual ~TRessourceFactory() = default;

  virtual TVideoInput* NewVideoInput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                     std::string description, bool enabled, bool pictureDetection, int32_t signalType,
                                     bool syncDetection, int32_t thresholdValue) const;
  virtual TVideoOutput* NewVideoOutput(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                       std::string description, bool enabled) const;
  virtual TInputContact* NewInputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                         std::string description, bool enabled, bool reactionRescann,
                                         bool reactionSetup, int16_t operationType) const;
  virtual TOutputContact* NewOutputContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                           std::string description, bool enabled, int32_t blinkOnTime,
                                           int32_t blinkPeriod, int16_t startState) const;
  virtual TIlluminator* NewIlluminator(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name,
                                       std::string description, bool enabled, bool hasInputContact) const;
  virtual CTaviEvent* NewEvent(TRessourceOwner* owner, int32_t eventId, std::string name, std::string description,
                               bool enabled) const;
  virtual CMonitorGroup* NewMonitorGroup(TRessourceOwner* owner, int32_t groupId, std::string name,
                                         std::string description, bool enabled) const;
  virtual CAlarm* NewAlarm(TRessourceOwner* owner, int32_t alarmId, std::string name, std::string description,
                           bool enabled) const;

  // One template from its node, or none.
  virtual std::unique_ptr<TMatchTemplate> ReadTemplate(const TQsmRegNode& node) const;
  // A new, empty template list.
  virtual std::unique_ptr<TMatchTemplateList> NewTemplateList() const;
};

const TRessourceFactory& DefaultRessourceFactory();

class TSetupRessources {
 public:
  // context: the owner of every resource of the global lists (a reference is
  // held); factory: none for the default.
  explicit TSetupRessources(TRessourceOwner* context, const TRessourceFactory* factory = nullptr);
  // Breaks the references between the objects, then frees the lists.
  virtual ~TSetupRessources();
  TSetupRessources(const TSetupRessources&) = delete;
  TSetupRessources& operator=(const TSetupRessources&) = delete;

  TRessourceOwner* Context() const { return m_context; }
  const TRessourceFactory& Factory() const { return *m_factory; }

  TVideoInputList& VideoInputs() { return m_videoInputs; }
  TVideoOutputList& VideoOutputs() { return m_videoOutputs; }
  TInputContactList& InputContacts() { return m_inputContacts; }
  TOutputContactList& OutputContacts() { return m_outputContacts; }
  TIlluminatorList& Illuminators() { return m_illuminators; }
  CCameraTourList& CameraTours() { return m_cameraTours; }
  CMonitorCycleList& MonitorCycles() { return m_monitorCycles; }
  CRightProfileList& RightProfiles() { return m_rightProfiles; }
  CStateProfileList& StateProfiles() { return m_stateProfiles; }
  CReportTextList& ReportTexts() { return m_reportTexts; }
  CTaviEventList& Events() { return m_events; }
  TMonitorGroupList& MonitorGroups() { return m_monitorGroups; }
  TAlarmList& Alarms() { return m_alarms; }
  CSystemTimerList& SystemTimers() { return m_systemTimers; }

  // Resolves what the lists name by id once everything is read: the monitor
  // groups, then the video inputs, then the video outputs.
  void ResolveRessources();
  // Drops every reference between the objects of the lists (the cycles between
  // monitor groups and alarms, inputs and tours, ...); a second call does nothing.
  void ReleaseRessources();

 private:
  TRessourceOwner* m_context;
  const TRessourceFactory* m_factory;
  TVideoInputList m_videoInputs;
  TVideoOutputList m_videoOutputs;
  TInputContactList m_inputContacts;
  TOutputContactList m_outputContacts;
  TIlluminatorList m_illuminators;
  CCameraTourList m_cameraTours;
  CMonitorCycleList m_monitorCycles;
  CRightProfileList m_rightProfiles;
  CStateProfileList m_stateProfiles;
  CReportTextList m_reportTexts;
  CTaviEventList m_events;
  TMonitorGroupList m_monitorGroups;
  TAlarmList m_alarms;
  CSystemTimerList m_systemTimers;
};

// The factory of a setup, or the default one for none.
inline const TRessourceFactory& FactoryOf(const TSetupRessources* setup) {
  return setup != nullptr ? setup->Factory() : DefaultRessourceFactory();
}
