// Exporting a full record (1,000,000 points, eight present channels) with the writer against a writer
// that formats every field with fprintf, as the C library would, and against one write() of the very
// bytes the export produces (the cost of the file alone). Both writers write the same bytes, which the
// set-up checks before anything is measured. Then the whole command: zor-cli export of the same record
// saved as a record file, against writing and syncing the bytes it writes (what `dd conv=fsync` costs);
// its output must be the writer's. All run interleaved, in rounds (RoundReport.h); the writer works on
// every core, so its ratios are taken on the wall clock.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AcquisitionCycle.h"
#include "CsvWriter.h"
#include "FileWrites.h"
#include "RecordFile.h"
#include "RoundReport.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A full record with values of every size the labels show, negative ones and "-0.0000" included, and the
// time stamps a run at 0.1 s gives (those the export of its record file writes).
const CTestZorDoc& FullRecord() {
    static const CTestZorDoc* const doc = [] {
        auto* record = new CTestZorDoc(CTestZorDoc::IntervalProfile::Untouched);
        record->m_nCount = CTestZorDoc::kMaxPoints;
        record->m_dInterval = 0.1;
        const std::vector<double> stamps = zor::StampsAsStored(CTestZorDoc::kMaxPoints, record->m_dInterval);
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            const double scale = std::pow(10.0, ch - 3);
            for (int n = 0; n < CTestZorDoc::kMaxPoints; ++n) {
                record->m_dTime[ch][n] = stamps[static_cast<std::size_t>(n)];
                record->m_dValue[ch][n] = scale * std::sin(n * 0.001 + ch) - 0.00004;
            }
        }
        return record;
    }();
    return *doc;
}

constexpr int kAllPresent[zor::kChannelCount] = {1, 1, 1, 1, 1, 1, 1, 1};

bool WriteWithFprintf(const fs::path& path, const CTestZorDoc& doc) {
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    for (int n = 0; n < doc.m_nCount; ++n) {
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            if (ch > 0) std::fputc(',', file.get());
            std::fprintf(file.get(), "%.2f,", doc.m_dTime[ch][n]);
            std::fprintf(file.get(), "%2.4f", doc.m_dValue[ch][n]);
        }
        std::fputs("\r\n", file.get());
    }
    return std::fclose(file.release()) == 0;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    std::string leftChunk(1 << 20, '\0');
    std::string rightChunk(1 << 20, '\0');
    while (left && right) {
        left.read(leftChunk.data(), static_cast<std::streamsize>(leftChunk.size()));
        right.read(rightChunk.data(), static_cast<std::streamsize>(rightChunk.size()));
        if (left.gcount() != right.gcount()) return false;
        if (leftChunk.compare(0, static_cast<std::size_t>(left.gcount()), rightChunk, 0,
                              static_cast<std::size_t>(right.gcount())) != 0) {
            return false;
        }
    }
    return true;
}

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "zor-csv-bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Both writers must agree before either is measured.
bool OutputsAgree() {
    static const bool agree = [] {
        const fs::path ours = Folder() / "writer.csv";
        const fs::path baseline = Folder() / "fprintf.csv";
        const bool written = zor::WriteCsvFile(ours, FullRecord(), kAllPresent) == zor::CsvStatus::Ok &&
                             WriteWithFprintf(baseline, FullRecord());
        const bool same = written && SameBytes(ours, baseline);
        fs::remove(ours);
        fs::remove(baseline);
        return same;
    }();
    return agree;
}

void BM_CsvWriter(benchmark::State& state) {
    if (!OutputsAgree()) {
        state.SkipWithError("the writer's output differs from fprintf's");
        return;
    }
    const fs::path path = Folder() / "writer.csv";
    for (auto _ : state) {
        if (zor::WriteCsvFile(path, FullRecord(), kAllPresent) != zor::CsvStatus::Ok) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
    fs::remove(path);
}

void BM_CsvFprintfPerField(benchmark::State& state) {
    if (!OutputsAgree()) {
        state.SkipWithError("the writer's output differs from fprintf's");
        return;
    }
    const fs::path path = Folder() / "fprintf.csv";
    for (auto _ : state) {
        if (!WriteWithFprintf(path, FullRecord())) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
    fs::remove(path);
}

// The export's bytes, read once from a file the writer wrote.
const std::string& ExportBytes() {
    static const std::string bytes = [] {
        const fs::path path = Folder() / "bytes.csv";
        std::string read;
        if (zor::WriteCsvFile(path, FullRecord(), kAllPresent) == zor::CsvStatus::Ok) {
            std::ifstream file(path, std::ios::binary);
            read.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        fs::remove(path);
        return read;
    }();
    return bytes;
}

bool WriteAtOnce(const fs::path& path, const std::string& bytes) {
    return zor::bench::WriteFile(path, bytes.data(), bytes.size(), zor::bench::Sync::No);
}

void BM_CsvOneWrite(benchmark::State& state) {
    const std::string& bytes = ExportBytes();
    if (bytes.empty()) {
        state.SkipWithError("the export could not be written");
        return;
    }
    const fs::path path = Folder() / "once.csv";
    for (auto _ : state) {
        if (!WriteAtOnce(path, bytes)) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    fs::remove(path);
}

// The record saved as a record file, for zor-cli to export.
const fs::path& RecordFile() {
    static const fs::path path = [] {
        fs::path file = Folder() / "full.kelzord";
        if (zor::SaveRecordFile(FullRecord(), QString::fromStdString(file.string())) != zor::RecordFileStatus::Ok) {
            file.clear();
        }
        return file;
    }();
    return path;
}

int ExportCommand(const fs::path& output) {
    return zor::bench::RunProgram({ZOR_CLI_PROGRAM, "export", RecordFile().string(), "-o", output.string()});
}

// zor-cli's export must write the writer's bytes before it is measured.
bool ExportAgrees() {
    static const bool agree = [] {
        const fs::path ours = Folder() / "command.csv";
        const fs::path writer = Folder() / "writer.csv";
        const bool written = !RecordFile().empty() && ExportCommand(ours) == 0 &&
                             zor::WriteCsvFile(writer, FullRecord(), kAllPresent) == zor::CsvStatus::Ok;
        const bool same = written && SameBytes(ours, writer);
        fs::remove(ours);
        fs::remove(writer);
        return same;
    }();
    return agree;
}

void BM_ExportCommand(benchmark::State& state) {
    if (!ExportAgrees()) {
        state.SkipWithError("zor-cli export does not write the writer's bytes");
        return;
    }
    const fs::path path = Folder() / "command.csv";
    for (auto _ : state) {
        if (ExportCommand(path) != 0) {
            state.SkipWithError("zor-cli export failed");
            break;
        }
    }
    fs::remove(path);
}

// What dd conv=fsync does with the export's bytes.
bool WriteAndSync(const fs::path& path, const std::string& bytes) {
    return zor::bench::WriteFile(path, bytes.data(), bytes.size(), zor::bench::Sync::Yes);
}

void BM_CsvWriteAndSync(benchmark::State& state) {
    const std::string& bytes = ExportBytes();
    const fs::path path = Folder() / "synced.csv";
    for (auto _ : state) {
        if (bytes.empty() || !WriteAndSync(path, bytes)) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    fs::remove(path);
}

BENCHMARK(BM_CsvWriter)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvFprintfPerField)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvOneWrite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportCommand)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CsvWriteAndSync)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        {"fprintf per field / writer", "BM_CsvFprintfPerField", "BM_CsvWriter", 0.0, true, true},
        {"writer / one write() of the same bytes", "BM_CsvWriter", "BM_CsvOneWrite", 0.0, true, true},
        {"zor-cli export / writing and syncing its bytes", "BM_ExportCommand", "BM_CsvWriteAndSync", 3.0, true, true},
    };
    return zor::bench::RunRounds(argc, argv, ratios);
}
