// What the tests of zor-cli share: the benches, a temporary folder and a journal of each test's own, and
// the English texts whatever the machine's locale.
#ifndef ZOR_TESTS_CLI_ZORCLIFIXTURE_H
#define ZOR_TESTS_CLI_ZORCLIFIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zor::test {

namespace fs = std::filesystem;

inline const std::string kFixedBench = ZOR_FIXED_BENCH;
inline const std::string kModulesBench = ZOR_TEST_DATA "/modules_bench.txt";
inline const std::string kEmptyBench = ZOR_TEST_DATA "/empty_bench.txt";
inline const std::string kDriftingBench = ZOR_DRIFTING_BENCH;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

class ZorCli : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("zor-cli-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // measure journals its runs: each test's go to a journal of its own, never the user's.
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        // The messages compared below are the English ones, whatever the machine's locale.
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("LANGUAGE");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string In(const char* name) const { return (dir / name).string(); }
};

}  // namespace zor::test

#endif  // ZOR_TESTS_CLI_ZORCLIFIXTURE_H
