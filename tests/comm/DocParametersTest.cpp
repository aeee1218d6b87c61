/*
 * Tests for the parameters document, built on ControllerFixture, which supplies the document,
 * catalogue, controller and the fake filter. The document starts with a zero of each parameter's
 * type and keeps a count per visible id. RequestVisibleUpdate puts one read job per distinct
 * visible id on the parameter queue, but only while the controller is connected.
 */
#include "ControllerFixture.h"

#include "comm/CJobUpdateVisibleParameter.h"

#include <thread>

using namespace quenvar;
using namespace quenvar::test;

namespace {

class DocParametersTest : public ControllerFixture {};

// Reading an unknown id throws rather than giving a default. IsValueKnown reports whether a value
// was set since the last OnNewDocument.
TEST_F(DocParametersTest, NewDocumentHoldsZerosOfEachType) {
  EXPECT_EQ(document_->Title(), "Device parameters - Quenvar");
  EXPECT_EQ(document_->Ids().size(), 8u);
  EXPECT_EQ(document_->GetValue(100).ToText(*catalogue_), "0,00");
  EXPECT_EQ(document_->GetValue(100).value.dataType, DataType::Float);
  EXPECT_EQ(document_->GetValue(20).ToText(*catalogue_), "Off");  // first value text
  try {
    document_->GetValue(999);
    FAIL() << "no exception";
  } catch (const CParameterException& e) {
    EXPECT_EQ(e.Message(), "Parameter not found: 999");
  }
  // The first byte carries the value, so {1,0,0,0} as UInt16 reads back as 1, shown as "Running",
  // while 0 shows "Off".
  const uint8_t bits[4] = {1, 0, 0, 0};
  EXPECT_FALSE(document_->IsValueKnown(20));
  document_->SetValue(20, DataType::UInt16, bits);
  EXPECT_EQ(document_->GetValue(20).ToText(*catalogue_), "Running");
  EXPECT_TRUE(document_->IsValueKnown(20));
  document_->OnNewDocument();  // values read earlier are forgotten
  EXPECT_EQ(document_->GetValue(20).ToText(*catalogue_), "Off");
  EXPECT_FALSE(document_->IsValueKnown(20));
}

// Each add raises the count and each remove lowers it, so two adds need two removes. An id with no
// value in the document is never added, and removing an id at zero does nothing.
TEST_F(DocParametersTest, VisibleSetIsCountedPerView) {
  ASSERT_TRUE(controller_->Connect());  // no worker: the queued jobs can be counted
  document_->AddVisibleParameter(20);
  document_->AddVisibleParameter(20);
  document_->AddVisibleParameter(999);  // no value: ignored
  EXPECT_FALSE(document_->IsVisible(999));
  document_->RequestVisibleUpdate();
  // With no worker, nothing takes the jobs, so a non-empty queue shows that the request queued
  // reads. Clearing it makes the final empty check mean something.
  EXPECT_EQ(controller_->IsParameterQueueEmpty(), false);
  controller_->ClearParameterQueue();

  document_->RemoveVisibleParameter(20);
  EXPECT_EQ(document_->VisibleCount(20), 1u);
  document_->RemoveVisibleParameter(20);
  EXPECT_FALSE(document_->IsVisible(20));
  document_->RemoveVisibleParameter(20);  // not visible: ignored
  document_->RequestVisibleUpdate();
  EXPECT_TRUE(controller_->IsParameterQueueEmpty());
}

// Id 20 added twice and 100 once make two distinct ids, so one request must give exactly two
// exchanges, not three.
TEST_F(DocParametersTest, EachVisibleParameterIsReadOncePerRequest) {
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  document_->AddVisibleParameter(20);
  document_->AddVisibleParameter(20);
  document_->AddVisibleParameter(100);
  document_->RequestVisibleUpdate();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(filter_.exchanges, 2);
}

TEST_F(DocParametersTest, NothingIsQueuedOrShownWhileDisconnected) {
  document_->AddVisibleParameter(20);
  document_->RequestVisibleUpdate();
  EXPECT_TRUE(controller_->IsParameterQueueEmpty());
  EXPECT_TRUE(prompter_.Calls().empty());
}

// The worker stores values while the user interface reads them.
TEST_F(DocParametersTest, ValuesAreSafeToReadWhileTheWorkerWrites) {
  // The writer switches between 0 and 1. Any other value read here would mean a half-written value
  // was seen.
  std::thread writer([&] {
    for (uint32_t i = 0; i < 20000; ++i) {
      const uint8_t bits[4] = {static_cast<uint8_t>(i & 1), 0, 0, 0};
      document_->SetValue(20, DataType::UInt16, bits);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    const int32_t v = document_->GetValue(20).value.GetInt32();
    ASSERT_TRUE(v == 0 || v == 1);
  }
  writer.join();
}

}  // namespace
