// A build of the platform's library, found through HALCYRA_LIB_DIR: the test
// build over the recording product's stand-in, or the seeded build of the
// library itself. A process binds one; a test that finds the other bound skips.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "base/tests/test_support.h"
#include "server/bridges/plx_bridge_calls.h"

struct PlatformLibrary {
  explicit PlatformLibrary(const std::string& folder) : env("HALCYRA_LIB_DIR", folder) {
    const std::string path = folder + "/libPlxActions.so";
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    const TPlxBridgeCalls* calls = PlxBridgeCalls();
    bound_here = calls != nullptr && module != nullptr &&
                 dlsym(module, "PlxAct_GetVideoInput") == reinterpret_cast<void*>(calls->GetVideoInput);
  }
  template <class T>
  T Symbol(const char* name) {
    return reinterpret_cast<T>(dlsym(module, name));
  }
  test_support::ScopedEnv env;
  void* module;
  bool bound_here;
};

#define SKIP_UNLESS_BOUND(platform) \
  if (!(platform).bound_here) GTEST_SKIP() << "another build of the platform's library is bound in this process"
