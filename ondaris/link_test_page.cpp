// The "Link Test" page: putting the connected modem into link-test mode, then
// one numbered test frame per timer tick, with the replies counted and their
// signal strengths shown.
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include "comunication/link_test_reply.h"
#include "comunication/protocol.h"
#include "base/atomic_file.h"
#include "gui/accessible_names.h"
#include "rules/link_test_csv.h"
#include "ondaris/link_test_chart.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "ondaris/mainFrameGui.h"
#include "ondaris/keyboard_access.h"
#include "rules/tools_rules.h"

namespace ondaris {

namespace {

/// After RESET_DEVICE the modem restarts before it listens again.
constexpr unsigned long kAfterResetMs = 1000;
/// Shortest interval a test starts with.
constexpr long kShortestStartIntervalMs = 500;
/// What an interval field that holds no whole number becomes.
const char* const kDefaultInterval = "1000";
/// The second size "Save Chart..." offers: room for a report page.
const wxSize kReportPictureSize(1600, 900);

/// "-62.3 / -60.1 / -58.0": lowest, mean and highest of one side.
wxString rssiRangeText(const RssiSummary& summary) {
    return wxString::FromUTF8(tenthsText(summary.minTenths) + " / " + tenthsText(summary.meanTenths) + " / " +
                              tenthsText(summary.maxTenths));
}

/// "Sent 120 · answered 117 (97.5 %) · local -62.3 / -60.1 / -58.0 dBm · ..."
wxString statisticsLine(const LinkTestStatistics& stats) {
    const wxString dot = wxString::FromUTF8(" \u00b7 ");
    wxString line = wxString::Format(_("Sent %s"), std::to_string(stats.sent)) + dot +
                    wxString::Format(_("answered %s (%s %%)"), std::to_string(stats.answered),
                                     tenthsText(stats.answeredPercentTenths));
    line += dot + (stats.local.count ? wxString::Format(_("local %s dBm"), rssiRangeText(stats.local)) : _("local n/a"));
    line += dot +
            (stats.remote.count ? wxString::Format(_("remote %s dBm"), rssiRangeText(stats.remote)) : _("remote n/a"));
    line += dot + wxString::Format(_("longest gap %s"), std::to_string(stats.longestLossRun));
    line += dot + (stats.roundTripMedianMs
                       ? wxString::Format(_("round trip median %s ms"), std::to_string(*stats.roundTripMedianMs))
                       : _("round trip n/a"));
    return line;
}

std::u32string toU32(const wxString& text) {
    std::u32string out;
    out.reserve(text.length());
    for (const wxUniChar c : text) out.push_back(static_cast<char32_t>(c.GetValue()));
    return out;
}

wxString fromU32(const std::u32string& text) {
    wxString out;
    for (const char32_t c : text) out += wxUniChar(static_cast<wxUint32>(c));
    return out;
}

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

/// A counter field as a number (a field that holds none counts as 0).
std::uint64_t counterValue(const wxTextCtrl* field) {
    const auto number = editor::parseWholeNumber(utf8(field->GetValue()));
    return number && *number > 0 ? static_cast<std::uint64_t>(*number) : 0;
}

}  // namespace

std::optional<Bytes> mainFrameGui::strToBytes(const wxString& text) {
    return commands::strToBytes(std::u32string_view(toU32(text)));
}

void mainFrameGui::Menu_OnLinkTest(wxCommandEvent& /*event*/) {
    showToolPage(linkTestPage, _("Link Test"));
}

void mainFrameGui::OnDigipeatersButtonLinkTest(wxCommandEvent& /*event*/) {
    // The fields go into every frame whether they are shown or not.
    digipeatersPanelLinkTest->Show(digipeatersButtonLinkTest->GetValue());
    linkTestPage->Layout();
}

void mainFrameGui::linkTest_OnCounterReset(wxCommandEvent& /*event*/) {
    linkTest_sentFrameText->SetValue("0");
    linkTest_receivedFrameText->SetValue("0");
    // The counters start again, and so does the history they count.
    linkTestSession_.clear();
    linkTestShowHistory();
}

void mainFrameGui::linkTestShowHistory() {
    const wxString statistics = statisticsLine(linkTestSession_.statistics());
    linkTest_statisticsText->SetLabel(statistics);
    // The chart is a drawing: a screen reader reads its figures instead.
    layout::setAccessibleName(linkTest_chartPanel, _("Signal history") + ": " + statistics);
    linkTest_chartPanel->Refresh(false);
}

void mainFrameGui::linkTest_OnChartPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(linkTest_chartPanel);
    const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        drawLinkTestChart(*gc, linkTestSession_.ticks(), linkTest_chartPanel->GetClientSize(),
                          linkTest_wholeSessionCheck->GetValue());
}

void mainFrameGui::linkTest_OnChartSize(wxSizeEvent& event) {
    linkTest_chartPanel->Refresh(false);
    event.Skip();
}

void mainFrameGui::linkTest_OnWholeSession(wxCommandEvent& /*event*/) { linkTest_chartPanel->Refresh(false); }

wxSize mainFrameGui::linkTestPictureSize() const {
    const wxSize shown = linkTest_chartPanel->GetClientSize();
    if (linkTest_pictureSizeChoice->GetSelection() == 1 || shown.GetWidth() < 1 || shown.GetHeight() < 1)
        return kReportPictureSize;
    return shown;
}

LinkTestSite mainFrameGui::linkTestSite() const {
    LinkTestSite site;
    site.savedAt = LocalTimestamp::now();
    // The port of the test; after a disconnect, the one the serial settings name.
    if (const auto name = comunicationModule->GetSerialName())
        site.port = *name;
    else if (const auto stored = storedSerialSettings())
        site.port = stored->port;
    site.model = radioModel.modelName;
    site.systemCode = utf8(linkTest_SystemCodeText->GetValue());
    site.localAddress = utf8(radioAddress->GetValue());
    site.targetAddress = utf8(linkTest_targetIdText->GetValue());
    return site;
}

std::vector<wxString> mainFrameGui::linkTestTitleLines(const LinkTestSite& site) const {
    const wxString dot = wxString::FromUTF8(" \u00b7 ");
    // "2026-12-15T12:40:00.000+01:00" as the local time a reader of the report wants.
    std::string when = isoLocalTime(site.savedAt).substr(0, 19);
    when[10] = ' ';
    wxString where;
    const auto add = [&](const wxString& format, const std::string& value) {
        if (value.empty()) return;
        if (!where.empty()) where += dot;
        where += wxString::Format(format, wxString::FromUTF8(value));
    };
    add(_("Port: %s"), site.port);
    add(_("Model: %s"), site.model);
    add(_("System Code: %s"), site.systemCode);
    add(_("Local address: %s"), site.localAddress);
    add(_("Target address: %s"), site.targetAddress);
    return {_("Link Test") + dot + wxString::FromUTF8(when), where, statisticsLine(linkTestSession_.statistics())};
}

void mainFrameGui::linkTest_OnExportCsv(wxCommandEvent& /*event*/) {
    const wxString path = askFilePath(_("Save csv file"), "csv files (*.csv)|*.csv", true);
    if (path.empty()) return;
    const auto written = saveLinkTestCsv(toPath(path), linkTestSite(), linkTestSession_.ticks(), list_delimiter);
    if (written) return;
    wxLogError("%s", wxString::Format(_("Cannot save current data in file '%s'."), path) + "\n" +
                         wxString::FromUTF8(written.error));
}

void mainFrameGui::linkTest_OnSaveChart(wxCommandEvent& /*event*/) {
    const wxString path = askFilePath(_("Save chart picture"), _("PNG pictures (*.png)|*.png"), true);
    if (path.empty()) return;
    const std::string png =
        pngBytes(linkTestRecordBitmap(linkTestTitleLines(linkTestSite()), linkTestSession_.ticks(),
                                      linkTestPictureSize(), linkTest_wholeSessionCheck->GetValue()));
    const auto written = png.empty() ? FileWriteResult::failure("the picture could not be encoded as PNG")
                                     : writeFileAtomically(toPath(path), png);
    if (written) return;
    wxLogError("%s", wxString::Format(_("Cannot save current data in file '%s'."), path) + "\n" +
                         wxString::FromUTF8(written.error));
}

void mainFrameGui::OnLinkTestIntervalChange(wxCommandEvent& /*event*/) {
    if (!editor::parseWholeNumber(utf8(linkTest_timerValueText->GetValue())))
        linkTest_timerValueText->ChangeValue(kDefaultInterval);
}

int mainFrameGui::linkTestIntervalMs() const {
    const auto number = editor::parseWholeNumber(utf8(linkTest_timerValueText->GetValue()));
    if (!number) return 1000;
    // A negative interval means "at once"; the timer takes an int.
    if (*number < 0) return 0;
    return *number > INT_MAX ? INT_MAX : static_cast<int>(*number);
}

void mainFrameGui::linkTestStop() {
    linkTest_timer.Stop();
    linkTest_timerRunning = false;
    relabelButton(*linkTest_startTestButton, _("Start Test"));
}

void mainFrameGui::linkTestFail(const wxString& why) {
    linkTestStop();
    wxMessageBox(_("The link test has stopped.") + "\n" + why, _("An error occurred"), wxOK | wxICON_ERROR, this);
}

void mainFrameGui::linkTest_OnStartTest(wxCommandEvent& event) {
    // Stopping needs no modem, so it works whatever became of the connection.
    if (linkTest_startTestButton->GetLabelText() == _("Stop Test")) {
        linkTestStop();
        return;
    }
    // A start clicked while a tick repaints, or while another exchange runs, would
    // talk to the modem in the middle of it.
    if (modemBusy()) return;
    if (!comunicationModule->ConnectionIsOpen()) {
        wxMessageBox(_("You need to open the connection before starting the test"), _("Information"),
                     wxOK | wxICON_INFORMATION, this);
        return;
    }

    const bool newFirmware = radioInformation.radioType.has_value();
    const bool rtuModel = isRtuModel(radioModel.internalModelNumber);
    const bool firstStart = linkTest_firsRunning;

    // The link-test mode runs at the modem's own DTE rate, which the editor
    // shows once the configuration has been read. Without it the request would
    // go out at whatever rate the editor happens to show: a failed read ends
    // the start with the read's own message.
    // That read replaces what the editor shows: edits there are asked about first.
    if (firstStart && newFirmware && !mayDiscardUnsavedWork(WorkAtStake::editor)) return;
    if (firstStart && newFirmware && !ReadConfiguration(event, true)) return;
    if (firstStart && rtuModel && !newFirmware)
        wxMessageBox(_("Did you entered the link test mode as described on manual"), _("Information"),
                     wxOK | wxICON_INFORMATION, this);

    // The reset and the link-test request are an exchange like any other: nothing
    // else may start meanwhile, and a port that went away under them ends the
    // connection once the request's own message has been shown.
    const ModemBusy busy(*this, ModemActivity::linkTestStart);
    const auto enterLinkTestMode = [this] {
        // The choice lists the data-port rates in the order of their index.
        const int index = DTE_baudRate->GetSelection();
        if (index < 0 || index >= static_cast<int>(wire::kDteRates.size())) {
            wxMessageBox(_("Select the baud rate of the radio serial port on the Basic page."), _("An error occurred"),
                         wxOK | wxICON_ERROR, this);
            return false;
        }
        if (!comunicationModule->SetLinkTestMode(wire::kDteRates[static_cast<std::size_t>(index)])) {
            showModemFailure(_("The modem could not be put into link-test mode: the serial port is closed or has failed."));
            return false;
        }
        linkTest_firsRunning = false;
        return true;
    };

    if (!rtuModel && !newFirmware) {
        if (firstStart && !enterLinkTestMode()) return;
    } else if (newFirmware) {
        comunicationModule->ResetDevice();
        wxMilliSleep(kAfterResetMs);
        if (firstStart && !enterLinkTestMode()) return;
    } else {
        // An RTU modem with old firmware was put into link-test mode by hand.
        comunicationModule->SetSerialBaudRate(wire::kOldLinkTestBaud);
        linkTest_firsRunning = false;
    }

    relabelButton(*linkTest_startTestButton, _("Stop Test"));
    const auto interval = editor::parseWholeNumber(utf8(linkTest_timerValueText->GetValue()));
    if (!interval || *interval < kShortestStartIntervalMs)
        linkTest_timerValueText->SetValue(std::to_string(kShortestStartIntervalMs));
    linkTest_timer.StartOnce(linkTestIntervalMs());
    linkTest_timerRunning = true;
}

void mainFrameGui::linkTest_OnTimer(wxTimerEvent& /*event*/) {
    linkTest_timer.Stop();
    // A tick late after "Stop Test", or one inside another tick's repaint, does nothing.
    if (!linkTest_timerRunning || linkTestTickRunning()) return;
    // Another exchange with the modem is under way (it let the window repaint):
    // this frame waits for the next interval.
    if (firmwareUpdateRunning() || editorExchangeRunning()) {
        linkTest_timer.StartOnce(linkTestIntervalMs());
        return;
    }
    const ModemBusy busy(*this, ModemActivity::linkTestTick);

    const std::uint64_t count = counterValue(linkTest_sentFrameText) + 1;
    const std::u32string text = tools::nextTestText(toU32(linkTest_textToTransmit->GetValue()), count);
    tools::TestFrameFields fields;
    fields.systemCode = utf8(linkTest_SystemCodeText->GetValue());
    fields.target = utf8(linkTest_targetIdText->GetValue());
    const auto digipeaters = digipeaterFieldsLinkTest();
    for (std::size_t i = 0; i < digipeaters.size(); ++i) fields.digipeaters[i] = utf8(digipeaters[i]->GetValue());
    fields.text = text;

    const auto built = tools::buildTestFrame(fields);
    if (const auto* problem = std::get_if<tools::TestFrameProblem>(&built)) {
        const wxString mustBeByte = _("\"%s\" must hold a whole number from 0 to %s.");
        switch (problem->field) {
            case tools::TestFrameProblem::Field::systemCode:
                linkTestFail(wxString::Format(mustBeByte, _("System Code"), "255"));
                break;
            case tools::TestFrameProblem::Field::target:
                linkTestFail(wxString::Format(mustBeByte, _("Radio target"), "255"));
                break;
            case tools::TestFrameProblem::Field::digipeater:
                linkTestFail(wxString::Format(mustBeByte, wxString::Format(_("Digipeater %d"), problem->digipeater), "255"));
                break;
            case tools::TestFrameProblem::Field::text:
                linkTestFail(_("The text to transmit holds a character that cannot be sent: a frame carries only "
                               "character codes 0 to 255."));
                break;
        }
        return;
    }
    const Bytes& frame = std::get<Bytes>(built);

    const auto portWorks = [this] {
        const SerialPort* port = comunicationModule->serialDevice();
        return comunicationModule->ConnectionIsOpen() && port && port->isOpen();
    };
    // A port that went away is told once: the lost connection, when this tick's
    // exchange ends, stops the test and says so.
    const auto stopForThePort = [this] {
        if (connectionLost())
            linkTestStop();
        else
            linkTestFail(_("The serial port is closed or has failed."));
    };
    if (!portWorks()) {
        stopForThePort();
        return;
    }

    linkTest_sentFrameText->SetValue(std::to_string(count));
    linkTest_textToTransmit->SetValue(fromU32(text));
    letWindowRepaint();

    LinkTestTick tick;
    tick.number = count;
    tick.textSent = utf8(linkTest_textToTransmit->GetValue());
    tick.sentAt = LocalTimestamp::now();
    const auto sendStarted = std::chrono::steady_clock::now();
    const auto reply = comunicationModule->SendLinkTestData(frame);
    const auto roundTrip = std::chrono::steady_clock::now() - sendStarted;
    if (!reply && !portWorks()) {
        // The frame counts as sent, so the history keeps it, unanswered.
        linkTestSession_.add(std::move(tick));
        linkTestShowHistory();
        stopForThePort();
        return;
    }
    if (reply) {
        // Without a reply the frame counts as sent and not received, and the
        // displays keep the last reply's values.
        linkTest_receivedFrameText->SetValue(std::to_string(counterValue(linkTest_receivedFrameText) + 1));
        const LinkTestReplyView view = readLinkTestReply(*reply);
        linkTest_ReceivedText->SetValue(wxString::FromUTF8(view.text));
        if (view.localRssi) linkTest_localRSSIText->SetValue(tools::rssiText(*view.localRssi));
        if (view.remoteRssi) linkTest_remoteRSSIText->SetValue(tools::rssiText(*view.remoteRssi));
        tick.answered = true;
        tick.roundTripMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count());
        tick.localRssi16 = view.localRssi;
        tick.remoteRssi16 = view.remoteRssi;
        tick.replyText = view.text;
    }
    linkTestSession_.add(std::move(tick));
    linkTestShowHistory();
    letWindowRepaint();

    // A "Stop Test" clicked during the exchange took effect in the repaint.
    if (linkTest_timerRunning) linkTest_timer.StartOnce(linkTestIntervalMs());
}

}  // namespace ondaris
