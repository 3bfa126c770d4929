#include <gtest/gtest.h>

#include "setup/toolkit/com_port_controls.h"
#include "toolkit_test_support.h"

namespace {

struct TBound {
  TToolkitForm form;
  CQX_ComPortControls ports{form};
  TBound() {
    auto& f = form.Form();
    f.Get<TSpinEditState>("EdIpPort").MaxValue = 65535;
    f.Get<TSpinEditState>("SP_SE_PortNumber").MaxValue = 128;
    ports.Bind("RbSerialCom", "RbSerialIp", "EdIpHost", "EdIpPort", "SP_SE_PortNumber", "SP_CB_Baud", "SP_CB_Databits",
               "SP_CB_Parity", "SP_CB_Stopbits", "SP_CB_Handshake", "CB_Echo");
  }
};

TEST(ComPortControls, BindingFillsTheCombosWithNothingSelected) {
  TBound b;
  EXPECT_EQ(b.ports.Baud->Items.size(), 10u);
  EXPECT_EQ(b.ports.Baud->Items.front().Text, "300");
  EXPECT_EQ(b.ports.Parity->Items.size(), 5u);
  EXPECT_EQ(b.ports.Handshake->Items.size(), 4u);
  EXPECT_EQ(b.ports.DataBits->Items.size(), 4u);
  EXPECT_EQ(b.ports.StopBits->Items.size(), 3u);
  for (auto* combo : {b.ports.Baud, b.ports.Parity, b.ports.Handshake, b.ports.DataBits, b.ports.StopBits})
    EXPECT_EQ(combo->ItemIndex, -1);
  EXPECT_THROW(b.ports.Bind("EdIpHost", "RbSerialIp", "EdIpHost", "EdIpPort", "SP_SE_PortNumber", "SP_CB_Baud",
                            "SP_CB_Databits", "SP_CB_Parity", "SP_CB_Stopbits", "SP_CB_Handshake"),
               std::out_of_range);
}

TEST(ComPortControls, AnIpRecordLoadsAndStoresWithTheHostTrimmed) {
  TBound b;
  TComPortParams params;
  params.ConnectionType = 1;
  params.IpHost = " 10.0.0.5 ";
  params.IpPort = 10001;
  params.PortNr = 3;
  params.Baud = 19200;
  params.Databits = 7;
  params.Parity = 2;
  params.Stopbits = 2;
  params.Handshake = 4;
  params.Echo = true;
  b.ports.Load(params);
  EXPECT_TRUE(b.ports.IpRadio->Checked);
  EXPECT_FALSE(b.ports.SerialRadio->Checked);
  EXPECT_EQ(b.ports.Baud->Text, "19200");
  EXPECT_EQ(b.ports.Parity->Text, "Even");
  EXPECT_EQ(b.ports.Handshake->Text, "Both");
  EXPECT_TRUE(b.ports.Echo->Checked());
  EXPECT_EQ(b.ports.SerialPortNumber(), 0);
  TComPortParams stored;
  b.ports.Store(stored);
  EXPECT_EQ(stored.IpHost, "10.0.0.5");
  EXPECT_EQ(stored.ConnectionType, 1);
  EXPECT_EQ(stored.IpPort, 10001);
  EXPECT_EQ(stored.PortNr, 3);
  EXPECT_EQ(stored.Baud, 19200);
  EXPECT_EQ(stored.Databits, 7);
  EXPECT_EQ(stored.Parity, 2);
  EXPECT_EQ(stored.Stopbits, 2);
  EXPECT_EQ(stored.Handshake, 4);
  EXPECT_TRUE(stored.Echo);
}

TEST(ComPortControls, CompletenessIsCheckedTheSameWayInBothModes) {
  struct Case {
    int connection;
    int comPort, ipPort;
    const char* host;
    bool complete;
  };
  const Case cases[] = {{1, 3, 0, "10.0.0.5", false}, {1, 3, 10001, "10.0.0.5", true}, {1, 3, 10001, "  ", false},
                        {0, 0, 10001, "localhost", false}, {0, 3, 10001, "", false},   {0, 3, 10001, "localhost", true}};
  for (const auto& c : cases) {
    TBound b;
    TComPortParams params;
    params.ConnectionType = c.connection;
    params.PortNr = static_cast<uint8_t>(c.comPort);
    params.IpPort = c.ipPort;
    params.IpHost = c.host;
    b.ports.Load(params);
    EXPECT_EQ(b.ports.IsComplete(), c.complete) << c.connection << " " << c.comPort << " " << c.ipPort << " '" << c.host << "'";
  }
}

TEST(ComPortControls, TheModeSwitchesEnablingAndColours) {
  TBound b;
  TComPortParams params;  // a COM port: port 0 until set
  params.PortNr = 4;
  b.ports.Load(params);
  EXPECT_TRUE(b.ports.PortNumber->Enabled);
  for (auto* combo : {b.ports.Baud, b.ports.DataBits, b.ports.Parity, b.ports.StopBits, b.ports.Handshake})
    EXPECT_TRUE(combo->Enabled);
  EXPECT_FALSE(b.ports.IpHost->Enabled);
  EXPECT_FALSE(b.ports.IpPort->Enabled);
  EXPECT_EQ(b.ports.IpHost->Colour, TColour::ButtonFace);
  EXPECT_EQ(b.ports.IpPort->Colour, TColour::ButtonFace);
  EXPECT_EQ(b.ports.PortNumber->Colour, TColour::Window);
  EXPECT_EQ(b.ports.SerialPortNumber(), 4);
  b.ports.FocusFirst();
  EXPECT_EQ(b.form.Form().ActiveControl, "SP_SE_PortNumber");
  b.ports.Echo->SetChecked(true);
  // The user picks the redirector: the radio button's click switches.
  ASSERT_TRUE(b.form.Click("RbSerialIp"));
  EXPECT_FALSE(b.ports.PortNumber->Enabled);
  EXPECT_FALSE(b.ports.Baud->Enabled);
  EXPECT_TRUE(b.ports.IpHost->Enabled);
  EXPECT_EQ(b.ports.IpHost->Colour, TColour::Window);
  EXPECT_EQ(b.ports.PortNumber->Colour, TColour::ButtonFace);
  EXPECT_TRUE(b.ports.Echo->Checked());  // the echo box keeps its state
  EXPECT_EQ(b.ports.SerialPortNumber(), 0);
  b.ports.FocusFirst();
  EXPECT_EQ(b.form.Form().ActiveControl, "EdIpHost");
  b.form.Click("RbSerialCom");
  EXPECT_TRUE(b.ports.Baud->Enabled);
}

TEST(ComPortControls, AnUnknownBaudRateLoadsAsTextAndAComPortAboveTheByteIsCut) {
  TBound b;
  TComPortParams params;
  params.Baud = 31250;
  params.PortNr = 9;
  b.ports.Load(params);
  EXPECT_EQ(b.ports.Baud->ItemIndex, -1);
  EXPECT_EQ(b.ports.Baud->Text, "31250");
  b.ports.PortNumber->SetValue(128);
  b.ports.PortNumber->MaxValue = 0;
  b.ports.PortNumber->SetValue(300);
  TComPortParams stored;
  b.ports.Store(stored);
  EXPECT_EQ(stored.Baud, 31250);
  EXPECT_EQ(stored.PortNr, 255);
  EXPECT_EQ(stored.ConnectionType, 0);
}

}  // namespace
