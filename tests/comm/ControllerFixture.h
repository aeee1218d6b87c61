#pragma once

#include "FakeMaster.h"
#include "TestSupport.h"
#include "params/CatalogueFixture.h"
#include "comm/CControllerModbus.h"
#include "comm/CJobNotify.h"
#include "params/CDocParameters.h"
#include "params/CParameterManager.h"
#include "platform/QueuedUiPost.h"
#include "platform/ScriptedPrompter.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>
#include <future>
#include <memory>

namespace quenvar::test {

// Parameters of each access right and kind, at addresses the fake filter serves.
inline const char* kControllerCatalogue =
    "[Rootfolder]\nNrOfParameters=8\nFolderName_en=Root\n"
    "Parameter1=100\nParameter2=20\nParameter3=210\nParameter4=1\nParameter5=300\n"
    "Parameter6=8\nParameter7=27\nParameter8=231\n"
    "[100]\nParameterName_en=Mains frequency\nModbusAddress=1000\nDataType=8\nPrecision=2\nAccessType=ro\n"
    "[20]\nParameterName_en=Operating state\nModbusAddress=39\nDataType=5\nAccessType=ro\n"
    "NrOfValues=2\nText_en1=Off\nText_en2=Running\n"
    "[210]\nParameterName_en=Acknowledge\nModbusAddress=2020\nDataType=5\nAccessType=wo\n"
    "[1]\nParameterName_en=Serial number\nModbusAddress=1\nDataType=7\nAccessType=const\n"
    "[300]\nParameterName_en=Position\nModbusAddress=2200\nDataType=2\nAccessType=RW\n"
    "[8]\nParameterName_en=Device state\nModbusAddress=80\nDataType=9\nAccessType=ro\n"
    "[27]\nParameterName_en=Trigger\nModbusAddress=60\nDataType=1\nAccessType=wo\n"
    "[231]\nParameterName_en=Baud rate\nModbusAddress=2062\nDataType=7\nAccessType=rw\n";

class ControllerFixture : public ::testing::Test {
 protected:
  ControllerFixture() : catalogue_(kControllerCatalogue, kLanguageEnglish) {
    controller_ = std::make_unique<CControllerModbus>(*catalogue_, ui_, prompter_);
    controller_->SetMasterFactory([this](int32_t) { return std::make_unique<FakeMaster>(filter_); });
    controller_->SetHost("fake");
    document_ = std::make_unique<CDocParameters>(*catalogue_, *controller_);
    document_->OnNewDocument();
  }
  // The worker stops before the document its jobs write into goes away.
  ~ControllerFixture() override {
    controller_.reset();
    document_.reset();
  }

  // Waits until the worker has run every job queued so far: a marker queued last, behind
  // the lowest priority, runs only after all of them. Without a connection nothing more runs.
  bool WaitIdle(int ms = 10000) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::unique_ptr<CJobAbstract> marker =
        std::make_unique<CJobNotify>([done](bool) { done->set_value(); });
    if (controller_->AddParameterJob(marker))
      return finished.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    for (int i = 0; i < ms && filter_.inExchange != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return filter_.inExchange == 0;
  }

  LoadedCatalogue catalogue_;
  FakeFilter filter_;
  QueuedUiPost ui_;
  ScriptedPrompter prompter_;
  std::unique_ptr<CControllerModbus> controller_;
  std::unique_ptr<CDocParameters> document_;
};

}  // namespace quenvar::test
