// Operating modes: the mode rule with its page, the Master/Slave rule, the
// ModBus routing grid and the counter's "Change" button.
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "files/routing_csv.h"
#include "rules/connected_modem.h"
#include "listaModelli/listaModelli.h"
#include "rules/editor_rules.h"
#include "ondaris/editor_widgets.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

wxString modePageTitle(int mode) {
    return mode >= mirror && mode < radiomodem ? wxGetTranslation(schema::choiceTexts("deviceMode")[mode]) : wxString();
}

namespace {

/// What "Add Node" puts in a new row: node 1, target 2, system code 1, no repeaters.
constexpr const char* kNewNodeCells[kRoutingColumns] = {"1", "2", "1", "0", "0", "0", "0", "0", "0", "0", "0"};

/// The node-record fields in the grid's column order (Node, Target, System Code, Repeater 1-8).
std::int64_t& fieldOfColumn(NodeRecord& record, std::size_t column) {
    switch (column) {
        case 0: return record.idNodo;
        case 1: return record.idTarget;
        case 2: return record.systemId;
        default: return record.digipeater[column - 3];
    }
}

}  // namespace

// ---- The mode rule -----------------------------------------------------------

void mainFrameGui::OnRadioSelectionMode(wxCommandEvent& event) {
    const int mode = modeSelection->GetSelection();
    if (mode == wxNOT_FOUND) return;

    // The mode line of the Basic page repeats the mode and the role.
    modoOperativoLabel->SetLabel(modeSelection->GetString(static_cast<unsigned>(mode)));
    masterSlaveLabel->SetLabel(mode < radiomodem ? masterSlaveBox->GetStringSelection() : wxString());

    // Only "Basic" and "Advanced" stay: the mode page and the tool pages go.
    // A link test runs only from its page, so it stops before its page goes
    // (its ticks would otherwise go on with no page to show them or stop them).
    if (linkTest_timerRunning) linkTestStop();
    for (int page = static_cast<int>(settingsBook->GetPageCount()) - 1; page >= 1; --page)
        if (settingsBook->GetPage(static_cast<std::size_t>(page)) != advancedPanel)
            settingsBook->RemovePage(static_cast<std::size_t>(page));

    // Common reset.
    serialPanel->Enable();
    optionsPanel->Enable();
    ackPanel->Enable();
    powerSavePanel->Enable();
    safetyOptionsPanel->Enable();
    cycleUpdatePanel->Hide();
    LBT_CheckBox->Enable();
    modBusPanel->Hide();
    lowEnergyPanel->Hide();
    generalOptions->Hide();
    mirrorExtBootTimePanel->Hide();
    counterPanel->Disable();
    mirrorEventReceiveFromSlave->Hide();
    DTE_serialType->Enable();
    linkTest->Enable(false);

    if (mode != radiomodem) settingsBook->AddPage(additionalOptions, modePageTitle(mode), false);
    addressFromDTECheckBox->SetValue(false);
    if (mode != radiomodem) {
        generalOptions->Show();
        optionsPanel->Disable();
        broadcastingCheckBox->SetValue(false);
        ackPanel->Disable();
    }

    switch (mode) {
        case mirror:
            serialPanel->Disable();
            radioTarget->Enable();
            LBT_CheckBox->Disable();
            if (isRtuModel(radioModel.internalModelNumber)) mirrorExtBootTimePanel->Show();
            ackCheckBox->SetValue(true);
            retryNumberBox->SetValue("5");
            powerSavePanel->Disable();
            cycleUpdatePanel->Show();
            mirrorEventReceiveFromSlave->Show();
            break;
        case lowEnergy:
            radioTarget->Enable();
            LBT_CheckBox->Disable();
            ackCheckBox->SetValue(false);
            retryNumberBox->SetValue("5");
            powerSavePanel->Disable();
            safetyOptionsPanel->Disable();
            // The modem sleeps between cycles: no safety timer may switch the outputs.
            safetyValue->SetValue("0");
            OnSafetyValueChange(event);
            safetyValue1->SetValue("0");
            OnSafetyValueChangeRL1(event);
            safetyValue2->SetValue("0");
            OnSafetyValueChangeRL2(event);
            safetyValueAnalog->SetValue("0");
            OnSafetyValueChangeAnalog(event);
            cycleUpdatePanel->Show();
            lowEnergyPanel->Show();
            externalNodeCommandChoice->Enable(hasNewFirmware(*this));
            if (!hasNewFirmware(*this)) {
                DTE_serialType->SetSelection(1);  // RS-485
                DTE_serialType->Disable();
            }
            break;
        case modBus:
            ackCheckBox->SetValue(false);
            retryNumberBox->SetValue("0");
            modBusPanel->Show();
            counterPanel->Enable();
            break;
        default:  // Radiomodem
            broadcastingCheckBox->SetValue(true);
            ackCheckBox->SetValue(false);
            ackCheckBox->Disable();
            retryNumberBox->SetValue("0");
            nakToDTECheckBox->Disable();
            linkTest->Enable(true);
            break;
    }
    if (mode != radiomodem) {
        OnMasterSlaveModeSelection(event);
        settingsBook->SetSelection(1);  // Advanced
    }

    counterPanel->Refresh();
    advancedCommonPanel->Layout();
    additionalOptions->Layout();
}

// ---- Master or Slave ---------------------------------------------------------

void mainFrameGui::OnMasterSlaveModeSelection(wxCommandEvent& event) {
    (void)event;
    const int mode = modeSelection->GetSelection();
    const bool master = masterSlaveBox->GetSelection() == 1;
    const bool newFirmware = hasNewFirmware(*this);

    if (mode == mirror) {
        if (newFirmware) {
            mirrorSlavePanel->Show();
            additionalOptions->Layout();
        }
    } else {
        mirrorSlavePanel->Hide();
    }

    if (master) {
        modbusRoutingPanel->Show();
        modbusRoutingPanel->Layout();
        lowEnergyPanel->Enable();
        cycleUpdatePanel->Enable();
        rxAddressForTxCheckBox->SetValue(false);
        if (newFirmware) {
            if (mode == mirror) {
                mirrorSlaveSendEvent->SetValue(false);
                mirrorSlaveSendEvent->Disable();
            } else {
                mirrorSlavePanel->Hide();
            }
        }
    } else {
        // A Slave answers its Master: no routing of its own, no cycle of its own.
        modbusRoutingPanel->Hide();
        lowEnergyPanel->Disable();
        cycleUpdatePanel->Disable();
        if (mode == modBus || mode == lowEnergy) rxAddressForTxCheckBox->SetValue(true);
        if (mode == mirror) {
            if (newFirmware) {
                mirrorSlaveSendEvent->Enable();
                mirrorEventReceiveFromSlave->SetValue(false);
            } else {
                mirrorSlavePanel->Hide();
            }
        }
    }

    if (mode >= 0 && mode < radiomodem) {
        masterSlaveLabel->SetLabel(masterSlaveBox->GetStringSelection());
        modoOperativoPanel->Layout();
    }
    modBusPanel->Layout();
    additionalOptions->Layout();
}

// ---- Routing grid ------------------------------------------------------------

void mainFrameGui::OnAddNode(wxCommandEvent& event) {
    (void)event;
    routingTable->AppendRows(1);
    const int row = routingTable->GetNumberRows() - 1;
    for (std::size_t column = 0; column < kRoutingColumns; ++column)
        routingTable->SetCellValue(row, static_cast<int>(column), kNewNodeCells[column]);
}

void mainFrameGui::OnDeleteNode(wxCommandEvent& event) {
    (void)event;
    // The first row selected by its label; without one, the row of the chosen
    // cell (a user who clicked a cell of a row means that row).
    const wxArrayInt rows = routingTable->GetSelectedRows();
    const int row = rows.IsEmpty() ? routingTable->GetGridCursorRow() : rows[0];
    if (row < 0 || row >= routingTable->GetNumberRows()) return;
    if (routingTable->IsCellEditControlEnabled()) routingTable->DisableCellEditControl();
    routingTable->DeleteRows(row, 1);
}

void mainFrameGui::OnClearTable(wxCommandEvent& event) {
    (void)event;
    if (routingTable->IsCellEditControlEnabled()) routingTable->DisableCellEditControl();
    if (routingTable->GetNumberRows() > 0) routingTable->DeleteRows(0, routingTable->GetNumberRows());
}

void mainFrameGui::SetRoutingTableRow(const RoutingTable& table) {
    if (routingTable->IsCellEditControlEnabled()) routingTable->DisableCellEditControl();
    if (routingTable->GetNumberRows() > 0) routingTable->DeleteRows(0, routingTable->GetNumberRows());
    for (const RoutingRowCells& cells : routingTableCells(table)) {
        routingTable->AppendRows(1);
        const int row = routingTable->GetNumberRows() - 1;
        for (std::size_t column = 0; column < kRoutingColumns; ++column)
            routingTable->SetCellValue(row, static_cast<int>(column), wxString::FromUTF8(cells[column]));
    }
}

RoutingTable mainFrameGui::GetRoutingTableDict() const {
    RoutingTable table;
    for (int row = 0; row < routingTable->GetNumberRows(); ++row) {
        NodeRecord record;
        for (std::size_t column = 0; column < kRoutingColumns; ++column)
            fieldOfColumn(record, column) =
                editor::parseWholeNumber(routingTable->GetCellValue(row, static_cast<int>(column)).utf8_string()).value_or(0);
        table.rows.emplace_back(row, record);
    }
    return table;
}

void mainFrameGui::editorBindEvents() {
    // The numeric-field rule on every plain text field whose schema row asks for
    // it. A field with a follow-up of its own (power save, the safety timers)
    // applies the rule again in its handler, where it finds nothing left to do.
    for (const KeyBinding& binding : plainBindings(*this)) {
        auto* field = dynamic_cast<wxTextCtrl*>(binding.control);
        const schema::Parameter* row = schema::find(binding.key);
        if (!field || !row || row->editorRule != schema::EditorRule::numericRule) continue;
        field->Bind(wxEVT_TEXT, [field, key = binding.key](wxCommandEvent& event) {
            applyNumericRule(field, key);
            event.Skip();
        });
    }
    // A routing cell is one byte on the modem: anything but a whole number
    // 0-255 is refused while it is typed, and the cell keeps its old value.
    routingTable->Bind(wxEVT_GRID_CELL_CHANGING, [](wxGridEvent& event) {
        if (editor::checkWholeNumber(event.GetString().utf8_string(), 255) != editor::NumberProblem::none) {
            wxBell();
            event.Veto();
            return;
        }
        event.Skip();
    });
}

// ---- The counter -------------------------------------------------------------

void mainFrameGui::OnCounterValueChange(wxCommandEvent& event) {
    (void)event;
    if (modemBusy()) return;
    if (!comunicationModule->ConnectionIsOpen()) {
        wxMessageBox(_("You need to be connected to change the value."), _("Information"), wxOK | wxICON_INFORMATION,
                     this);
        return;
    }
    if (refuseWrongModelForLink()) return;
    const auto number = editor::parseWholeNumber(counterBoxValue->GetValue().utf8_string());
    if (!number || *number < 0 || *number > 4294967295) {
        wxMessageBox(wxString::Format(_("\"%s\" must hold a whole number from 0 to %s."), _("Counter"), "4294967295"),
                     _("An error occurred"), wxOK | wxICON_ERROR, this);
        counterBoxValue->SetFocus();
        return;
    }
    wxMessageDialog ask(this, _("Are you sure you want to change the value?"), _("Are you sure?"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
    if (ask.ShowModal() != wxID_YES) return;
    const auto wanted = static_cast<std::uint32_t>(*number);
    // The outcome is told inside the exchange, so that a port that went away
    // is told as such, not as a silent modem.
    const ModemBusy busy(*this, ModemActivity::editorExchange);
    if (!keepBackupBeforeWrite(std::nullopt)) return;
    const bool changed = comunicationModule->SetCounterValue(wanted);
    // A confirmed change is not yet a stored one: the counter is read back.
    CounterReadBack stored;
    if (changed)
        stored = readCounterBack(*comunicationModule, [this] { return readConfigurationWithRetry(*comunicationModule); });
    if (!changed)
        showModemFailure(_("The counter was not changed: the modem did not answer."));
    else if (!stored.ok())
        showModemFailure(_("The counter was written, but the modem could not be read back to verify it."));
    else if (stored.value != wanted)
        wxMessageBox(wxString::Format(_("The counter was written as %s, but the modem holds %s."),
                                      wxString::Format("%u", wanted), wxString::Format("%u", stored.value)),
                     _("An error occurred"), wxOK | wxICON_ERROR, this);
}

}  // namespace ondaris
