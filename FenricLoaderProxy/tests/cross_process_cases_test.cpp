// What a client sees for one request, case by case, through the real loader
// program from this process: the same table as in process, for every case
// that needs no control of the loader's clock.
#include <gtest/gtest.h>

#include <ctime>

#include "loader_program.h"
#include "request_cases.h"

namespace {

// The loader program's object, reached across processes, on a fresh cache
// folder and the case's own server; the program and its clock are real.
class ProgramHarness : public loader_testing::LoaderHarness {
 public:
  ProgramHarness() {
    EXPECT_EQ(Open(port_, cache_dir_.path().string()), S_OK);
    // The program outlives a case: the setting of an earlier one is cleared.
    if (loader) loader->put_WholeUpdateDate(0);
  }
  int64_t Now() const override { return std::time(nullptr); }
};

using LoaderProgramCaseTest = loader_testing::LoaderProgramTest;

TEST_F(LoaderProgramCaseTest, WhatAClientSeesForOneRequest) {
  for (const auto& c : loader_testing::RequestCases()) {
    ProgramHarness fresh;
    ASSERT_FALSE(HasFailure()) << c.name;
    loader_testing::RunCase(fresh, c);
  }
}

}  // namespace
