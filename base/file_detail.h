// The system calls on files that the bounded reader (bounded_file.cpp) and the
// file of added lines (append_file.cpp) are written on: each system gives its
// own in bounded_file_<system>.cpp (looking and reading) and
// append_file_<system>.cpp (adding). Descriptors are the C runtime's on both.
// Every call that fails leaves the reason in errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ondaris::detail {

enum class FileKind { regular, folder, other };

/// What a path or an open file is, and its size.
struct FileLook {
    FileKind kind = FileKind::other;
    std::uintmax_t size = 0;
};

/// Why a file that is not a regular one is refused; empty for a regular file.
std::string notRegular(FileKind kind);

// Looking and reading (bounded_file_<system>.cpp).
/// The path looked at without opening it; nothing when that fails.
std::optional<FileLook> lookAtPath(const std::filesystem::path& path);
std::optional<FileLook> lookAtOpen(int descriptor);
/// Opened for reading as bytes, never blocking on a device, not inherited; -1 when refused.
int openToRead(const std::filesystem::path& path);
/// Up to `size` bytes: how many, 0 at the end, -1 on an error (an interrupted read is tried again).
long readSome(int descriptor, char* buffer, std::size_t size);
/// The byte at `offset`, or nothing.
std::optional<char> readByteAt(int descriptor, std::uintmax_t offset);
void closeFile(int descriptor);
/// Standard input, made to give its bytes as they are.
int standardInputAsBytes();

// Adding (append_file_<system>.cpp).
/// Opened (made when missing) for adding at its end, as bytes, without blocking, not inherited; -1 when refused.
int openToAppend(const std::filesystem::path& path);
/// Takes the exclusive lock on the whole file, waiting for it; false on a file system without locks.
bool lockExclusive(int descriptor);
void unlock(int descriptor);
/// One write: how many bytes went out, or -1 (an interrupted write is tried again).
long writeOnce(int descriptor, const char* bytes, std::size_t size);
bool truncateTo(int descriptor, std::uintmax_t size);
bool flushToDisk(int descriptor);
/// Room left on the disk of the open file `path`; nothing when the system does not tell.
std::optional<std::uintmax_t> freeSpace(int descriptor, const std::filesystem::path& path);

}  // namespace ondaris::detail
