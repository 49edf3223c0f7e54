#include "tests/gui/gui_test_support.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/textfile.h>
#include <wx/utils.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_base/BaseApp.h"
#include "app_base/app_const.h"
#include "listaModelli/listaModelli.h"
#include "comunication/protocol.h"

extern char** environ;

namespace ondaris::testing {

void pump() {
    // Several rounds, because handling an event or an idle call may queue more events; work that
    // takes longer belongs in pumpUntil.
    for (int i = 0; i < 3; ++i) {
        wxYield();
        if (wxTheApp) wxTheApp->ProcessIdle();
    }
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The clock is looked at only after a failed check, so the condition is asked at least
        // once, even with a limit of zero.
        if (std::chrono::steady_clock::now() > end) return false;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string settingsDirectory() {
    const char* dir = std::getenv(kSettingsDirEnv);
    return dir ? dir : "";
}

static std::string settingsFile() { return settingsDirectory() + "/" + kSettingsFileName; }

void writeSettings(const std::map<std::string, std::string>& keys) {
    // Truncation drops the keys an earlier test left; the map then is the whole content of the
    // file.
    std::ofstream out(settingsFile(), std::ios::trunc);
    for (const auto& [key, value] : keys) out << key << "=" << value << "\n";
}

std::map<std::string, std::string> readSettings() {
    std::map<std::string, std::string> keys;
    std::ifstream in(settingsFile());
    std::string line;
    while (std::getline(in, line)) {
        // Split at the first '=', so a value may hold more of them: a=b=c gives key a and value
        // b=c.
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

void click(wxButton* button) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    pump();
}

void queueClick(wxButton* button) {
    auto* event = new wxCommandEvent(wxEVT_BUTTON, button->GetId());
    event->SetEventObject(button);
    button->GetEventHandler()->QueueEvent(event);
}

void queueMenu(mainFrameGui* window, int id) {
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(window);
    window->GetEventHandler()->QueueEvent(event);
}

void chooseMenu(mainFrameGui* window, int id) {
    wxMenuItem* item = window->GetMenuBar()->FindItem(id);
    ASSERT_NE(item, nullptr) << "no menu item " << id;
    // As a click does: a radio item becomes the marked one, a check item changes its mark.
    if (item->IsRadio()) item->Check(true);
    else if (item->IsCheckable()) item->Check(!item->IsChecked());
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    // Read after the mark was changed above, so the handler gets the new state.
    if (item->IsCheckable()) event.SetInt(item->IsChecked() ? 1 : 0);
    window->ProcessWindowEvent(event);
    pump();
}

void chooseModelInDropDown(mainFrameGui* window, const wxString& text) {
    const int index = window->modelChoice->FindString(text);
    ASSERT_NE(index, wxNOT_FOUND) << text;
    // SetSelection raises no event on a wxChoice, so the selection event is sent by hand.
    window->modelChoice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, window->modelChoice->GetId());
    event.SetEventObject(window->modelChoice);
    event.SetInt(index);
    event.SetString(text);
    window->modelChoice->ProcessWindowEvent(event);
    pump();
}

void choosePage(mainFrameGui* window, size_t index) {
    window->settingsBook->SetSelection(index);  // raises the page-changed event
    pump();
}

std::vector<mainFrameGui*> liveMainWindows() {
    std::vector<mainFrameGui*> found;
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* main = dynamic_cast<mainFrameGui*>(top); main && !main->IsBeingDeleted()) found.push_back(main);
    return found;
}

void closeAllWindows() {
    // A frame's Destroy only queues it; the deletion happens in idle time, hence the rounds that
    // follow.
    for (wxWindow* top : wxTopLevelWindows) top->Destroy();
    for (int i = 0; i < 20 && !wxTopLevelWindows.empty(); ++i) {
        wxYield();
        if (wxTheApp) wxTheApp->ProcessIdle();
    }
    if (BaseApp* app = theBaseApp()) app->updateLanguage("en");
}

bool italianLocaleAvailable() {
    // Copied, since a later setlocale call may overwrite the text behind the returned pointer.
    const std::string kept = std::setlocale(LC_ALL, nullptr);
    const bool available = wxLocale::IsAvailable(wxLANGUAGE_ITALIAN);
    std::setlocale(LC_ALL, kept.c_str());
    return available;
}

mainFrameGui* switchToItalian(mainFrameGui* window) {
    // This destroys the window passed in; callers must go on with the one returned.
    chooseMenu(window, ID_ITALIANO);
    pump();
    const auto windows = liveMainWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
}

// ------------------------------------------------------------ simulator

bool ModemSimulator::available() { return ::access(ONDARIS_MODEM_SIM, X_OK) == 0; }

ModemSimulator::ModemSimulator(const std::string& model, const std::string& firmware,
                               const std::vector<std::string>& extra) {
    std::vector<std::string> options = {"--model", model, "--firmware", firmware};
    options.insert(options.end(), extra.begin(), extra.end());
    // start gives back a value when it failed, so an empty result means ready.
    ready_ = !process_.start(ONDARIS_MODEM_SIM, options).has_value();
}

void ModemSimulator::kill() { process_.kill(); }

// -------------------------------------------------------------- fixture

void MainWindowTest::SetUp() {
    writeSettings({{"Language", "en"}});
    window = new mainFrameGui(nullptr);
    window->Show();
    pump();
}

void MainWindowTest::TearDown() {
    window = nullptr;
    closeAllWindows();
}

void MainWindowTest::storeSerialSettings(const std::string& port, const std::string& baud,
                                         const std::string& serialType, const std::string& searchSequence) {
    window->gestioneParametri->SetParameter("SerialPort", wxString::FromUTF8(port));
    window->gestioneParametri->SetParameter("BaudRate", baud);
    window->gestioneParametri->SetParameter("SerialType", serialType);
    window->gestioneParametri->SetParameter("SearchSequence", searchSequence);
}

}  // namespace ondaris::testing

namespace ondaris::testing {

bool PortLog::sentCommand(std::uint8_t code) const {
    // Matched by STX and the code in the first two bytes; shorter writes are passed over.
    for (const auto& bytes : writes)
        if (bytes.size() >= 2 && bytes[0] == wire::STX && bytes[1] == code) return true;
    return false;
}

namespace {

class RecordingPort final : public ForwardingSerialPort {
public:
    RecordingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<PortLog> log)
        : ForwardingSerialPort(std::move(inner)), log_(std::move(log)) {}

    PortOpen open(const std::string& name, int baud, int readWaitMs) override {
        if (log_->onOpen) log_->onOpen();
        return ForwardingSerialPort::open(name, baud, readWaitMs);
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        log_->writes.emplace_back(bytes.begin(), bytes.end());
        return ForwardingSerialPort::write(bytes);
    }
    void sendBreak(std::chrono::milliseconds duration) override {
        log_->breaks.push_back(duration);
        ForwardingSerialPort::sendBreak(duration);
    }

private:
    std::shared_ptr<PortLog> log_;
};

}  // namespace

PortFactory recordingPortFactory(std::shared_ptr<PortLog> log) {
    // The factory shares ownership of the log, and the ports of later connections add to the same
    // one.
    return [log]() -> std::unique_ptr<SerialPort> {
        return std::make_unique<RecordingPort>(makeSystemSerialPort(), log);
    };
}

void useLanguage(const std::string& language) {
    writeSettings({{"Language", language}});
    theBaseApp()->updateLanguage(language);
}

mainFrameGui* openWindowIn(const std::string& language, const wxSize& size) {
    useLanguage(language);
    auto* window = new mainFrameGui(nullptr);
    if (size != wxDefaultSize) window->SetSize(size);
    window->Show();
    pump();
    return window;
}

ProjectRadio plantRadio(const std::string& name, int address, int target, int mode) {
    ParameterSet parameters = defaultParameters(K88_A);
    parameters.set("systemCode", 7);
    parameters.set("deviceAddress", address);
    parameters.set("targetAddress", target);
    parameters.set("deviceMode", mode);
    return {name, parameters, {modelDisplayText(K88_A), K88_A}, K88_A};
}

ProjectRadio gatewayRadio(const std::vector<int>& targets) {
    ProjectRadio gateway = plantRadio("gateway", 1, 9, 2);
    RoutingTable table;
    for (int target : targets) {
        NodeRecord node;
        node.idNodo = 5;
        node.systemId = 7;
        node.idTarget = target;
        table.rows.emplace_back(static_cast<std::int64_t>(table.rows.size()), node);
    }
    gateway.configurazione.set("modBus_routingTable", table);
    return gateway;
}

}  // namespace ondaris::testing
