// The emulating setupapi.dll and winusb.dll called as any Windows program calls them: sizes and record
// sizes are checked as SetupAPI checks them, and failures come with the system errors a program expects.
#include "EmulatedWinUsbEntry.h"

#include <windows.h>
#include <setupapi.h>
#include <winusb.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/winusb/WinUsbErrors.h"
#include "sim/BenchFile.h"
#include "sim/SimPlatform.h"

namespace kel::test {
namespace {

constexpr GUID kModuleGuid = {0x58D07210, 0x27C1, 0x11DD, {0xBD, 0x0B, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66}};
constexpr GUID kBoardGuid = {0x24291FB0, 0xDCA1, 0x4E3D, {0xBE, 0x81, 0x7E, 0x87, 0x74, 0x1D, 0x84, 0x3D}};
// The bench has no interface of this class, so asking for it shows that enumeration filters by
// GUID.
constexpr GUID kOtherGuid = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
// DIGCF_DEVICEINTERFACE makes SetupAPI read the GUID as an interface class; without it the GUID
// would be taken for a setup class.
constexpr DWORD kFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
constexpr DWORD kErrorNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE, which MinGW's headers lack

// The paths of every interface of the class, read the way the library reads them.
std::vector<std::wstring> InterfacePaths(const GUID& guid) {
    std::vector<std::wstring> paths;
    const HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, kFlags);
    // A failed query and a class without interfaces both give an empty list; callers that need
    // devices check the size.
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA itf{};
    itf.cbSize = sizeof itf;
    // The index rises until the first call that fails, which is how SetupAPI marks the end of the
    // list.
    for (DWORD n = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, n, &itf); ++n) {
        DWORD required = 0;
        // This call is expected to fail: with no buffer it only reports the bytes needed, which
        // differ with the length of each path.
        SetupDiGetDeviceInterfaceDetailW(set, &itf, nullptr, 0, &required, nullptr);
        std::vector<char> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize is the size of the fixed record, not of the buffer. The path itself runs on past
        // the record into the rest of the buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, required, nullptr, nullptr)) {
            paths.emplace_back(detail->DevicePath);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

class EmulatedEntryPoints : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against
        // DLLs that lack the emulator's own entry point.
        ASSERT_NE(EmulatedWinUsbEntry<KelEmulatedInterfacePathFn>(kKelEmulatedInterfacePath), nullptr) << kNotEmulated;
    }
};

TEST_F(EmulatedEntryPoints, EnumerationPresentsTheBenchInOrderAndChecksRecordSizes) {
    EXPECT_EQ(InterfacePaths(kModuleGuid).size(), 4u);
    EXPECT_TRUE(InterfacePaths(kOtherGuid).empty());
    const std::vector<std::wstring> boards = InterfacePaths(kBoardGuid);
    ASSERT_GE(boards.size(), 4u);  // the fifth is pulled out after a while
    EXPECT_NE(boards[0], boards[1]);

    const HDEVINFO set = SetupDiGetClassDevsW(&kBoardGuid, nullptr, nullptr, kFlags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA itf{};
    // One byte short is enough to be refused: the size must match exactly. It is put right before
    // the index is tested, so that each failure has a single cause.
    itf.cbSize = sizeof itf - 1;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kBoardGuid, 0, &itf));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    itf.cbSize = sizeof itf;
    // Index 99 lies past the end of the bench; the record is valid, so only the index can be at
    // fault.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kBoardGuid, 99, &itf));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &kBoardGuid, 1, &itf));

    DWORD required = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &itf, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The size is in bytes and includes the terminating null. With the path at offset 4, a path of
    // 40 characters needs 4 + 41 * 2 = 86 bytes.
    EXPECT_EQ(required, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (boards[1].size() + 1) * sizeof(WCHAR));
    std::vector<char> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = 6;  // the 32-bit size is wrong in a 64-bit process
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, required, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // Two bytes less is one WCHAR, so the buffer has no room for the terminating null. The record
    // size is already right here, which leaves the buffer length as the only reason to fail.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, required - 2, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, required, nullptr, nullptr));
    EXPECT_EQ(std::wstring(detail->DevicePath), boards[1]);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(EmulatedEntryPoints, WinUsbReportsTheErrorsOfTheRealOne) {
    const std::vector<std::wstring> modules = InterfacePaths(kModuleGuid);
    ASSERT_EQ(modules.size(), 4u);
    // The silent module: initialised like any other, its reads end with the semaphore time-out.
    const HANDLE device = CreateFileW(modules[3].c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    WINUSB_INTERFACE_HANDLE itf = nullptr;
    ASSERT_TRUE(WinUsb_Initialize(device, &itf));
    USB_INTERFACE_DESCRIPTOR descriptor{};
    ASSERT_TRUE(WinUsb_QueryInterfaceSettings(itf, 0, &descriptor));
    EXPECT_EQ(descriptor.bNumEndpoints, 2);
    WINUSB_PIPE_INFORMATION pipe{};
    ASSERT_TRUE(WinUsb_QueryPipe(itf, 0, 0, &pipe));
    EXPECT_EQ(pipe.PipeType, UsbdPipeTypeBulk);
    EXPECT_EQ(pipe.PipeId, 0x81);
    // The two pipes have indexes 0 and 1, so index 2 is the first one past the end.
    EXPECT_FALSE(WinUsb_QueryPipe(itf, 0, 2, &pipe));
    // In milliseconds: it bounds the read from the silent module, which would otherwise hold up
    // the test.
    ULONG timeout = 50;
    EXPECT_TRUE(WinUsb_SetPipePolicy(itf, 0x81, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout));

    UCHAR request[64] = {};
    UCHAR reply[64] = {};
    // A value that no call here should return, so the checks show that the count is really
    // written: 64 after the write, then 0 after the read that timed out.
    ULONG done = 99;
    EXPECT_TRUE(WinUsb_WritePipe(itf, 0x01, request, sizeof request, &done, nullptr));
    EXPECT_EQ(done, sizeof request);
    EXPECT_FALSE(WinUsb_ReadPipe(itf, 0x81, reply, sizeof reply, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(done, 0u);
    // The same read with an OVERLAPPED is refused outright; only blocking transfers are emulated
    // for it.
    OVERLAPPED overlapped{};
    EXPECT_FALSE(WinUsb_ReadPipe(itf, 0x81, reply, sizeof reply, &done, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    EXPECT_TRUE(WinUsb_Free(itf));
    // A second release must be refused, and so must any call on the freed handle. The device
    // handle is separate and stays open until CloseHandle.
    EXPECT_FALSE(WinUsb_Free(itf));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WinUsb_FlushPipe(itf, 0x81));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(device));
}

// A board pulled out while its handles are open: WinUSB does not call its handle invalid but reports a
// device that is gone, with an error that depends on the call; the backend takes each for a gone device.
TEST_F(EmulatedEntryPoints, APulledOutDeviceAnswersWithTheErrorsOfAGoneDevice) {
    const auto useDevices = EmulatedWinUsbEntry<KelEmulatedUseDevicesFn>(kKelEmulatedUseDevices);
    ASSERT_NE(useDevices, nullptr) << kNotEmulated;
    sim::Bench bench;
    bench.boards.emplace_back();
    bench.boards.front().unplugSeconds = 1.0;
    double seconds = 0.0;  // a clock the test moves: the board is pulled out at 1 s
    sim::SimPlatform pulled(bench, [&seconds] { return seconds; });
    // From here the entry points serve this one-board bench. The devices used before are kept so
    // that the end of the test can put them back.
    void* const previous = useDevices(&pulled);

    const std::vector<std::wstring> boards = InterfacePaths(kBoardGuid);
    ASSERT_EQ(boards.size(), 1u);
    const HANDLE device = CreateFileW(boards[0].c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    WINUSB_INTERFACE_HANDLE itf = nullptr;
    ASSERT_TRUE(WinUsb_Initialize(device, &itf));
    UCHAR speed = 0;
    ULONG length = sizeof speed;
    // The query works while the board is present, so its failure below comes from the clock alone.
    EXPECT_TRUE(WinUsb_QueryDeviceInformation(itf, DEVICE_SPEED, &length, &speed));
    // Moving the clock past 1 s pulls the board out without any real waiting, while both handles
    // stay open.
    seconds = 2.0;

    USB_INTERFACE_DESCRIPTOR descriptor{};
    WINUSB_PIPE_INFORMATION pipe{};
    ULONG timeout = 50;
    UCHAR bytes[4] = {};
    ULONG done = 0;
    // The calls are stored as lambdas and run in the loop below, after the clock has moved. They
    // capture by reference and share the handles and buffers above.
    const struct {
        const char* call;
        std::function<BOOL()> run;
        DWORD error;
    } calls[] = {
        {"QueryDeviceInformation", [&] { return WinUsb_QueryDeviceInformation(itf, DEVICE_SPEED, &length, &speed); },
         kErrorNoSuchDevice},
        {"QueryInterfaceSettings", [&] { return WinUsb_QueryInterfaceSettings(itf, 0, &descriptor); }, kErrorNoSuchDevice},
        {"QueryPipe", [&] { return WinUsb_QueryPipe(itf, 0, 0, &pipe); }, kErrorNoSuchDevice},
        {"SetPipePolicy", [&] { return WinUsb_SetPipePolicy(itf, 0x81, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout); },
         ERROR_BAD_COMMAND},
        {"WritePipe", [&] { return WinUsb_WritePipe(itf, 0x01, bytes, sizeof bytes, &done, nullptr); }, ERROR_BAD_COMMAND},
        {"ReadPipe", [&] { return WinUsb_ReadPipe(itf, 0x81, bytes, sizeof bytes, &done, nullptr); },
         ERROR_DEVICE_NOT_CONNECTED},
        {"FlushPipe", [&] { return WinUsb_FlushPipe(itf, 0x81); }, ERROR_DEVICE_NOT_CONNECTED},
    };
    for (const auto& c : calls) {
        // Cleared before each call, so that an error left by the one before cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_FALSE(c.run()) << c.call;
        const DWORD error = GetLastError();
        EXPECT_EQ(error, c.error) << c.call;
        // The system errors differ, but the backend has to turn each into InvalidHandle, the one
        // value by which its callers learn that a device is gone.
        EXPECT_EQ(platform::winusb::ClassifySystemError(error), platform::LastError::InvalidHandle) << c.call;
    }
    EXPECT_TRUE(WinUsb_Free(itf)) << "its handles can still be given back";
    EXPECT_TRUE(CloseHandle(device));
    // The simulated platform is local to this test, so the entry points must let go of it before
    // it is destroyed.
    useDevices(previous);
}

TEST_F(EmulatedEntryPoints, AFileThatIsNoInterfaceIsRefused) {
    WCHAR folder[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    // GetTempPathW ends the folder with a backslash, so the name can follow directly.
    const std::wstring path = std::wstring(folder) + L"kel-not-an-interface.txt";
    // FILE_FLAG_DELETE_ON_CLOSE removes the file with its last handle, so CloseHandle is all the
    // cleanup needed.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts as a non-null value that is never used as a handle, to show that a failed
    // WinUsb_Initialize sets it to null.
    WINUSB_INTERFACE_HANDLE itf = reinterpret_cast<WINUSB_INTERFACE_HANDLE>(1);
    EXPECT_FALSE(WinUsb_Initialize(file, &itf));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(itf, nullptr);
    CloseHandle(file);
}

}  // namespace
}  // namespace kel::test
