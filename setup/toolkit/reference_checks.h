// The checks run before a setup object is removed: each finds the places of
// the setup that refer to the object and asks the operator about each.
//
// Every check answers a modal result: 6 (Yes) or 10 (Yes to all) allow the
// removal, 7 (No) keeps this object, 2 (Cancel) stops removing. A check that
// finds nothing answers 6.
//
// The profile checks of resources match an entry when its resource is the
// given resource, or the resource's interface is the given interface, or that
// interface's client is the given client; a none argument matches nothing.
#pragma once

#include <cstdint>

class CServerSetupObject;
class CKC0_SO_Client;
class CKC0_SO_Interface;
class CBrillaxIIIInterface;
class CPhoenixInterface;
class CQL40Interface;
class CMonitorGroup;
class CCameraTour;
class CMonitorCycle;
class CRightProfile;
class TRessource;
class TVideoInput;
class TVideoOutput;
class TVideoSensor;

// The interface types that the client checks and removals tell apart.
namespace InterfaceType {
inline constexpr int32_t TaviCom = 2;
inline constexpr int32_t HVX = 3;
inline constexpr int32_t TaviTel = 5;
inline constexpr int32_t Phoenix = 6;
inline constexpr int32_t RAW = 7;
inline constexpr int32_t BrillaxIII = 9;
inline constexpr int32_t QL40 = 10;
}  // namespace InterfaceType

int CheckVideoInputInRightProfiles(CServerSetupObject& setup, TRessource* input, CKC0_SO_Interface* iface,
                                   CKC0_SO_Client* client);
int CheckVideoInputReferences(CServerSetupObject& setup, TVideoInput* input);
int CheckVideoOutputInProfiles(CServerSetupObject& setup, TRessource* output, CKC0_SO_Interface* iface,
                               CKC0_SO_Client* client);
int CheckVideoOutputReferences(CServerSetupObject& setup, TVideoOutput* output);
int CheckOutputContactInProfiles(CServerSetupObject& setup, TRessource* contact, CKC0_SO_Interface* iface,
                                 CKC0_SO_Client* client);
int CheckVideoSensorInProfiles(CServerSetupObject& setup, TVideoSensor* sensor, CKC0_SO_Interface* iface,
                               CKC0_SO_Client* client);
int CheckMonitorGroupReferences(CServerSetupObject& setup, CMonitorGroup* group);
int CheckCameraTourInStateProfiles(CServerSetupObject& setup, CCameraTour* tour);
int CheckCameraCycleInStateProfiles(CServerSetupObject& setup, CMonitorCycle* cycle);
int CheckRightProfileInUsers(CServerSetupObject& setup, CRightProfile* profile);
// An event used by a relation stays (7); the box saying so is not shown when
// the answer so far is 10. Without a use, the answer so far.
int CheckEventInRelations(CServerSetupObject& setup, TRessource* event, int answerSoFar);

int CheckInterfaceInProfiles(CServerSetupObject& setup, CBrillaxIIIInterface* iface);
int CheckInterfaceReferences(CServerSetupObject& setup, CBrillaxIIIInterface* iface);
int CheckPhoenixInterfaceInProfiles(CServerSetupObject& setup, CPhoenixInterface* iface);
int CheckQL40InterfaceInProfiles(CServerSetupObject& setup, CQL40Interface* iface);
int CheckClientInProfiles(CServerSetupObject& setup, CKC0_SO_Client* client);
int CheckClientReferences(CServerSetupObject& setup, CKC0_SO_Client* client);
