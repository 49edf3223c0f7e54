#include "base/console.h"

#include <cstdio>
#include <iostream>

#include <windows.h>

namespace ondaris {

Utf8Console::Utf8Console() : previousOutput_(::GetConsoleOutputCP()), previousInput_(::GetConsoleCP()) {
    // Without a console (output to a pipe or a file) both are 0 and the bytes go as they are.
    if (previousOutput_) ::SetConsoleOutputCP(CP_UTF8);
    if (previousInput_) ::SetConsoleCP(CP_UTF8);
    // Older consoles refuse the mode; the table's lines then show their escapes,
    // as they would in a file.
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && ::GetConsoleMode(output, &mode)) {
        previousOutputMode_ = mode;
        outputModeChanged_ =
            ::SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
}

Utf8Console::~Utf8Console() {
    // What is still buffered is shown in the code page it was written for.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (previousOutput_) ::SetConsoleOutputCP(previousOutput_);
    if (previousInput_) ::SetConsoleCP(previousInput_);
    if (outputModeChanged_)
        ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), static_cast<DWORD>(previousOutputMode_));
}

}  // namespace ondaris
