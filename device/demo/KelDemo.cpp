// Detects the modules and boards present, then prints every channel's reading for a few seconds.
// Usage: kel-demo [seconds]   (KEL_DEVICE_BACKEND=sim runs it on the simulated bench)
#include <KelDeviceCtrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The demo looks at the first four indices of each kind only; the library accepts module indices
// up to 9 and board indices up to 7.
constexpr int kModules = 4;
constexpr int kBoards = 4;
// The largest value the 0x1FF mask in ReadBoard can give.
constexpr unsigned kMaxRecords = 511;

// Detect sets the flags once, and PrintReadings then polls only the devices whose flag is set.
struct Bench {
    KelDeviceCtrl::CZorCtrl zor;
    KelDeviceCtrl::CPdaCtrl pda;
    bool module[kModules] = {};
    bool board[kBoards] = {};
};

void Detect(Bench& bench) {
    for (int i = 0; i < kModules; ++i) {
        bench.zor.CloseZorDevice(i);
        bench.module[i] = bench.zor.DetectZorDevice(i) != 0;
        if (!bench.module[i]) continue;
        // Zeroed so that a failed text query, which leaves the buffer alone, prints as an empty
        // string. The library writes at most 16 bytes.
        char name[17] = {};
        char serial[17] = {};
        bench.zor.GetZorName(i, name, sizeof name);
        bench.zor.GetZorSerial(i, serial, sizeof serial);
        std::printf("module %d: %s serial %s, control %.3f V, LED %ld\n", i, name, serial, bench.zor.GetZorVolt(i),
                    bench.zor.GetZorLED(i));
    }
    for (int i = 0; i < kBoards; ++i) {
        bench.board[i] = bench.pda.OpenUsb(i) == Status_Success;
        if (!bench.board[i]) continue;
        unsigned int firmware = 0;
        char serial[33] = {};
        bench.pda.GetFirmwareVersion(i, &firmware);
        bench.pda.GetSerial(i, serial);
        // The version word splits into 12, 12 and 8 bits: 0x00100203 prints as 1.2.3. The %.32s
        // limit keeps printf inside the array even if the serial has no NUL.
        std::printf("board %d: serial %.32s, firmware %u.%u.%u\n", i, serial, firmware >> 20, (firmware >> 8) & 0xFFF,
                    firmware & 0xFF);
        // Drops what was queued before the demo started, so the first mean covers new samples
        // only.
        bench.pda.ClearTimeStamp(i);
        bench.pda.ClearQueue(i);
    }
}

// Mean of the queued samples in nanoamperes, or nothing when the queue was empty.
bool ReadBoard(Bench& bench, int port, double& nanoamps) {
    unsigned int count = 0;
    if (bench.pda.GetQueueCount(port, &count) != Status_Success) return false;
    // Only the low nine bits count records: 0x205 gives 5. The result cannot exceed 511, so it
    // fits the 512 records allocated below.
    const unsigned n = count & 0x1FF;
    // Also keeps the division below from dividing by zero.
    if (n == 0) return false;
    std::vector<Kel_QueueData2> records(kMaxRecords + 1);
    if (bench.pda.ReadQueue2(port, records.data(), n) != Status_Success) return false;
    double sum = 0.0;
    for (unsigned r = 0; r < n; ++r) sum += records[r].Value;
    // Written only on success; on each false return the caller's value is unchanged.
    nanoamps = sum / n;
    return true;
}

void PrintReadings(Bench& bench) {
    for (int i = 0; i < kModules; ++i) {
        if (bench.module[i]) std::printf("  M%d %9.3f uA", i, bench.zor.GetZorData(i));
    }
    for (int i = 0; i < kBoards; ++i) {
        double nanoamps = 0.0;
        // A board with an empty queue or a failed read is left out of this line, whereas a module
        // whose read fails still prints as 0.000.
        if (bench.board[i] && ReadBoard(bench, i, nanoamps)) std::printf("  B%d %10.1f nA", i, nanoamps);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // atof gives 0.0 for text that is not a number, and then the loop ends without printing a
    // reading.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    Bench bench;
    Detect(bench);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Sleeping first gives the boards time to queue samples. The end time is tested only
        // before the sleep, so a run can last half a second or more beyond it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PrintReadings(bench);
    }
    for (int i = 0; i < kBoards; ++i) {
        if (bench.board[i]) bench.pda.CloseUsb(i);
    }
    // Modules are closed whether or not they were detected, while boards are closed only if they
    // were opened.
    for (int i = 0; i < kModules; ++i) bench.zor.CloseZorDevice(i);
    return 0;
}
