// Test fixture: the action library as the dialog library leaves it at load
// (the catalogue texts installed), in a fixed time zone. Each case runs in a
// process of its own, so the installer runs once per case.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "dialogs/plavik/model/catalogue_texts_installer.h"
#include "platform/actions/include/plx_actions.h"

namespace PlxPLC::testing {

class InstalledCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    RunCatalogueTextsInstaller();
  }
};

inline bool SameGuid(const TPlxGuid& a, const TPlxGuid& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(a.Data4, a.Data4 + 8, b.Data4);
}

}  // namespace PlxPLC::testing
