// kel-usb-diag: run it when Zor finds no module or board on Linux. It lists every USB device the
// library considers, says which class each interface matched and why, and what stops it from opening
// the matched ones (permissions with the exact udev rule, a claim by another program, missing pipes),
// and ends with the udev rules for the matched devices. With --rules it writes only those rules.
#include "UsbDiagReport.h"

#include <iostream>
#include <string>
#include <string_view>

#ifdef KEL_USB_DIAG_TRANSLATED
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#else
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace {

// Complete in itself: the help is all an operator at a bench without the sources may have.
constexpr char kUsage[] = QT_TRANSLATE_NOOP(
    "KelUsbDiag",
    "usage: kel-usb-diag [--rules] [--group=<group>] [-h|--help] [-V|--version]\n"
    "Explains which USB devices KelDeviceCtrl uses as photomultiplier modules and acquisition\n"
    "boards, and why it cannot open a matched one. An interface is used when its VID:PID is in the\n"
    "device map or when the device announces the module or board interface GUID in its Microsoft OS\n"
    "descriptors. The device map comes from the first of these that is present:\n"
    "  KEL_USB_MODULES, KEL_USB_BOARDS  comma-separated vvvv:pppp[:interface] items (VID and PID in\n"
    "                   hex, the interface in decimal); either one set, even empty, means no file is read\n"
    "  $XDG_CONFIG_HOME/KelDeviceCtrl/devices.conf (~/.config/KelDeviceCtrl/devices.conf when unset)\n"
    "  KelDeviceCtrl/devices.conf in each folder of $XDG_CONFIG_DIRS (/etc/xdg when unset)\n"
    "A devices.conf holds lines such as \"module = 1209:0d01\" and \"board = 1209:0d02:0, 1209:0d03\";\n"
    "# starts a comment.\n"
    "  --rules          write only the udev rules for the matched devices, e.g.\n"
    "                   kel-usb-diag --rules | sudo tee /etc/udev/rules.d/70-kel-usb.rules\n"
    "  --group=<group>  the rules also open the devices to the group's members (GROUP, MODE 0660),\n"
    "                   for benches used over SSH, where nobody sits at the seat; e.g. plugdev\n"
    "  -h, --help       show this and exit\n"
    "  -V, --version    show the version and exit\n"
    "Exit status: 0 done, 1 a matched device cannot be used (with --rules: nothing matched), 2 a usage\n"
    "error or libusb cannot start. See kel-usb-diag(1).\n");

// The help in the operator's language where the build has the translations.
std::string Usage() {
#ifdef KEL_USB_DIAG_TRANSLATED
    int argc = 1;
    char name[] = "kel-usb-diag";
    char* argv[] = {name, nullptr};
    const QCoreApplication texts(argc, argv);
    QTranslator translator;
    if (translator.load(QLocale::system(), QStringLiteral("zor"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(&translator);
    }
    return QCoreApplication::translate("KelUsbDiag", kUsage).toStdString();
#else
    return kUsage;
#endif
}

struct Options {
    bool rulesOnly = false;
    std::string group;
};

// 0 to go on, otherwise the exit status (after the usage or a message).
int ParseOptions(int argc, char** argv, Options& options) {
    constexpr std::string_view kGroupOption = "--group=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << Usage();
            return -1;
        }
        if (arg == "-V" || arg == "--version") {
            std::cout << "kel-usb-diag " KEL_VERSION_TEXT "\n";
            return -1;
        }
        if (arg == "--rules") {
            options.rulesOnly = true;
        } else if (arg.substr(0, kGroupOption.size()) == kGroupOption) {
            options.group = arg.substr(kGroupOption.size());
            if (!kel::tools::IsUsableGroupName(options.group)) {
                std::cerr << "kel-usb-diag: not a usable group name: '" << options.group << "'\n";
                return 2;
            }
        } else {
            std::cerr << "kel-usb-diag: unknown argument '" << arg << "'\n" << Usage();
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status != 0) return status < 0 ? 0 : status;
    libusb_context* context = nullptr;
    if (const int r = libusb_init(&context); r != 0) {
        std::cerr << "kel-usb-diag: libusb cannot start: " << libusb_strerror(r) << "\n";
        return 2;
    }
    const kel::platform::usb::DeviceMap map = kel::platform::usb::LoadDeviceMap();
    int status = 0;
    if (options.rulesOnly) {
        if (kel::tools::WriteUdevRules(std::cout, context, map, options.group) == 0) {
            std::cerr << "kel-usb-diag: no device matched, so there is no rule to write (run it without --rules)\n";
            status = 1;
        }
    } else {
        status = kel::tools::WriteUsbReport(std::cout, context, map, options.group) == 0 ? 0 : 1;
    }
    libusb_exit(context);
    return status;
}
