// A test suite sharing one loopback vendor service: started once for the
// suite, and every case begins with no failure modes and no logged requests.
#pragma once

#include <gtest/gtest.h>

#include "vendor_service_fixture.h"

namespace kavtest {

class VendorServiceSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_service = new VendorService(); }
  static void TearDownTestSuite() {
    delete s_service;
    s_service = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_service->ok());
    s_service->setModes("[]");
    s_service->clearRequests();
  }

  static inline VendorService *s_service = nullptr;
};

}  // namespace kavtest
