// Configuration files are pickles (protocol 4) of a document, restricted to the
// few opcodes that maps, texts, integers, booleans, reals and null need. The
// writer produces exactly the bytes Python's C pickler gives for the same
// document (key texts interned, value texts distinct objects), so files move
// between this program and the older tool unchanged in both directions. The
// reader accepts that subset only and never builds anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/document.h"

namespace ondaris {

/// Bytes of a document, or the English reason why it cannot be written.
using PickleWriteResult = Result<std::string>;

/// Encodes a document: PROTO 4, frames of about 64 KiB, the map, STOP.
/// Fails only when a text is not valid UTF-8.
PickleWriteResult encodePickle(const DocMap& document);

/// Writes a document piece by piece, straight from whatever holds it (a
/// parameter set, the records of a project), with the same bytes encodePickle
/// gives for the equal document. A map is opened with the number of its
/// entries; each entry is then a key followed by one value (a scalar, a text,
/// or a nested map opened and closed in turn); the document is one map.
///
///     PickleEncoder e;
///     e.beginMap(2);
///     e.key("a"); e.integer(1);
///     e.key("b"); e.beginMap(0); e.endMap();
///     e.endMap();
///     PickleWriteResult bytes = e.finish();
///
/// The first text that is not valid UTF-8, or a call out of that order, makes
/// finish() fail with the reason; calls after it change nothing.
class PickleEncoder {
public:
    PickleEncoder();
    PickleEncoder(const PickleEncoder&) = delete;
    PickleEncoder& operator=(const PickleEncoder&) = delete;
    ~PickleEncoder();

    void beginMap(std::size_t entries);
    void endMap();

    /// A key; a key text written before becomes a reference to it.
    void key(std::string_view utf8);
    void key(std::int64_t number);

    void text(std::string_view utf8);
    /// A text given as one byte per character (U+0000..U+00FF), stored as UTF-8.
    void latin1Text(std::string_view bytes);
    void integer(std::int64_t number);
    void boolean(bool b);
    void real(double d);
    void null();
    /// Any document value (a map is written whole).
    void value(const DocValue& v);
    /// A whole map: the document itself, or an entry's value.
    void map(const DocMap& m);

    /// The bytes, once the document map is closed.
    PickleWriteResult finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

/// Limits that bound what a hostile file can cost.
struct PickleReadLimits {
    /// Maps nested deeper than this are refused (also catches a map that holds itself).
    int maxDepth = 100;
    /// Memory the reader may use, while reading and for the document it builds: this
    /// many bytes per byte of the file, plus extraMemoryBudget. (A two-byte memo
    /// reference can stand for a long text or a whole map.)
    std::size_t memoryPerFileByte = 128;
    std::size_t extraMemoryBudget = std::size_t{16} << 20;
};

/// Where a file was refused.
struct PickleFault {
    std::size_t offset = 0;  ///< byte offset of the opcode at fault
};

/// A loaded document, or a load error with its English reason and where it is.
using PickleReadResult = Result<DocMap, PickleFault>;

/// Decodes a whole file. Anything outside the accepted subset, truncated data,
/// bad UTF-8, a missing mark, values of the wrong kind or an unfilled memo slot
/// give an error and no document.
PickleReadResult decodePickle(std::span<const std::uint8_t> bytes, const PickleReadLimits& limits = {});
PickleReadResult decodePickle(std::string_view bytes, const PickleReadLimits& limits = {});

}  // namespace ondaris
