// A setup with I/O clients for the device dialogs' tests: interfaces of any
// kind on a COM port, and resources in their local lists (and so in the
// setup's global ones).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace device_test {

// The right profile browser answered with the row of that name (empty: None),
// or cancelled.
inline void ExpectProfileChoice(TScriptedDialogServices& dialogs, const std::string& name, bool ok = true) {
  dialogs.ExpectModal("TDlgBrowseList", [name, ok](TFormPresenter& browser) {
    if (!ok) return void(browser.Click("BT_Cancel"));
    if (name.empty()) return void(browser.Click("BT_None"));
    auto& rows = browser.Form().Get<TListViewState>("ListView");
    for (int i = 0; i < rows.Count(); ++i)
      if (rows.Item(i).Caption == name) browser.SelectItem("ListView", i);
    browser.Click("BT_Ok");
  });
}

struct TDeviceSetup {
  TDeviceSetup() {
    client = Client("Io1");
    client->SetDescription("Hall");
    CurrentIOClient() = client;
  }
  ~TDeviceSetup() { CurrentIOClient() = nullptr; }
  TDeviceSetup(const TDeviceSetup&) = delete;
  TDeviceSetup& operator=(const TDeviceSetup&) = delete;

  CTIO_SO_Client* Client(const std::string& name) {
    auto* c = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), name, "", "");
    EXPECT_TRUE(setup.Users().AddUser(c, true));
    return c;
  }
  // An interface of the client (the fixture's client for none) on the COM port.
  template <class T>
  T* Interface(const std::string& name, int port = 0, bool enabled = true, CTIO_SO_Client* owner = nullptr) {
    CTIO_SO_Client* c = owner ? owner : client;
    auto* iface = new T(c, setup.Users().NextFreeID(), name, "", name + " text");
    if constexpr (std::is_base_of_v<CKC0_SO_InterfaceComPort, T>) iface->Port().PortNr = static_cast<uint8_t>(port);
    iface->SetEnabled(enabled);
    EXPECT_TRUE(AddInterface(c->Interfaces(), iface));
    return iface;
  }
  TVideoInput* Camera(CBrillaxIIIInterface* iface, int32_t local, int32_t global, const std::string& name) {
    auto* r = new TVideoInput(iface, local, global, name, "", true, false, 0, false, 0);
    EXPECT_TRUE(iface->VideoInputs.Add(r));
    return r;
  }
  TVideoOutput* Monitor(CBrillaxIIIInterface* iface, int32_t local, int32_t global, const std::string& name) {
    auto* r = new TVideoOutput(iface, local, global, name, "", true);
    EXPECT_TRUE(iface->VideoOutputs.Add(r));
    return r;
  }
  TInputContact* Input(CBrillaxIIIInterface* iface, int32_t local, int32_t global, const std::string& name,
                       bool enabled = true, bool rescan = true, int16_t operation = 0) {
    auto* r = new TInputContact(iface, local, global, name, "", enabled, rescan, true, operation);
    EXPECT_TRUE(iface->InputContacts.Add(r));
    return r;
  }
  TOutputContact* Output(CBrillaxIIIInterface* iface, int32_t local, int32_t global, const std::string& name) {
    auto* r = new TOutputContact(iface, local, global, name, "", true, 0, 0, 0);
    EXPECT_TRUE(iface->OutputContacts.Add(r));
    return r;
  }
  // An RK interface with the video inputs Cam1, Cam2 and Cam5 (global ids 1,
  // 2 and 5) and the video output Mon4 (global id 4).
  CBrillaxIIIInterface* MappableVideo() {
    auto* rk = Interface<CBrillaxIIIInterface>("Rk1", 2);
    Camera(rk, 1, 1, "Cam1");
    Camera(rk, 2, 2, "Cam2");
    Camera(rk, 3, 5, "Cam5");
    Monitor(rk, 1, 4, "Mon4");
    return rk;
  }
  CMonitorCycle* Cycle(int32_t id, const std::string& name) {
    auto* c = new CMonitorCycle(&setup.ServerInterface(), id, name, "", true, 1000);
    EXPECT_TRUE(setup.MonitorCycles().Add(c));
    return c;
  }
  CCameraTour* Tour(int32_t id, const std::string& name) {
    auto* t = new CCameraTour(&setup.ServerInterface(), id, name, "", true, 1000);
    EXPECT_TRUE(setup.CameraTours().Add(t));
    return t;
  }

  CServerSetupObject setup;
  CTIO_SO_Client* client = nullptr;
};

}  // namespace device_test
