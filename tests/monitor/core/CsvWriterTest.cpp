#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CsvWriter.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

class CsvWriterTest : public testing::Test {
protected:
    std::unique_ptr<CTestZorDoc> doc = std::make_unique<CTestZorDoc>();
    int present[kChannelCount] = {};
    // Tests run in parallel: each needs a folder of its own, or one's clean-up removes another's file.
    fs::path folder = fs::path(testing::TempDir()) /
                      ("zor-csv-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path file = folder / "data.csv";

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Point(int ch, int n, double time, double value) {
        doc->m_dTime[ch][n] = time;
        doc->m_dValue[ch][n] = value;
    }
    std::string Written() {
        EXPECT_EQ(WriteCsvFile(file, *doc, present), CsvStatus::Ok);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(CsvWriterTest, WritesATimeAndValuePairPerPresentChannelWithCrLf) {
    present[0] = present[4] = 1;
    Point(0, 0, 12.0, 0.5);
    Point(4, 0, 12.0, 1234.56789);
    Point(0, 1, 13.0, -0.00004);
    Point(4, 1, 13.0, 50.0);
    Point(2, 0, 12.0, 77.0);  // recorded, but not present at saving time
    doc->m_nCount = 2;
    EXPECT_EQ(Written(), "12.00,0.5000,12.00,1234.5679\r\n13.00,-0.0000,13.00,50.0000\r\n");
}

TEST_F(CsvWriterTest, ChannelsWithTheirOwnTimeStampsKeepThem) {
    // A channel detected after a run was recorded carries whatever its slots held.
    present[0] = present[3] = present[5] = present[6] = 1;
    Point(0, 0, 1.0, 1.0);
    Point(3, 0, 5.0, 2.0);
    Point(5, 0, 1.0, 3.0);
    Point(6, 0, -0.0, 4.0);
    doc->m_nCount = 1;
    EXPECT_EQ(Written(), "1.00,1.0000,5.00,2.0000,1.00,3.0000,-0.00,4.0000\r\n");
}

TEST_F(CsvWriterTest, OneChannelThreePoints) {
    present[0] = 1;
    Point(0, 0, 0.0, 0.1);
    Point(0, 1, 1.0, 0.25);
    Point(0, 2, 2.0, 50.0);
    doc->m_nCount = 3;
    EXPECT_EQ(Written(), "0.00,0.1000\r\n1.00,0.2500\r\n2.00,50.0000\r\n");
}

TEST_F(CsvWriterTest, EmptyRecordGivesAnEmptyFileAndReplacesAnOldOne) {
    std::ofstream(file) << "old content";
    present[1] = 1;
    EXPECT_EQ(Written(), "");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(CsvWriterTest, NoPresentChannelGivesEmptyLines) {
    doc->m_nCount = 2;
    EXPECT_EQ(Written(), "\r\n\r\n");
}

TEST_F(CsvWriterTest, FailuresAreReported) {
    present[0] = 1;
    doc->m_nCount = 1;
    EXPECT_EQ(WriteCsvFile(folder / "missing" / "data.csv", *doc, present), CsvStatus::CreateFailed);
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
    // A short export stays in the stream's buffer until closing; a long one fails while writing.
    EXPECT_EQ(WriteCsvFile("/dev/full", *doc, present), CsvStatus::CloseFailed);
    doc->m_nCount = 100000;
    EXPECT_EQ(WriteCsvFile("/dev/full", *doc, present), CsvStatus::WriteFailed);
}

// Lines are made in chunks on several threads: across many chunk boundaries the file must hold every
// line once, in order, as one line at a time builds them, and the progress must rise to the total.
TEST_F(CsvWriterTest, ChunksMadeInParallelComeOutInOrder) {
    present[1] = present[6] = 1;
    const int count = 50000;
    for (int n = 0; n < count; ++n) {
        Point(1, n, n * 0.1, n * 0.001);
        Point(6, n, n * 0.1, -n * 3.5);
    }
    doc->m_nCount = count;
    std::string expected;
    std::string line;
    for (int n = 0; n < count; ++n) {
        BuildCsvLine(line, *doc, present, n);
        expected += line;
    }
    std::vector<int> reported;
    const CsvProgress progress = [&](int written, int total) {
        EXPECT_EQ(total, count);
        reported.push_back(written);
        return true;
    };
    ASSERT_EQ(WriteCsvFile(file, CsvPoints::Of(*doc, present), nullptr, progress), CsvStatus::Ok);
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == expected);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), count);
}

// Cancelling at the first report or later leaves the old file byte for byte and no temporary file.
TEST_F(CsvWriterTest, ACancelledExportLeavesTheOldFileAsItWas) {
    present[0] = 1;
    doc->m_nCount = 100000;
    for (int cancelAt : {1, 3}) {
        std::ofstream(file, std::ios::binary) << "old content";
        int calls = 0;
        const CsvProgress progress = [&](int, int) { return ++calls < cancelAt; };
        EXPECT_EQ(WriteCsvFile(file, CsvPoints::Of(*doc, present), nullptr, progress), CsvStatus::Cancelled);
        EXPECT_EQ(calls, cancelAt);
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old content");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace zor
