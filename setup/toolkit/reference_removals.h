// The removals that follow an agreed check: each takes every reference to the
// object out of the setup, then the object itself. No questions.
#pragma once

class CServerSetupObject;
class CKC0_SO_Client;
class CKC0_SO_Interface;
class CBrillaxIIIInterface;
class CPhoenixInterface;
class CQL40Interface;
class CTaviTelInterface;
class CMonitorGroup;
class CCameraTour;
class CMonitorCycle;
class TInputContact;
class TOutputContact;
class TVideoInput;
class TVideoOutput;
class TVideoSensor;

void RemoveVideoInputReferences(CServerSetupObject& setup, TVideoInput* input);
void RemoveVideoOutputReferences(CServerSetupObject& setup, TVideoOutput* output);
void RemoveInputContact(CServerSetupObject& setup, TInputContact* contact);
void RemoveOutputContactReferences(CServerSetupObject& setup, TOutputContact* contact);
void RemoveVideoSensorReferences(CServerSetupObject& setup, TVideoSensor* sensor);
void RemoveInterfaceWithResources(CServerSetupObject& setup, CBrillaxIIIInterface* iface);
void RemovePhoenixInterface(CServerSetupObject& setup, CPhoenixInterface* iface);
void RemoveQL40Interface(CServerSetupObject& setup, CQL40Interface* iface);
// The client's interface list and the setup's user list let the interface go
// (its resources stay where they are).
void TakeInterfaceOut(CServerSetupObject& setup, CKC0_SO_Interface* iface);
void RemoveTaviTelInterface(CServerSetupObject& setup, CTaviTelInterface* iface);
// The client's TaviCom, HVX, RAW, TaviTel, Phoenix, Brillax III and QL40
// interfaces are taken apart; the client then leaves the user list together
// with the interfaces it still holds.
void RemoveClientWithInterfaces(CServerSetupObject& setup, CKC0_SO_Client* client);
void RemoveMonitorGroupReferences(CServerSetupObject& setup, CMonitorGroup* group);
void RemoveCameraTourReferences(CServerSetupObject& setup, CCameraTour* tour);
void RemoveCameraCycleReferences(CServerSetupObject& setup, CMonitorCycle* cycle);
