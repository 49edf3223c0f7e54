// Serial ports as the user meets them: a refused port said in one plain
// sentence with its fix, and the port list with what the system knows of each
// adapter (read from a made-up device tree).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "comunication/serial_backend.h"
#include "comunication/serial_port.h"
#include "comunication/serial_ports.h"
#include "support/scratch_folder.h"

using namespace ondaris;
namespace fs = std::filesystem;

namespace {

const char* kindName(PortRefusal kind) {
    switch (kind) {
    case PortRefusal::other: return "other";
    case PortRefusal::inUse: return "inUse";
    case PortRefusal::noPermission: return "noPermission";
    case PortRefusal::notFound: return "notFound";
    case PortRefusal::notSerial: return "notSerial";
    }
    return "?";
}

TEST(PortRefusalKinds, TheSystemsErrorsSortIntoWhatAUserCanDo) {
    const struct {
        int error;
        PortRefusal kind;
    } cases[] = {
        {EACCES, PortRefusal::noPermission}, {EPERM, PortRefusal::noPermission}, {EBUSY, PortRefusal::inUse},
        {ENOENT, PortRefusal::notFound},     {ENOTDIR, PortRefusal::notFound},   {ENXIO, PortRefusal::notFound},
        {ENODEV, PortRefusal::notFound},     {ENOTTY, PortRefusal::notSerial},   {EISDIR, PortRefusal::notSerial},
        {EIO, PortRefusal::other},           {EINVAL, PortRefusal::other},       {0, PortRefusal::other},
    };
    for (const auto& c : cases) EXPECT_EQ(kindName(refusalForErrno(c.error)), kindName(c.kind)) << "errno " << c.error;
}

#ifdef _WIN32
TEST(PortRefusalKinds, WindowsErrorsSortIntoWhatAUserCanDo) {
    const struct {
        unsigned long error;
        PortRefusal kind;
    } cases[] = {
        {ERROR_ACCESS_DENIED, PortRefusal::inUse},      {ERROR_SHARING_VIOLATION, PortRefusal::inUse},
        {ERROR_FILE_NOT_FOUND, PortRefusal::notFound},  {ERROR_PATH_NOT_FOUND, PortRefusal::notFound},
        {ERROR_INVALID_NAME, PortRefusal::notFound},    {ERROR_INVALID_FUNCTION, PortRefusal::notSerial},
        {ERROR_GEN_FAILURE, PortRefusal::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindName(detail::refusalForWindowsError(c.error)), kindName(c.kind)) << "error " << c.error;
}
#endif

// Linux tries libserialport, then termios; the user hears the reason that
// tells most, whichever backend gave it.
TEST(PortRefusalKinds, OfSeveralBackendsTheMostTellingReasonWins) {
    using K = PortRefusal;
    const struct {
        std::vector<PortRefusal> backends;
        PortRefusal shown;
    } cases[] = {
        // The library's own "not a serial port it can open", then the system's "Permission denied".
        {{K::other, K::noPermission}, K::noPermission},
        {{K::noPermission, K::other}, K::noPermission},
        {{K::other, K::notFound}, K::notFound},
        // One backend found nothing under the name, the other found a file that is no terminal.
        {{K::notFound, K::notSerial}, K::notSerial},
        {{K::notSerial, K::notFound}, K::notSerial},
        {{K::notFound, K::noPermission}, K::noPermission},
        {{K::noPermission, K::inUse}, K::inUse},
        {{K::other, K::other}, K::other},
        {{}, K::other},
    };
    for (const auto& c : cases) {
        std::string backends;
        for (const PortRefusal kind : c.backends) backends += std::string(kindName(kind)) + " ";
        EXPECT_EQ(kindName(mostTellingRefusal(c.backends)), kindName(c.shown)) << backends;
    }
}

TEST(PortRefusalText, EachKindIsOneSentenceWithItsFixAndWithoutTheBackendsWords) {
    const std::string port = "/dev/ttyS0";
    const std::string detail = "libserialport: not a serial port it can open; termios: Permission denied";
    const struct {
        PortRefusal kind;
        std::string expected;
    } cases[] = {
        {PortRefusal::noPermission,
         "You are not allowed to use '/dev/ttyS0': add yourself to the dialout group with "
         "'sudo usermod -aG dialout $USER', then log out and in again."},
        {PortRefusal::inUse, "'/dev/ttyS0' is in use by another program: close that program, then connect again."},
        {PortRefusal::notFound,
         "There is no serial port '/dev/ttyS0': check that the adapter is plugged in and that the name is right."},
        {PortRefusal::notSerial, "'/dev/ttyS0' is not a serial port: choose the port the modem is connected to."},
        // Nothing better to say than the platform's words.
        {PortRefusal::other, "'/dev/ttyS0' cannot be opened: " + detail + "."},
    };
    for (const auto& c : cases) {
        const std::string text = portRefusalText(c.kind, port, detail);
        EXPECT_EQ(text, c.expected) << kindName(c.kind);
        // Each kind says something of its own.
        for (const auto& other : cases)
            if (other.kind != c.kind) {
                EXPECT_NE(text, portRefusalText(other.kind, port, detail));
            }
    }
}

TEST(PortRefusalText, ATranslationIsFilledInAndAPortNameWithPercentStaysAsItIs) {
    const struct {
        PortRefusal kind;
        std::string port, detail, format, expected;
    } cases[] = {
        {PortRefusal::notSerial, "/dev/x", "", "'%s' non è una porta seriale.", "'/dev/x' non è una porta seriale."},
        {PortRefusal::other, "COM3", "Errore 31", "Impossibile aprire '%s': %s.", "Impossibile aprire 'COM3': Errore 31."},
        // The name is not read as a format.
        {PortRefusal::other, "/tmp/%s", "gone", "", "'/tmp/%s' cannot be opened: gone."},
        // A translation that lost its %s keeps what it has.
        {PortRefusal::inUse, "/dev/x", "", "In uso.", "In uso."},
        {PortRefusal::other, "/dev/x", "", "", "'/dev/x' cannot be opened: no reason given."},
    };
    for (const auto& c : cases) EXPECT_EQ(portRefusalText(c.kind, c.port, c.detail, c.format), c.expected) << c.format;
}

#ifndef _WIN32

/// A made-up copy of the parts of a Linux device tree the port list reads: an
/// FTDI adapter (ttyUSB0), an Arduino without maker or serial number
/// (ttyACM0), an on-board UART (ttyS0), and the by-id links udev makes.
class PortDescriptions : public test::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        const fs::path usb = dir_ / "sys/devices/pci0000:00/0000:00:14.0/usb1";
        usbDevice(usb / "1-2", {{"idVendor", "0403\n"}, {"idProduct", "6001\n"}, {"product", "FT232R USB UART\n"},
                                {"manufacturer", "FTDI\n"}, {"serial", "A10K1234\n"}});
        ttyWithDevice(usb / "1-2/1-2:1.0/ttyUSB0", "ttyUSB0", "../../../ttyUSB0");
        usbDevice(usb / "1-3", {{"idVendor", "2341\n"}, {"idProduct", "0043\n"}, {"product", "Arduino Uno\n"}});
        ttyWithDevice(usb / "1-3/1-3:1.0", "ttyACM0", "../../../1-3:1.0");
        // A USB id high up the tree belongs to nothing below it.
        usbDevice(dir_ / "sys/devices", {{"idVendor", "ffff\n"}, {"idProduct", "ffff\n"}});
        ttyWithDevice(dir_ / "sys/devices/platform/serial8250", "ttyS0", "../../../serial8250");
        fs::create_directories(dir_ / "dev/serial/by-id");
        for (const char* node : {"ttyUSB0", "ttyACM0", "ttyS0"}) put(fs::path("dev") / node, "");
        fs::create_symlink("../../ttyUSB0", dir_ / "dev/serial/by-id" / kFtdi);
        fs::create_symlink("../../ttyACM0", dir_ / "dev/serial/by-id/usb-Arduino__www.arduino.cc__0043-if00");
    }

    void usbDevice(const fs::path& folder, std::initializer_list<std::pair<const char*, const char*>> files) {
        fs::create_directories(folder);
        for (const auto& [name, text] : files) put(folder / name, text);
    }
    /// The tty's folder under `parent` (parent/tty/NAME) with its `device` link,
    /// and /sys/class/tty/NAME leading to it, as the kernel lays them out.
    void ttyWithDevice(const fs::path& parent, const std::string& name, const std::string& deviceLink) {
        const fs::path tty = parent / "tty" / name;
        fs::create_directories(tty);
        fs::create_symlink(deviceLink, tty / "device");
        fs::create_directories(dir_ / "sys/class/tty");
        fs::create_symlink(fs::relative(tty, dir_ / "sys/class/tty"), dir_ / "sys/class/tty" / name);
    }

    static constexpr const char* kFtdi = "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
};

TEST_F(PortDescriptions, EachPortGetsWhatTheDeviceTreeKnowsOfIt) {
    const std::string ftdiById = std::string("/dev/serial/by-id/") + kFtdi;
    const std::string arduinoById = "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043-if00";
    const PortDescription cases[] = {
        {"/dev/ttyUSB0", ftdiById, "FT232R USB UART", "FTDI", "A10K1234", 0x0403, 0x6001},
        {"/dev/ttyACM0", arduinoById, "Arduino Uno", "", "", 0x2341, 0x0043},
        // An on-board UART: only its name.
        {"/dev/ttyS0", "", "", "", "", std::nullopt, std::nullopt},
        // The stable name given as the port: it stays the name, and leads to the adapter.
        {ftdiById, ftdiById, "FT232R USB UART", "FTDI", "A10K1234", 0x0403, 0x6001},
        // A port that went, and a path outside the tree (the simulator's link).
        {"/dev/ttyUSB7", "", "", "", "", std::nullopt, std::nullopt},
        {"/tmp/ondaris-sim", "", "", "", "", std::nullopt, std::nullopt},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back(c.name);
    const std::vector<PortDescription> described = describePortsUnder(dir_, names);
    ASSERT_EQ(described.size(), std::size(cases));
    for (std::size_t i = 0; i < described.size(); ++i) {
        const PortDescription& got = described[i];
        const PortDescription& want = cases[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.byId, want.byId);
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.manufacturer, want.manufacturer);
        EXPECT_EQ(got.serialNumber, want.serialNumber);
        EXPECT_EQ(usbIdText(got), usbIdText(want));
    }
    EXPECT_EQ(usbIdText(described[1]), "2341:0043");
}

TEST_F(PortDescriptions, UnreadableIdsAreLeftUnknown) {
    const fs::path adapter = dir_ / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    const struct {
        const char* vendor;
        bool known;
    } cases[] = {{"0403\n", true}, {"zz03\n", false}, {"\n", false}, {"10403\n", false}, {"04 3\n", false}};
    for (const auto& c : cases) {
        put(adapter / "idVendor", c.vendor);
        const auto described = describePortsUnder(dir_, {"/dev/ttyUSB0"});
        ASSERT_EQ(described.size(), 1u);
        EXPECT_EQ(described[0].usbVendorId.has_value(), c.known) << c.vendor;
        // The other facts do not depend on it.
        EXPECT_EQ(described[0].description, "FT232R USB UART") << c.vendor;
    }
}

#endif

}  // namespace
