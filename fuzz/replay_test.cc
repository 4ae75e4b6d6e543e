// Every seed and every regression input of the fuzz targets, replayed
// through the targets' own bodies, so that a finding once fixed stays fixed
// in every build, gcc and the sanitizers included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "testing/test_env.h"

namespace rendo::fuzz {
namespace {

struct Target {
  // Doubles as the directory name that inputs_of looks up, so renaming a target means renaming its
  // input directories too.
  const char* name;
  int (*body)(const uint8_t*, size_t);
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would print
// as raw bytes.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

const Target kTargets[] = {
    {"log_line", log_line},
    {"log_file", log_file},
    {"areas", areas},
    {"history", history},
    {"command_line", command_line},
    {"whole_run", whole_run},
    {"log_chunks", log_chunks},
    {"tosser_log", tosser_log},
};

std::vector<std::filesystem::path> inputs_of(const std::string& name) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path fuzz_dir =
      std::filesystem::path(RENDO_SOURCE_DIR) / "fuzz";
  for (const char* kind : {"corpus", "regressions"}) {
    std::filesystem::path dir = fuzz_dir / kind / name;
    // directory_iterator throws on a missing directory, so a target may have seeds but no
    // regressions.
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes the replay order repeatable, with corpus before
  // regressions.
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndRegressionsRunClean) {
  const Target& target = GetParam();
  const std::vector<std::filesystem::path> files = inputs_of(target.name);
  // Without this, a missing or misnamed directory would let the loop run nothing and pass.
  ASSERT_FALSE(files.empty()) << "no seed corpus for " << target.name;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string data = rendo::testing::read_file(file.string());
    // Made anew for each input and destroyed before the next one, as bodies write fixed names such
    // as VORN.LOG.
    rendo::testing::ScratchDir dir;
    EXPECT_EQ(
        target.body(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
        0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           // Becomes part of the test name, so it must be unique and hold only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rendo::fuzz
