// The Link Test chart of a long test: 10,000 frames (a frame a second, close
// to three hours), one lost in seven, a signal that moves every frame. The
// page redraws the chart on every tick and on every resize, so one redraw
// must stay well under a tick's budget (goal: under 5 ms).
//
//   xvfb-run -a ondaris-bench-chart
//
// Benchmarks, each at the chart's size on the page (800 x 240) and at the
// report size of "Save Chart..." (1600 x 900):
//   redraw/whole     every tick in view ("Whole session")
//   redraw/recent    the last 5 minutes (300 ticks in view, 10,000 looked at)
//   redraw/empty     no tick: what the frame, grid, labels and legend cost alone
// The context is made from a memory DC, as the page makes one from its paint DC.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "ondaris/link_test_chart.h"

namespace {

using namespace ondaris;

std::vector<LinkTestTick> longTest(std::size_t count) {
    std::vector<LinkTestTick> ticks(count);
    const auto origin = LocalTimestamp::now();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ticks[i].number = i + 1;
        ticks[i].sentAt = origin;
        ticks[i].sentAt.instant += std::chrono::milliseconds(1000 * static_cast<long long>(i));
        ticks[i].answered = i % 7 != 3;
        if (!ticks[i].answered) continue;
        ticks[i].roundTripMs = 40 + static_cast<int>(i % 30);
        ticks[i].localRssi16 = -960 + static_cast<int>((i * 37) % 64) - 32;
        ticks[i].remoteRssi16 = -1236 + static_cast<int>((i * 53) % 96) - 48;
    }
    return ticks;
}

enum View { whole, recent, empty };

void redraw(benchmark::State& state) {
    static const std::vector<LinkTestTick> kTicks = longTest(10000);
    static const std::vector<LinkTestTick> kNone;
    const auto view = static_cast<View>(state.range(0));
    const wxSize size(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const auto& ticks = view == empty ? kNone : kTicks;

    wxBitmap bitmap(size.GetWidth(), size.GetHeight(), 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state) {
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        drawLinkTestChart(*gc, ticks, size, view == whole);
        gc->Flush();
    }
    dc.SelectObject(wxNullBitmap);
    state.SetLabel(view == whole ? "whole session" : view == recent ? "last 5 minutes" : "no tick");
}

BENCHMARK(redraw)
    ->ArgsProduct({{whole, recent, empty}, {800}, {240}})
    ->ArgsProduct({{whole, recent}, {1600}, {900}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The toolkit draws text with the display's fonts: it needs its GUI side.
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
