// A client that knows only the public header and the shared library, run on data/client_bench.txt:
// module 0 answers, module 1 is silent; board 0 answers in pieces, board 1 is silent, board 2 has no
// OUT endpoint. Prints each failed check and exits non-zero when there was one.
#include <KelDeviceCtrl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Drives the library end to end through its public classes, modules first and then boards, and
// counts failures in one global that decides the exit code. The checks build on each other: a
// device is detected or opened before it is queried, and later reads expect the values written
// earlier. Closing comes near the end of each half, because the calls after it are expected to
// fail.
int g_failures = 0;

// A failed check does not stop the run, so the code after it must cope with a call that delivered
// nothing.
void Check(bool ok, const char* what) {
    if (ok) return;
    ++g_failures;
    std::printf("FAILED: %s\n", what);
}

void CheckModules() {
    KelDeviceCtrl::CZorCtrl zor;
    Check(zor.DetectZorDevice(0) != 0, "module 0 detected");
    Check(zor.DetectZorDevice(1) != 0, "silent module 1 detected");
    Check(zor.DetectZorDevice(2) == 0, "no module 2");
    char text[17];
    // The result is tested first, so strcmp does not touch the uninitialised buffer when the call
    // reports failure.
    Check(zor.GetZorName(0, text, 17) != 0 && std::strcmp(text, "ZOR-CLIENT-0") == 0, "module name");
    Check(zor.GetZorSerial(0, text, 17) != 0 && std::strcmp(text, "ZC0000001") == 0, "module serial");
    Check(zor.GetZorSensor(0, text, 17) != 0 && std::strcmp(text, "R9880U-20") == 0, "module sensor");
    Check(zor.GetZorData(0) == 12.34, "module reading 12.34");
    Check(zor.GetZorVolt(0) == 0.75, "module control voltage 0.75 V");
    Check(zor.SetZorVolt(0, 0.9) == 0.9 && zor.GetZorVolt(0) == 0.9, "module keeps a new control voltage");
    Check(zor.SetZorVolt(0, 1.2) == -1.0, "1.2 V refused");
    Check(zor.SetZorLED(0, 1) != 0 && zor.GetZorLED(0) == 1, "module LED on");
    // Assigned without detecting again: the module must be reachable through a second object, so
    // its state cannot belong to zor alone.
    KelDeviceCtrl::CZorCtrl other;
    other = zor;
    Check(other.GetZorData(0) == 12.34, "another object reads the same module");
    Check(zor.GetZorData(1) == 0.0 && zor.GetZorVolt(1) == -1.0, "silent module gives failure values");
    Check(zor.GetZorVolt(7) == -1.0, "undetected module index");
    Check(zor.GetZorVolt(10) == -1.0 && zor.DetectZorDevice(-1) == 0, "module index outside the table");
    // Index 5 was never detected, yet closing it must report success, unlike the second CloseUsb
    // on a board below.
    Check(zor.CloseZorDevice(0) != 0 && zor.CloseZorDevice(1) != 0 && zor.CloseZorDevice(5) != 0, "modules closed");
    Check(zor.GetZorData(0) == 0.0, "closed module gives 0.0");
}

void CheckBoards() {
    KelDeviceCtrl::CPdaCtrl pda;
    Check(pda.OpenUsb(0) == Status_Success, "board 0 opened");
    Check(pda.OpenUsb(1) == Status_Success, "silent board 1 opened");
    Check(pda.OpenUsb(2) == Status_DeviceError, "board without OUT endpoint refused");
    Check(pda.OpenUsb(3) == Status_DeviceError, "no board 3");
    Check(pda.OpenUsb(8) == Status_InvalidHandle, "board index outside the table");
    unsigned int firmware = 0;
    Check(pda.GetFirmwareVersion(0, &firmware) == Status_Success && firmware == 0x00100203, "firmware word");
    int range = -1;
    Check(pda.GetRange(0, PdaRangePort0, &range) == Status_Success && range == 2, "range");
    char serial[32];
    Check(pda.GetSerial(0, serial) == Status_Success && std::strcmp(serial, "KB-CLIENT-0") == 0, "board serial");
    char text[] = "KB-RENAMED";
    Check(pda.SetSerial(0, text) == Status_Success, "serial written");
    Check(pda.GetSerial(0, serial) == Status_Success && std::strcmp(serial, "KB-RENAMED") == 0, "serial kept");
    Check(pda.ClearTimeStamp(0) == Status_Success && pda.ClearQueue(0) == Status_Success, "queue cleared");
    // Real time has to pass for records to queue up. A sleep may overrun, so the next check
    // accepts 8 to 20 records instead of one exact count.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    unsigned int count = 0;
    Check(pda.GetQueueCount(0, &count) == Status_Success && count >= 8 && count <= 20, "queue filled with time");
    Kel_QueueData2 records[512];
    // Keeps the read within the 512 records even if the count check above failed: 20 stays 20,
    // while 600 would become 88.
    const unsigned n = count & 0x1FF;
    Check(pda.ReadQueue2(0, records, n) == Status_Success, "queue read in pieces");
    // Starts false for an empty queue, which would otherwise pass without one record compared.
    bool valuesOk = n > 0;
    for (unsigned i = 0; i < n; ++i) valuesOk = valuesOk && records[i].Value == 2500.0 && records[i].Flags == 0x20;
    Check(valuesOk, "queued values and flags");
    Check(pda.GetQueueCount(1, &count) == Status_Timeout, "silent board times out");
    Check(pda.CloseUsb(0) == Status_Success && pda.CloseUsb(1) == Status_Success, "boards closed");
    Check(pda.ClearQueue(0) == Status_InvalidHandle && pda.CloseUsb(0) == Status_InvalidHandle, "closed board");
}

}  // namespace

int main() {
    CheckModules();
    CheckBoards();
    std::printf("%s\n", g_failures == 0 ? "all checks passed" : "some checks failed");
    return g_failures == 0 ? 0 : 1;
}
