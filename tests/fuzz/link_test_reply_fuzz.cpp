// Any bytes arriving after a test frame: the reply reader never crashes, takes
// the reply up to the first FF FF that ends at the third byte or later, gives
// each signal strength exactly when its bytes arrived, a text that holds no end
// marker, and shows that text as valid UTF-8 (unchanged when it already was).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "comunication/link_test_reply.h"
#include "files/document.h"

namespace {

using ondaris::Bytes;

std::optional<int> le16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 2 > bytes.size()) return std::nullopt;
    return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool sameView(const ondaris::LinkTestReplyView& a, const ondaris::LinkTestReplyView& b) {
    return a.remoteRssi == b.remoteRssi && a.remoteBattery == b.remoteBattery && a.localRssi == b.localRssi &&
           a.textBytes == b.textBytes && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto view = ondaris::readLinkTestReply(bytes);

    // The reply as the exchange collects it: byte by byte until FF FF, at the third byte at the earliest.
    std::size_t length = size;
    bool marked = false;
    for (std::size_t n = 3; n <= size && !marked; ++n) {
        if (bytes[n - 2] == 0xFF && bytes[n - 1] == 0xFF) {
            length = n;
            marked = true;
        }
    }
    const auto reply = bytes.first(length);

    if (view.remoteRssi != le16At(reply, 1)) std::abort();
    if (view.remoteBattery != le16At(reply, 3)) std::abort();
    if (view.localRssi != le16At(reply, 5)) std::abort();
    const std::size_t textEnd = marked ? length - 2 : length;
    const Bytes text = textEnd > 7 ? Bytes(reply.begin() + 7, reply.begin() + static_cast<std::ptrdiff_t>(textEnd)) : Bytes{};
    if (view.textBytes != text) std::abort();
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i - 1] == 0xFF && text[i] == 0xFF) std::abort();  // the marker always ends the reply

    const std::string_view raw(reinterpret_cast<const char*>(text.data()), text.size());
    if (!ondaris::isValidUtf8(view.text)) std::abort();
    if (ondaris::isValidUtf8(raw) && view.text != raw) std::abort();
    if (view.text.size() > 3 * text.size()) std::abort();  // at most one U+FFFD per byte

    // What follows the end marker is the next reply's business.
    if (marked && !sameView(ondaris::readLinkTestReply(reply), view)) std::abort();
    return 0;
}
