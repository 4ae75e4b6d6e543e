#include "testing/fido_lab.h"

#include <cstdio>
#include <cstdlib>

#include "gtest/gtest.h"
#include "testing/test_env.h"

namespace rendo::testing {
namespace {

TEST(FidoLabTest, Smoke) {
  ScratchDir scratch;
  LabOptions o;
  LabResult r = run_fido_lab(scratch.path() + "/lab", o);
  std::printf("%s\n=====\n%s\n=====\n%s\n", r.logs.crashmail.c_str(), r.logs.binkd.c_str(), r.truth.summary().c_str());
  if (const char* keep = std::getenv("LAB_KEEP")) {
    (void)!std::system(("cp -r " + scratch.path() + "/lab " + keep).c_str());
  }
}

}  // namespace
}  // namespace rendo::testing
