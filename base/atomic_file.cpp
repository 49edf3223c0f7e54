// The parts of the atomic replace that both systems share: the temporary
// files' names and the removal of those an interrupted save left behind.
#include "base/atomic_file.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <system_error>

#include "base/atomic_file_detail.h"

namespace ondaris {

namespace detail {

std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

FileWriteResult notRegularFile(const std::filesystem::path& target) {
    return FileWriteResult::failure(quoted(target) + " is not a regular file; nothing was saved", SaveRefusal::notRegularFile);
}

FileWriteResult readOnly(const std::filesystem::path& target) {
    return FileWriteResult::failure(quoted(target) + " is read-only; nothing was saved", SaveRefusal::readOnly);
}

// The file that will really be replaced: a symbolic link is followed to its end.
// (A loop has been refused before this is asked.)
std::filesystem::path resolveTarget(const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::path p = target;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(p, ec); ++hops) {
        auto next = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string randomPart() {
    static std::mt19937_64 rng{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 8; ++i) s += digits[rng() % 36];
    return s;
}

std::filesystem::path temporaryFileFor(const std::filesystem::path& real) {
    return folderOf(real) / (temporaryNamePrefix(real.filename()) + std::to_string(processId()) + "-" + randomPart() +
                             std::string(kTemporarySuffix));
}

}  // namespace detail

namespace {

using namespace detail;

/// A temporary file this old is no longer being written by any save: a save
/// writes a few kilobytes and flushes them in well under a second.
constexpr auto kStaleTemporaryAge = std::chrono::hours(1);

/// The process id in a temporary file's name after its prefix, or nothing when
/// the rest of the name is not ours ("<pid>-<random>.tmp").
std::optional<long> writerOf(std::string_view rest) {
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || rest.size() <= kTemporarySuffix.size() ||
        rest.substr(rest.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return std::nullopt;
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash) return std::nullopt;
    return pid;
}

}  // namespace

std::string temporaryNamePrefix(const std::filesystem::path& fileName) {
    // FNV-1a over the name's bytes: a fixed-length name however long the target's
    // name is, and one prefix per target, so a cleanup touches no other file's saves.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : fileName.filename().string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = ".ondaris-";
    for (int shift = 60; shift >= 0; shift -= 4) text += digits[(hash >> shift) & 15];
    return text + "-";
}

int removeStaleTemporaryFiles(const std::filesystem::path& target) {
    const std::filesystem::path real = resolveTarget(target);
    const std::string prefix = temporaryNamePrefix(real.filename());
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator entries(folderOf(real), ec);
    if (ec) return 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const auto writer = writerOf(std::string_view(name).substr(prefix.size()));
        if (!writer) continue;
        std::error_code statError;
        // Only files: whatever else carries the name is not something we left.
        if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
        const auto modified = entry.last_write_time(statError);
        if (statError) continue;
        const bool old = now - modified > kStaleTemporaryAge;
        const bool abandoned = *writer != processId() && processGone(*writer);
        if (!old && !abandoned) continue;
        std::error_code removeError;
        if (std::filesystem::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace ondaris
