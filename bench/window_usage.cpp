// The main window's use of the machine, measured inside the program's own
// event loop under a (virtual) X display:
//   - time from the start of main() to the window shown and the event loop idle;
//   - CPU while idle with no modem, while idle connected to a simulated modem,
//     and while a link test runs against it (one frame a second, the default);
//   - peak resident memory at the end.
// The window is built and driven as the program builds it and as a user would
// drive it (model drop-down, Connect, Option > Link Test, Start Test).
//
//   xvfb-run -a ondaris-window-usage [--idle-seconds N] [--link-test-seconds N]
//   xvfb-run -a ondaris-window-usage --project FILE [--repetitions N]
//
// With --project, only the window's File > Open and File > Save of that project
// file are timed, each as a user gives them (the file dialog answered with the
// path): Open reads, decodes, fills the project pane and shows the first radio in
// the editor, repainted; Save encodes the pane's radios and replaces a file
// atomically (flushed to the disk, then renamed). The first Open is reported on
// its own (it builds the pane), then the median of N more of each.
//
// Prints one "name value unit" line per figure.
#include <sys/resource.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_base/BaseApp.h"
#include "app_base/app_const.h"
#include "bench/bench_support.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/mainFrameGui.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point kMainStarted = SteadyClock::now();

double secondsSince(SteadyClock::time_point t) { return std::chrono::duration<double>(SteadyClock::now() - t).count(); }

/// Peak resident memory of this process in MiB (VmHWM).
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// CPU share of this process over a stretch of the event loop.
class CpuStretch {
public:
    void begin() {
        cpu_ = ondaris::bench::processCpuTime();
        wall_ = SteadyClock::now();
    }
    double percent() const {
        const double cpu = std::chrono::duration<double>(ondaris::bench::processCpuTime() - cpu_).count();
        return 100.0 * cpu / secondsSince(wall_);
    }

private:
    std::chrono::microseconds cpu_{0};
    SteadyClock::time_point wall_;
};

void sendButton(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void sendMenu(wxFrame* window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

void chooseModel(ondaris::mainFrameGui* window, int model) {
    const wxString text = wxString::FromUTF8(ondaris::modelDisplayText(model));
    const int index = window->modelChoice->FindString(text);
    window->modelChoice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, window->modelChoice->GetId());
    event.SetEventObject(window->modelChoice);
    event.SetInt(index);
    event.SetString(text);
    window->modelChoice->ProcessWindowEvent(event);
}

/// Steps run one after the other from the event loop, each after a delay.
class Script {
public:
    void then(int delayMs, std::function<void()> step) { steps_.push_back({delayMs, std::move(step)}); }
    void start() {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { runNext(); });
        runNext();
    }

private:
    void runNext() {
        if (next_ >= steps_.size()) return;
        const auto& [delay, step] = steps_[next_];
        if (waited_) {
            waited_ = false;
            ++next_;
            step();
            runNext();
            return;
        }
        waited_ = true;
        timer_.StartOnce(std::max(1, delay));
    }

    std::vector<std::pair<int, std::function<void()>>> steps_;
    std::size_t next_ = 0;
    bool waited_ = false;
    wxTimer timer_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// File > Open and File > Save of `project` through the window, timed; false
/// when the window did not open the project.
bool timeProjectFiles(ondaris::mainFrameGui* window, const std::filesystem::path& project,
                      const std::filesystem::path& scratch, int repetitions) {
    std::filesystem::path answer;
    window->chooseFilePath = [&](const ondaris::mainFrameGui::FileQuestion&) {
        return wxString::FromUTF8(answer.string());
    };
    const auto report = [](const char* name, double value, const char* unit) {
        std::printf("%s %.3f %s\n", name, value, unit);
        std::fflush(stdout);
    };
    const auto timed = [&](int menuId, const std::filesystem::path& path) {
        answer = path;
        const auto start = SteadyClock::now();
        sendMenu(window, menuId);
        // What the user sees is part of the step: what the controls leave for
        // idle time (the tree lays out its items then) and the window drawn.
        wxTheApp->ProcessIdle();
        window->Update();
        return secondsSince(start) * 1000.0;
    };
    report("window_open_project_first", timed(window->openConfiguration->GetId(), project), "ms");
    if (!window->projectIsOpen()) {
        std::fprintf(stderr, "the window did not open %s\n", project.c_str());
        return false;
    }
    std::vector<double> opens, saves;
    for (int i = 0; i < repetitions; ++i) {
        opens.push_back(timed(window->openConfiguration->GetId(), project));
        saves.push_back(timed(window->saveConfiguration->GetId(), scratch));
    }
    report("window_open_project", median(opens), "ms");
    report("window_save_project", median(saves), "ms");
    std::error_code error;
    report("window_saved_bytes", static_cast<double>(std::filesystem::file_size(scratch, error)), "bytes");
    report("peak_resident", peakResidentMiB(), "MiB");
    return true;
}

// Runs the window until it closes, then takes the toolkit down and removes the
// scratch settings folder.
void runLoopAndCleanUp(const char* directory) {
    wxTheApp->OnRun();
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::error_code error;
    std::filesystem::remove_all(directory, error);
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = 10, linkTestSeconds = 20, repetitions = 7;
    std::filesystem::path project;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--idle-seconds") idleSeconds = std::atoi(argv[++i]);
        else if (arg == "--link-test-seconds") linkTestSeconds = std::atoi(argv[++i]);
        else if (arg == "--project") project = std::filesystem::absolute(argv[++i]);
        else if (arg == "--repetitions") repetitions = std::max(1, std::atoi(argv[++i]));
    }
    char directory[] = "/tmp/ondaris-window-usage-XXXXXX";
    if (!::mkdtemp(directory)) return 2;
    ::setenv(ondaris::kSettingsDirEnv, directory, 1);
    { std::ofstream(std::filesystem::path(directory) / ondaris::kSettingsFileName) << "Language=en\n"; }

    wxApp::SetInstance(new ondaris::BaseApp());
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr());

    auto* window = new ondaris::mainFrameGui(nullptr);
    window->Show();

    if (!project.empty()) {
        bool opened = false;
        window->CallAfter([&] {
            opened = timeProjectFiles(window, project, std::filesystem::path(directory) / "saved.cfg", repetitions);
            window->Close(true);
        });
        runLoopAndCleanUp(directory);
        return opened ? 0 : 1;
    }

    ondaris::bench::Simulator modem({"--model", "K88-A", "--firmware", "new"});
    CpuStretch stretch;
    int failures = 0;
    const auto report = [](const char* name, double value, const char* unit) {
        std::printf("%s %.3f %s\n", name, value, unit);
        std::fflush(stdout);
    };
    Script script;
    bool firstIdle = true;
    window->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        event.Skip();
        if (!firstIdle) return;
        firstIdle = false;
        report("main_to_window_idle", secondsSince(kMainStarted) * 1000.0, "ms");
        // The CPU it took: what the time above comes down to with a core to spare.
        report("cpu_to_window_idle", std::chrono::duration<double, std::milli>(ondaris::bench::processCpuTime()).count(),
               "ms");
        script.start();
    });

    // Idle, nothing connected.
    script.then(500, [&] { stretch.begin(); });
    script.then(idleSeconds * 1000, [&] { report("cpu_idle_not_connected", stretch.percent(), "%"); });
    // Connected to a K88-A with new firmware, idle.
    script.then(10, [&] {
        if (!modem.ready()) {
            ++failures;
            std::fprintf(stderr, "the simulated modem did not start\n");
            return;
        }
        chooseModel(window, ondaris::K88_A);
        window->gestioneParametri->SetParameter("SerialPort", wxString::FromUTF8(modem.link()));
        window->gestioneParametri->SetParameter("BaudRate", "115200");
        window->gestioneParametri->SetParameter("SerialType", "1");
        window->gestioneParametri->SetParameter("SearchSequence", "1");
        const auto start = SteadyClock::now();
        sendButton(window->connectButton);
        report("connect", secondsSince(start) * 1000.0, "ms");
        if (!window->comunicationModule->ConnectionIsOpen()) {
            ++failures;
            std::fprintf(stderr, "not connected\n");
        }
    });
    script.then(500, [&] { stretch.begin(); });
    script.then(idleSeconds * 1000, [&] { report("cpu_idle_connected", stretch.percent(), "%"); });
    // A link test, one frame a second.
    script.then(10, [&] {
        sendMenu(window, window->linkTest->GetId());
        sendButton(window->linkTest_startTestButton);
        if (!window->linkTest_timerRunning) {
            ++failures;
            std::fprintf(stderr, "the link test did not start\n");
        }
        stretch.begin();
    });
    script.then(linkTestSeconds * 1000, [&] {
        report("cpu_link_test", stretch.percent(), "%");
        report("link_test_frames_sent", std::atof(window->linkTest_sentFrameText->GetValue().utf8_str()), "");
        report("link_test_frames_received", std::atof(window->linkTest_receivedFrameText->GetValue().utf8_str()),
               "");
        sendButton(window->linkTest_startTestButton);
        report("peak_resident", peakResidentMiB(), "MiB");
        window->Close(true);
    });

    runLoopAndCleanUp(directory);
    return failures == 0 ? 0 : 1;
}
