/*
 * Checks LoadSaveConnectionSettings in both directions between a Settings store and a
 * CControllerModbus. With true it copies stored values into the controller; with false it writes
 * the controller's values back. Store saves one set of non-default values, so each field can be
 * told apart from what the controller starts with.
 */
#include "app/LoadSaveConnectionSettings.h"
#include "app/Settings.h"
#include "comm/CControllerModbus.h"
#include "params/CParameterManager.h"
#include "platform/InMemoryProfile.h"
#include "platform/QueuedUiPost.h"
#include "platform/ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace quenvar;

namespace {

class LoadSaveConnectionSettingsTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order. So profile_ exists before settings_, and the
  // catalogue, UI post and prompter exist before the controller that takes them.
  LoadSaveConnectionSettingsTest() : settings_(profile_), controller_(catalogue_, ui_, prompter_) {}

  void Store(int protocol) {
    ConnectionSettings s;
    s.protocol = protocol;
    s.host = "10.0.0.5:1502";
    s.comPort = "ttyUSB1";
    s.baudRate = 19200;
    s.dataBits = 7;
    s.stopBits = 2;
    s.parity = "E";
    s.slaveId = 17;
    s.modem = 1;
    settings_.SaveConnectionSettings(s);
  }

  InMemoryProfile profile_;
  Settings settings_;
  CParameterManager catalogue_;
  QueuedUiPost ui_;
  ScriptedPrompter prompter_;
  CControllerModbus controller_;
};

TEST_F(LoadSaveConnectionSettingsTest, StoredProtocolDecidesTheLastCall) {
  for (int protocol : {0, 1}) {
    Store(protocol);
    LoadSaveConnectionSettings(settings_, controller_, true);
    EXPECT_EQ(controller_.protocol, protocol);
    EXPECT_EQ(controller_.host, "10.0.0.5:1502");
    EXPECT_EQ(controller_.comPort, "ttyUSB1");
    EXPECT_EQ(controller_.baudRate, 19200);
    EXPECT_EQ(controller_.dataBits, 7);
    EXPECT_EQ(controller_.stopBits, 2);
    EXPECT_EQ(controller_.parity, "E");
    EXPECT_EQ(controller_.slaveId, 17);
    EXPECT_EQ(controller_.modem, 1);
  }
}

// An unknown protocol hands over nothing but the unit and the modem flag; saving then writes
// the controller's constructed values back over the stored ones.
TEST_F(LoadSaveConnectionSettingsTest, UnknownProtocolKeepsTheControllersOwnValues) {
  // Protocol 5 is neither of the two the first test uses. Only slaveId and modem cross over, and
  // saving afterwards stores protocol 0 and the controller's empty or zero fields.
  Store(5);
  LoadSaveConnectionSettings(settings_, controller_, true);
  EXPECT_EQ(controller_.protocol, CControllerModbus::kProtocolTcp);
  EXPECT_EQ(controller_.host, "");
  EXPECT_EQ(controller_.comPort, "");
  EXPECT_EQ(controller_.baudRate, 0);
  EXPECT_EQ(controller_.slaveId, 17);
  LoadSaveConnectionSettings(settings_, controller_, false);
  const ConnectionSettings saved = settings_.LoadConnectionSettings();
  EXPECT_EQ(saved.protocol, 0);
  EXPECT_EQ(saved.host, "");
  EXPECT_EQ(saved.baudRate, 0);
  EXPECT_EQ(saved.dataBits, 0);
  EXPECT_EQ(saved.parity, "");
  EXPECT_EQ(saved.slaveId, 17);
  EXPECT_EQ(saved.modem, 1);
}

}  // namespace
