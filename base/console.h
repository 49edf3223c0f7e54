// The terminal the command line writes to speaks UTF-8 while the program runs,
// as every message of the program is UTF-8, and takes the cursor movements of
// the station's live table.
#pragma once

namespace ondaris {

/// While one exists, text written to the console is read as UTF-8 (Windows'
/// consoles use the OEM code page otherwise) and escape sequences move the
/// cursor instead of being printed (Windows 10 consoles do so only when asked);
/// the console's own settings come back when it ends. Nothing to do on Linux.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned int previousOutput_ = 0;
    unsigned int previousInput_ = 0;
    unsigned long previousOutputMode_ = 0;
    bool outputModeChanged_ = false;
};

}  // namespace ondaris
