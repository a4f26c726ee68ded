// Zor started with a full record (8 x 1,000,000 points) named on its command line, to its first painted
// window, against Zor's window as Qt alone builds it (QtAloneWindow.cpp: the same menus, status bar, form
// widgets and label face, none of Zor's own work): what Zor's own start-up adds may be a tenth at most. An
// empty Qt window of the same size runs beside them for reference: how far it lies below any program that
// shows this window (fontconfig's configuration, the CJK face). All as processes of their own, on the wall
// clock, interleaved in rounds (RoundReport.h). The profile and the run journal live in a folder of the
// benchmark's own.
#include <benchmark/benchmark.h>

#include <QString>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RecordFile.h"
#include "RoundReport.h"
#include "RunProgram.h"
#include "TestZorDoc.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "zor-startup-bench";
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

fs::path FullRecordFile() {
    static const fs::path path = [] {
        CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
        doc.m_nCount = CTestZorDoc::kMaxPoints;
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            for (int n = 0; n < CTestZorDoc::kMaxPoints; ++n) doc.m_dValue[ch][n] = std::sin(n * 0.001 + ch);
        }
        fs::path file = Folder() / "full.kelzord";
        if (zor::SaveRecordFile(doc, QString::fromStdString(file.string())) != zor::RecordFileStatus::Ok) file.clear();
        return file;
    }();
    return path;
}

void BM_StartupWithFullRecord(benchmark::State& state) {
    const fs::path record = FullRecordFile();
    for (auto _ : state) {
        if (record.empty() || zor::bench::RunProgram({ZOR_PROGRAM, record.string()}) != 0) {
            state.SkipWithError("Zor did not start and end with the record");
            break;
        }
    }
}

void BM_EmptyWindow(benchmark::State& state) {
    for (auto _ : state) {
        if (zor::bench::RunProgram({ZOR_EMPTY_WINDOW}) != 0) {
            state.SkipWithError("the empty window did not show");
            break;
        }
    }
}

void BM_QtAloneWindow(benchmark::State& state) {
    for (auto _ : state) {
        if (zor::bench::RunProgram({ZOR_QT_ALONE_WINDOW}) != 0) {
            state.SkipWithError("Zor's window built by Qt alone did not show");
            break;
        }
    }
}

BENCHMARK(BM_StartupWithFullRecord)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_QtAloneWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (Folder() / "state").c_str(), 1);
    setenv("ZOR_QUIT_WHEN_PAINTED", "1", 1);
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        {"Zor with a full record / Zor's window by Qt alone", "BM_StartupWithFullRecord", "BM_QtAloneWindow", 1.1, true,
         true},
        {"Zor with a full record / an empty window", "BM_StartupWithFullRecord", "BM_EmptyWindow", 0.0, true, true},
        {"Zor's window by Qt alone / an empty window", "BM_QtAloneWindow", "BM_EmptyWindow", 0.0, true, true},
    };
    const int status = zor::bench::RunRounds(argc, argv, ratios);
    fs::remove_all(Folder());
    return status;
}
