// Construction of the main window, model choice, the panels of a model, the
// connect/disconnect workflow, the status bar and its timer, About, logo click
// and Exit.
#include "ondaris/mainFrameGui.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/treebase.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/uilocale.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "app_base/app_const.h"
#include "app_base/settings_location.h"
#include "rules/connected_modem.h"
#include "files/list_delimiter.h"
#include "listaModelli/listaModelli.h"
#include "ondaris/keyboard_access.h"

namespace ondaris {

namespace {

/// Tool tips of the whole program stay up this long.
constexpr int kToolTipDisplayMs = 12000;
/// The status timer removes an operation's suffix from status field 0 after this long.
constexpr int kStatusSuffixMs = 5000;
/// Settings key of Option > "Compare before writing".
constexpr const char* kCompareBeforeWriteKey = "CompareBeforeWrite";
constexpr const char* kBackupBeforeWriteKey = "BackupBeforeWrite";

/// A whole decimal number, or nothing for text that is not exactly one.
std::optional<long> parseInteger(const wxString& text) {
    long value = 0;
    if (text.empty() || !text.ToLong(&value)) return std::nullopt;
    return value;
}

/// Status field 0 without an operation's suffix: the connection state alone.
wxString connectionStatus(const wxStatusBar* statusBar) {
    wxString text = statusBar->GetStatusText(0);
    const int dash = text.Find('-');
    if (dash != wxNOT_FOUND) text.Truncate(static_cast<std::size_t>(dash));
    return text.Trim();
}

/// The grid whose cells (not an open cell editor) have the keyboard focus.
wxGrid* gridWithFocus(wxWindow* focus) {
    for (wxWindow* window = focus; window; window = window->GetParent()) {
        if (auto* grid = dynamic_cast<wxGrid*>(window)) return grid;
        if (window->IsTopLevel()) break;
    }
    return nullptr;
}

/// Cut in a grid: the selected cells (or the cursor's cell) go to the clipboard
/// as tab-separated lines. A routing cell is a byte and is never left empty
/// (the grid refuses an empty cell while it is typed), so a cut cell holds 0.
void cutGridCells(wxGrid& grid) {
    const wxGridBlocks selected = grid.GetSelectedBlocks();
    const bool selection = selected.begin() != selected.end();
    int top = grid.GetGridCursorRow(), bottom = top, left = grid.GetGridCursorCol(), right = left;
    if (selection) {
        top = left = INT_MAX;
        bottom = right = -1;
        for (const wxGridBlockCoords& block : selected) {
            top = std::min(top, block.GetTopRow());
            bottom = std::max(bottom, block.GetBottomRow());
            left = std::min(left, block.GetLeftCol());
            right = std::max(right, block.GetRightCol());
        }
    }
    if (top < 0 || left < 0) return;
    const auto cut = [&](int row, int column) { return !selection || grid.IsInSelection(row, column); };
    wxString text;
    for (int row = top; row <= bottom; ++row) {
        if (row > top) text += "\n";
        for (int column = left; column <= right; ++column) {
            if (column > left) text += "\t";
            if (cut(row, column)) text += grid.GetCellValue(row, column);
        }
    }
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (cut(row, column) && !grid.IsReadOnly(row, column)) grid.SetCellValue(row, column, "0");
}

/// Something the user did: a click, a key, a command of a control or a menu,
/// a request to close. Text a program sets raises wxEVT_TEXT too, and the
/// editor's rules hang on it, so that one is not counted (typing is caught as
/// its keys).
bool isUserInput(const wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CLOSE_WINDOW) return true;
    return event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT && type != wxEVT_TEXT;
}

/// A modal dialog asks the user something and must hear the answer, even when
/// it was opened while pending events run.
bool goesToAModalDialog(const wxEvent& event) {
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const auto* dialog = window ? dynamic_cast<const wxDialog*>(wxGetTopLevelParent(window)) : nullptr;
    return dialog && dialog->IsModal();
}

/// Installed while the window runs its pending events in the middle of an
/// exchange with the modem or at its end. The toolkit keeps the clicks and
/// keys given meanwhile (also those given to a disabled window) and delivers
/// them as soon as it may; run after the exchange they would start what the
/// user asked for at a moment when it could not be done (a Disconnect clicked
/// during a firmware update, a read clicked during a write). So they are
/// dropped here, with a bell for a command. During a link-test tick the page
/// stays usable: typing, choices and check boxes go through, and so does "Stop
/// Test"; buttons, menu commands and closing are dropped.
class DropInputMeanwhile : public wxEventFilter {
public:
    DropInputMeanwhile(const mainFrameGui& window, bool linkTestTick) : window_(window), linkTestTick_(linkTestTick) {
        wxEvtHandler::AddFilter(this);
    }
    ~DropInputMeanwhile() override { wxEvtHandler::RemoveFilter(this); }
    DropInputMeanwhile(const DropInputMeanwhile&) = delete;
    DropInputMeanwhile& operator=(const DropInputMeanwhile&) = delete;

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_TREE_SEL_CHANGING && !goesToAModalDialog(event)) {
            // Choosing a project radio disconnects a connected modem.
            static_cast<wxTreeEvent&>(event).Veto();
            return Event_Processed;
        }
        if (!isUserInput(event) || goesToAModalDialog(event)) return Event_Skip;
        const bool command = type == wxEVT_BUTTON || type == wxEVT_MENU || type == wxEVT_CLOSE_WINDOW;
        if (linkTestTick_) {
            if (!command) return Event_Skip;
            if (type == wxEVT_BUTTON && event.GetEventObject() == window_.linkTest_startTestButton &&
                window_.linkTest_startTestButton->GetLabelText() == _("Stop Test"))
                return Event_Skip;
        }
        if (command) wxBell();
        // Processed, not ignored: the toolkit must not act on a dropped click or key either.
        return Event_Processed;
    }

private:
    const mainFrameGui& window_;
    bool linkTestTick_;
};

}  // namespace

// ------------------------------------------------------------------ helpers

wxString userDecimalSeparator() {
#if defined(__WINDOWS__) || defined(__WXOSX__)
    // The user's regional settings, whatever language the interface speaks.
    const wxUILocale userLocale(wxUILocale::GetSystemLocaleId());
    const wxString separator = userLocale.GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER);
    return separator.empty() ? wxString(".") : separator;
#else
    // POSIX: LC_ALL / LC_NUMERIC / LANG of the user's environment, read as
    // ondaris-cli reads them.
    return wxString::FromUTF8(regionalDecimalSeparator());
#endif
}

char listDelimiterFor(const wxString& decimalSeparator) {
    return listDelimiterForSeparator(decimalSeparator.utf8_string());
}

wxColour mainFrameGui::normalStatusColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_MENU); }
wxColour mainFrameGui::busyStatusColour() { return wxColour(255, 255, 0); }
// A darker red than pure red: white text on it is readable (contrast above 4.5:1).
wxColour mainFrameGui::failureStatusColour() { return wxColour(190, 0, 0); }
wxColour mainFrameGui::successStatusColour() { return wxColour(0, 255, 0); }

// ------------------------------------------------------------- construction

mainFrameGui::mainFrameGui(wxWindow* parent) : mainFrame(parent) {
    // 0. Events the layout leaves to the behaviour.
    editorBindEvents();
    projectBindEvents();
    Bind(wxEVT_CLOSE_WINDOW, &mainFrameGui::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &mainFrameGui::OnCharHook, this);

    // 1. Records and the settings store.
    radioModel = RadioModelRecord{};
    radioInformation = {};
    gestioneParametri = std::make_unique<gestioneParametriSistema>();

    // 2. The icon and the page logos are the layout's, decoded once there.

    // 3. Language marks.
    SelectLanguageMenu();

    // 4. The device link, for the window's whole life.
    comunicationModule = std::make_unique<commands>();

    // 5. The model drop-down, with no selection.
    modelChoice->Clear();
    for (const auto& [code, number] : listaModelli) modelChoice->Append(wxString::FromUTF8(modelDisplayText(number)));
    modelChoice->SetSelection(wxNOT_FOUND);

    // 6. The "Model Selection" submenu.
    InitRadioModemMenuList();

    // 7. Firmware, link-test and mode pages leave the notebook until they are asked for.
    for (int i = 0; i < 3; ++i)
        if (settingsBook->GetPageCount() > 2) settingsBook->RemovePage(2);

    // 8. Band limits, link-test flags, project.
    UHF_maxF.reset();
    UHF_minF.reset();
    linkTest_timerRunning = false;
    linkTest_firsRunning = true;
    projectRoot = wxTreeItemId();

    // 9. CSV delimiter from the user's regional settings.
    list_delimiter = listDelimiterFor(userDecimalSeparator());
    linkTestShowHistory();  // the statistics line of an empty session

    // 10. Tool tips.
    wxToolTip::SetAutoPop(kToolTipDisplayMs);

    // 11. Whether Write compares first, as last chosen.
    compareBeforeWrite->Check(compareBeforeWriteOn());
    backupBeforeWrite->Check(backupBeforeWriteOn());

    // 12. Status fields that fit their texts whoever sets them.
    statusBar->SetName("statusBar");
    statusBar->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        if (statusFieldWidths() != shownStatusWidths_) {
            fitStatusFields();
            shownStatusWidths_ = statusFieldWidths();
        }
        event.Skip();
    });

    // 13. The files last used, and a title that follows the open file's work.
    showRecentFiles();
    watchTitle();

    // 14. Alt and a letter reach every menu and button.
    addMenuMnemonics(*menuBar);
    addButtonMnemonics(*this);
}

mainFrameGui::~mainFrameGui() {
    titleWatch_.reset();
    timerVisualizzazioneOperazione.Stop();
    linkTest_timer.Stop();
    Project_WaitForNetworkLayouts();
}

bool mainFrameGui::compareBeforeWriteOn() const {
    return gestioneParametri->GetParameter(kCompareBeforeWriteKey) != "0";
}

void mainFrameGui::Menu_OnCompareBeforeWrite(wxCommandEvent& /*event*/) {
    gestioneParametri->SetParameter(kCompareBeforeWriteKey, compareBeforeWrite->IsChecked() ? "1" : "0");
}

bool mainFrameGui::backupBeforeWriteOn() const {
    return gestioneParametri->GetParameter(kBackupBeforeWriteKey) != "0";
}

void mainFrameGui::Menu_OnBackupBeforeWrite(wxCommandEvent& /*event*/) {
    gestioneParametri->SetParameter(kBackupBeforeWriteKey, backupBeforeWrite->IsChecked() ? "1" : "0");
}

void mainFrameGui::InitRadioModemMenuList() {
    for (const auto& [code, number] : listaModelli) {
        modelSelection->AppendRadioItem(number, wxString::FromUTF8(modelDisplayText(number)));
        Bind(wxEVT_MENU, &mainFrameGui::SelectRadioModem, this, number);
    }
}

// ------------------------------------------------------------- model choice

void mainFrameGui::OnSelectRadioModem(wxCommandEvent& /*event*/) {
    if (connectionBusy()) return;
    const wxString text = modelChoice->GetStringSelection();
    const auto number = modelFromDisplayText(std::string(text.utf8_str()));
    if (!number) return;

    radioModel.internalModelNumber = *number;
    radioModel.modelName = text.utf8_string();
    if (wxMenuItem* item = modelSelection->FindItem(*number)) item->Check(true);

    wxCommandEvent rebuild;
    OnCanalizationChoice(rebuild);
    OnMainFrequencyChoice(rebuild);
    ShowRadioPanel();
    // Until something is read, opened or defaulted, the editor's work is
    // measured against what the first model choice shows.
    if (!keptEditor_) rememberEditorState();
}

void mainFrameGui::SelectRadioModem(wxCommandEvent& event) {
    if (connectionBusy()) return;
    wxMenuItem* item = modelSelection->FindItem(event.GetId());
    if (!item) return;

    radioModel.internalModelNumber = event.GetId();
    radioModel.modelName = item->GetItemLabelText().utf8_string();
    takeChosenModel();
    if (!keptEditor_) rememberEditorState();
}

void mainFrameGui::takeChosenModel() {
    wxCommandEvent rebuild;
    OnCanalizationChoice(rebuild);
    OnMainFrequencyChoice(rebuild);
    // The record already names the new model, so the disconnect decides its reset
    // and its title by the model just chosen.
    if (comunicationModule->ConnectionIsOpen()) {
        wxCommandEvent disconnect;
        ConnectToRadio(disconnect);
    }
    ShowRadioPanel();
}

void mainFrameGui::ShowRadioPanel() {
    const int model = radioModel.internalModelNumber;
    const bool newFirmware = radioInformation.bootloaderVer.has_value();

    // 1. Panels of the frequency family.
    panelBasicType->Show();
    const bool vhf = isVhfModel(model);
    const bool uhf = isUhfModel(model);
    VHF_panel->Show(vhf);
    VHF_advancedPanel->Show(vhf);
    UHF_panel->Show(uhf);
    UHF_advancedPanel->Show(uhf);
    modoOperativoPanel->Show();

    // 2. Only new firmware reports events received from a slave.
    mirrorEventReceiveFromSlavePanel->Show(newFirmware);

    // 3. Relay, analog and counter options of the RTU models.
    if (isRtuModel(model)) {
        counterPanel->Enable(false);
        RTU_panel->Show();
        safetyOptionsRTUPanel->Show(newFirmware);
        safetyOptionsPanel->Show(!newFirmware);
        letWindowRepaint();
        advancedCommonPanel->Layout();
    } else {
        safetyOptionsRTUPanel->Hide();
        safetyOptionsPanel->Show();
        RTU_panel->Hide();
    }

    // 4. Common options of the Advanced page.
    advancedCommonPanel->Show();

    // 5. The data port of some models is always RS-485.
    if (isRs485OnlyModel(model)) {
        DTE_serialType->Hide();
        DTE_flowControl->Hide();
        DTE_serialType->SetSelection(1);
    } else {
        DTE_serialType->Show();
        DTE_flowControl->Show();
    }

    // 6. Serial settings; the model drop-down is gone from now on.
    serialPanel->Show();
    emptyBasicPanel->Hide();

    // 7.-8. Title and Set Defaults.
    showTitle();
    setDefaults->Enable();

    // 9. The low-energy relay option exists on new firmware only.
    lowEnergyReleEnable->Show(newFirmware);

    // 10. Layout of both pages.
    basicPanel->Layout();
    advancedPanel->Layout();

    // 11. The operating-mode rules disable it again for the non-radiomodem modes.
    linkTest->Enable(true);
    radioPanelShownFor_ = std::make_pair(radioModel.internalModelNumber, newFirmware);
}

// ------------------------------------------------------------- connection

bool mainFrameGui::isConnected() const { return connectButton->GetLabelText() == _("Disconnect"); }

void mainFrameGui::setConnectButtonLabel(bool connected) {
    relabelButton(*connectButton, connected ? _("Disconnect") : _("Connect"));
    connectButton->GetParent()->Layout();
}

std::optional<StoredSerialSettings> mainFrameGui::storedSerialSettings() const {
    StoredSerialSettings settings;
    settings.port = std::string(gestioneParametri->GetParameter("SerialPort").utf8_str());
    const auto baudRate = parseInteger(gestioneParametri->GetParameter("BaudRate"));
    const auto serialType = parseInteger(gestioneParametri->GetParameter("SerialType"));
    if (settings.port.empty() || !baudRate || *baudRate <= 0 || !serialType) return std::nullopt;
    settings.baudRate = static_cast<int>(*baudRate);
    settings.serialType = static_cast<int>(*serialType);
    const auto searchSequence = parseInteger(gestioneParametri->GetParameter("SearchSequence"));
    settings.searchSequence = searchSequence ? static_cast<int>(*searchSequence) : 0;
    return settings;
}

void mainFrameGui::messageBox(const wxString& message, const wxString& caption, long icon) {
    wxMessageBox(message, caption, wxOK | icon, this);
}

wxColour mainFrameGui::statusTextColour(const wxColour& background) {
    if (background == failureStatusColour()) return *wxWHITE;
    if (background == busyStatusColour() || background == successStatusColour()) return *wxBLACK;
    return wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT);
}

void mainFrameGui::setStatusBackground(const wxColour& colour) {
    statusBar->SetBackgroundColour(colour);
    statusBar->SetForegroundColour(statusTextColour(colour));
    fitStatusFields();
    statusBar->Refresh();
}

void mainFrameGui::setStatusSuffix(const wxString& suffix, const wxColour& colour) {
    statusBar->SetStatusText(connectionStatus(statusBar) + suffix, 0);
    setStatusBackground(colour);
    // A result's colour lasts as long as its words: the status timer takes both away.
    if (colour == successStatusColour() || colour == failureStatusColour())
        timerVisualizzazioneOperazione.StartOnce(kStatusSuffixMs);
    else if (colour == busyStatusColour())
        timerVisualizzazioneOperazione.Stop();
}

std::vector<int> mainFrameGui::statusFieldWidths() const {
    // Fields 1 to 3 take what their texts need; field 0, which holds the
    // connection and the operation, takes the rest of the bar.
    constexpr int kFieldMargin = 16;
    std::vector<int> widths{-1};
    for (int field = 1; field < statusBar->GetFieldsCount(); ++field) {
        const wxString text = statusBar->GetStatusText(field);
        widths.push_back(text.empty() ? kFieldMargin : statusBar->GetTextExtent(text).x + kFieldMargin);
    }
    return widths;
}

void mainFrameGui::fitStatusFields() {
    const std::vector<int> widths = statusFieldWidths();
    statusBar->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    // The bar's state in words, for a screen reader and for a text that is
    // still too long for its field.
    wxString words;
    for (int field = 0; field < statusBar->GetFieldsCount(); ++field) {
        const wxString text = statusBar->GetStatusText(field);
        if (text.empty()) continue;
        if (!words.empty()) words += " | ";
        words += text;
    }
    if (statusBar->GetToolTipText() != words) statusBar->SetToolTip(words);
}

mainFrameGui::ModemBusy::ModemBusy(mainFrameGui& window, ModemActivity activity)
    : window_(window), before_(window.modemActivity_) {
    window_.modemActivity_ = activity;
    if (activity == ModemActivity::firmwareUpdate) window_.Disable();
}

mainFrameGui::ModemBusy::~ModemBusy() {
    // What the user gave while the exchange ran is dropped before the window
    // takes input again: afterwards it would run as if asked for now.
    if (before_ == ModemActivity::idle) window_.letWindowRepaint();
    if (window_.modemActivity_ == ModemActivity::firmwareUpdate) window_.Enable();
    window_.modemActivity_ = before_;
    // Every exchange ends here, however it ended: one whose port went away
    // leaves the link not connected, and the window must agree with it.
    if (before_ == ModemActivity::idle) window_.noticeLostConnection();
}

void mainFrameGui::letWindowRepaint() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> temporary;
    if (!loop && wxTheApp && wxTheApp->GetTraits()) {
        temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = temporary.get();
    }
    if (!loop) return;
    if (!modemBusy()) {
        // Input waits for the handler that repaints to end.
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
        return;
    }
    // Held back, input would run once the exchange is over; it is dropped instead.
    const DropInputMeanwhile filter(*this, linkTestTickRunning());
    loop->YieldFor(wxEVT_CATEGORY_ALL);
}

void mainFrameGui::ConnectToRadio(wxCommandEvent& /*event*/) {
    if (connectionBusy()) return;
    firmwareUpdate->Enable(false);
    if (isConnected())
        disconnectFromRadio();
    else
        connectToRadio();
}

void mainFrameGui::showConnectionFailure() {
    statusBar->SetStatusText(_("Not Connected"), 0);
    for (int field = 1; field < 4; ++field) statusBar->SetStatusText(wxEmptyString, field);
    setStatusBackground(normalStatusColour());
    radioInformation = {};
}

void mainFrameGui::showConnected(const wxString& bootloaderText, const wxString& firmwareText,
                                 const wxString& radioText) {
    statusBar->SetStatusText(_("Connected"), 0);
    statusBar->SetStatusText(bootloaderText, 1);
    statusBar->SetStatusText(firmwareText, 2);
    statusBar->SetStatusText(radioText, 3);
    setStatusBackground(normalStatusColour());
}

void mainFrameGui::connectToRadio() {
    if (radioModel.modelName.empty()) {
        messageBox(_("Select a radio modem."), _("An error occurred"), wxICON_ERROR);
        return;
    }

    const std::optional<StoredSerialSettings> settings = storedSerialSettings();
    if (!settings) {
        // Nothing to search with: the serial dialog's OK has never stored a port.
        showConnectionFailure();
        messageBox(_("Choose a serial port in Option > Serial Configuration."), _("An error occurred"), wxICON_ERROR);
        linkTest_firsRunning = true;
        return;
    }

    const int model = radioModel.internalModelNumber;
    SearchRequest request;
    request.port = settings->port;
    request.baudRate = settings->baudRate;
    request.serialType = settings->serialType;
    request.model = model;
    request.newFirmwareFirst = settings->searchSequence == 1;
    ConnectSteps steps;
    steps.rtuReminder = [this] {
        messageBox(_("Did you entered the configuration mode on modem?"), _("Remember"), wxICON_WARNING);
    };
    steps.aroundSearch = [this](const std::function<void()>& search) {
        // The search blocks for seconds. Input is refused meanwhile: a second
        // Connect, a model change or a menu command must not run under it.
        const ModemBusy searching(*this, ModemActivity::connecting);
        wxWindowDisabler blockInput;
        wxBusyCursor busy;

        setStatusBackground(busyStatusColour());
        statusBar->SetStatusText(_("Connecting..."), 0);
        statusBar->Layout();
        letWindowRepaint();

        search();
        // Clicks and keys that queued up during the search are dropped as the
        // search ends (ModemBusy).
    };
    const SearchOutcome outcome = modemSession_.connect(*comunicationModule, request, steps);

    const wxString port = wxString::FromUTF8(comunicationModule->GetSerialName().value_or(settings->port));
    if (!outcome.connected()) {
        showConnectionFailure();
        // A refused port is said in one plain sentence in the user's language;
        // the backends' own words are in the trace (ONDARIS_TRACE).
        const wxString message =
            !outcome.error ? _("Radiomodem not connected or wrong model selected!")
                           : wxString::FromUTF8(outcome.refusalText(
                                 port.utf8_string(), wxGetTranslation(portRefusalFormat(outcome.refusal)).utf8_string()));
        messageBox(message, _("An error occurred"), wxICON_ERROR);
        Project_UpdateWriteButton();
        linkTest_firsRunning = true;
        return;
    }

    radioInformation = modemSession_.radioInformation();
    const VersionRecord* version = outcome.version();
    if (version) {
        const wxString appVer = wxString::FromUTF8(version->appVer);
        showConnected("Bootloader Ver: " + wxString::FromUTF8(version->bootloaderVer), "Firmware Ver: " + appVer,
                      wxString::FromUTF8(radioKindText(*version)));
        firmwareUpdateCurrentVersion->SetValue(appVer);
        if (modemSession_.familyMismatch(model))
            messageBox(_("The selected model does not match with the connected one"), _("An error occurred"),
                       wxICON_ERROR);
    } else {
        const wxString notAvailable = _("Not available");
        showConnected("Bootloader Ver: " + notAvailable, "Firmware Ver: " + notAvailable, "Radio: " + notAvailable);
    }
    setConnectButtonLabel(true);
    ShowRadioPanel();
    showTitle();
    readConfButton->Enable();
    writeConfButton->Enable();
    if (version) {
        firmwareUpdate->Enable(true);
        if (settingsBook->FindPage(firmwarePage) != wxNOT_FOUND && !filePickerFirmware->GetPath().empty())
            updateFirmwareButton->Enable();
    }
    Project_UpdateWriteButton();
    linkTest_firsRunning = true;
}

void mainFrameGui::disconnectFromRadio() {
    firmwareUpdate->Enable(false);
    modemSession_.disconnect(*comunicationModule, radioModel.internalModelNumber);

    setConnectButtonLabel(false);
    Project_UpdateWriteButton();
    showTitle();
    readConfButton->Disable();
    writeConfButton->Disable();
    setStatusBackground(normalStatusColour());
    statusBar->SetStatusText(_("Not Connected"), 0);
    for (int field = 1; field < 4; ++field) statusBar->SetStatusText(wxEmptyString, field);
    updateFirmwareButton->Disable();
    linkTest_firsRunning = true;
}

bool mainFrameGui::connectionLost() const { return isConnected() && comunicationModule->PortGone(); }

void mainFrameGui::noticeLostConnection() {
    if (!connectionLost()) return;
    const wxString port = wxString::FromUTF8(comunicationModule->GetSerialName().value_or(std::string()));
    // Without the modem a running link test would only report the closed port at every tick.
    if (linkTest_timerRunning) linkTestStop();
    disconnectFromRadio();
    messageBox(wxString::Format(_("The connection to %s was lost."), port), _("An error occurred"), wxICON_ERROR);
}

void mainFrameGui::showModemFailure(const wxString& message) {
    if (connectionLost()) {
        noticeLostConnection();
        return;
    }
    messageBox(message, _("An error occurred"), wxICON_ERROR);
}

// ------------------------------------------------------------ pages, timers

void mainFrameGui::showToolPage(wxWindow* page, const wxString& title) {
    if (settingsBook->FindPage(page) == wxNOT_FOUND) settingsBook->AddPage(page, title, false);
    const int index = settingsBook->FindPage(page);
    if (index != wxNOT_FOUND) settingsBook->SetSelection(static_cast<size_t>(index));
}

void mainFrameGui::OnPageChange(wxAuiNotebookEvent& event) {
    const bool advanced = settingsBook->GetSelection() == 1 && advancedCommonPanel->IsShown();
    addToProjectButton->Show(advanced);
    Layout();
    event.Skip();
}

void mainFrameGui::TimerOperazioneDone(wxTimerEvent& /*event*/) {
    timerVisualizzazioneOperazione.Stop();
    statusBar->SetStatusText(connectionStatus(statusBar), 0);
    // Once the result's words are gone its colour goes too: a plain
    // "Connected" on green would read as a fresh success.
    setStatusBackground(normalStatusColour());
}

// --------------------------------------------------- About, logo, Exit

wxAboutDialogInfo mainFrameGui::aboutInfo() const {
    wxAboutDialogInfo info;
    info.SetName(_("Ondaris 2.0"));
    info.SetVersion(versioneSW);
    info.SetDescription(wxGetTranslation(kAboutDescription));
    info.SetWebSite(kMakerWebsite, kMakerWebsiteLabel);
    info.SetIcon(GetIcon());
    return info;
}

void mainFrameGui::OnAboutMenuClick(wxCommandEvent& /*event*/) { wxAboutBox(aboutInfo(), this); }

void mainFrameGui::OnManualMenuClick(wxCommandEvent& /*event*/) {
    const wxString page = manualPage(programDirectory(), gestioneParametri->GetParameter("Language"));
    if (page.empty()) {
        messageBox(_("The manual is not installed beside the program."), _("An error occurred"), wxICON_ERROR);
        return;
    }
    const wxString url = wxFileName::FileNameToURL(wxFileName(page));
    const bool opened = openInBrowser ? openInBrowser(url) : wxLaunchDefaultBrowser(url);
    if (!opened)
        messageBox(wxString::Format(_("No browser could open the manual '%s'."), page), _("An error occurred"),
                   wxICON_ERROR);
}

void mainFrameGui::OnImageClick(wxMouseEvent& /*event*/) { wxLaunchDefaultBrowser(kMakerWebsite); }

void mainFrameGui::Menu_OnExit(wxCommandEvent& /*event*/) { Close(); }

void mainFrameGui::OnCharHook(wxKeyEvent& event) {
    // Ctrl+X is Exit's accelerator, but where text is edited every user means
    // Cut. The key reaches this hook before the menu's accelerator does.
    if (event.GetModifiers() != wxMOD_CONTROL || (event.GetKeyCode() != 'X' && event.GetKeyCode() != 'x')) {
        event.Skip();
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    if (auto* entry = dynamic_cast<wxTextEntry*>(focus)) {
        // A read-only field gives its selection as Cut would, and keeps it.
        if (entry->CanCut())
            entry->Cut();
        else if (entry->CanCopy())
            entry->Copy();
        return;
    }
    if (wxGrid* grid = gridWithFocus(focus)) {
        cutGridCells(*grid);
        return;
    }
    event.Skip();
}

}  // namespace ondaris
