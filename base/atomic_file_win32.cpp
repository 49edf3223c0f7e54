// Replacing a file on Windows: a new file beside the target, written through to
// the disk (FILE_FLAG_WRITE_THROUGH, then FlushFileBuffers), then put in the
// target's place by ReplaceFileW (which keeps the old file's attributes and
// security, as the Linux save keeps its permissions) or, for a new file,
// MoveFileExW with MOVEFILE_WRITE_THROUGH.
#include <algorithm>

#include <windows.h>

#include "base/atomic_file.h"
#include "base/atomic_file_detail.h"

namespace ondaris {

namespace detail {

long processId() { return static_cast<long>(::GetCurrentProcessId()); }

bool processGone(long pid) {
    if (pid <= 0) return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

}  // namespace detail

namespace {

using namespace detail;

/// The system's text for an error, one line, without the trailing full stop.
std::string windowsError(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? std::filesystem::path(std::wstring(buffer, length)).string()
                              : "error " + std::to_string(error);
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

}  // namespace

FileWriteResult checkSaveTarget(const std::filesystem::path& target) {
    // Only a regular file is replaced: a folder or a device name (NUL, COM1) is refused untouched.
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return notRegularFile(target);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status)) return notRegularFile(target);
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return readOnly(target);
    }
    return FileWriteResult::success({});
}

FileWriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    AtomicWriteFault fault) {
    if (auto refused = checkSaveTarget(target); !refused) return refused;
    std::error_code ec;
    const bool replacing = std::filesystem::exists(target, ec);
    const std::filesystem::path real = resolveTarget(target);
    const std::filesystem::path folder = folderOf(real);
    removeStaleTemporaryFiles(real);

    std::filesystem::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = temporaryFileFor(real);
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return FileWriteResult::failure("cannot create a file in '" + folder.string() +
                                            "': " + windowsError(::GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE)
        return FileWriteResult::failure("cannot create a temporary file in '" + folder.string() + "'");

    auto abandon = [&](const std::string& step, const std::string& why) {
        ::CloseHandle(file);
        ::DeleteFileW(temp.c_str());
        return FileWriteResult::failure(step + " '" + real.string() + "': " + why);
    };

    if (fault == AtomicWriteFault::Write) return abandon("cannot write", windowsError(ERROR_DISK_FULL));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!::WriteFile(file, bytes.data() + done, asked, &written, nullptr) || written == 0)
            return abandon("cannot write", windowsError(::GetLastError()));
        done += written;
    }
    if (fault == AtomicWriteFault::Sync) return abandon("cannot flush", windowsError(ERROR_WRITE_FAULT));
    if (!::FlushFileBuffers(file)) return abandon("cannot flush", windowsError(::GetLastError()));
    ::CloseHandle(file);

    bool replaced = false;
    DWORD error = ERROR_NOT_SAME_DEVICE;
    if (fault != AtomicWriteFault::Rename) {
        replaced = replacing && ::ReplaceFileW(real.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                               nullptr, nullptr);
        // A new file, or a file system that cannot replace (some network shares): a move over it.
        if (!replaced)
            replaced = ::MoveFileExW(temp.c_str(), real.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!replaced) error = ::GetLastError();
    }
    if (!replaced) {
        ::DeleteFileW(temp.c_str());
        return FileWriteResult::failure("cannot replace '" + real.string() + "': " + windowsError(error));
    }
    return FileWriteResult::success({});
}

}  // namespace ondaris
