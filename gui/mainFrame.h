// Layout of the main window: builds every control and binds every event to a
// virtual handler whose body only passes the event on (event.Skip()). The
// behaviour lives in the derived class mainFrameGui, which overrides the
// handlers; the layout holds no state of its own beyond the controls.
//
// Frame: 803 x 659, not resizable, centred; wider only where the desktop's
// font makes the densest page need more, never taller, never larger than the
// screen: a page that needs more height scrolls (fitToContent). Menu bar,
// then the body
//   [ settingsBook (wxAuiNotebook) | projectManager over projectButtonPanel ]
// then the centred bottom button row, then statusBar (4 fields).
//
// Notebook pages in the order they are built:
//   0 "Basic"             basicPanel         (mainFrame_basic.cpp)
//        logoBasic
//        emptyBasicPanel: "Select a radio model : " modelChoice (entries are
//                         appended by mainFrameGui)
//        panelBasicType (hidden):
//            VHF_panel: canalizationChoice, frequencyChoice
//            UHF_panel: UHF_bandSelector, canalizationChoice_UHF, freq_ch1_rx,
//                       freq_CH1, UHF_plusCH1_Button, UHF_minusCH1_Button,
//                       UHF_link, UHF_freq_CH1_tx (panel: freq_CH1_tx,
//                       UHF_plusCH1_ButtonTx, UHF_minusCH1_ButtonTx)
//            modoOperativoPanel: modoOperativoLabel, masterSlaveLabel
//        serialPanel (hidden): DTE_baudRate, DTE_parity, DTE_serialType,
//                       DTE_flowControl, DTE_TimeDTX
//   1 "Advanced"          advancedPanel      (mainFrame_advanced.cpp)
//        logoAdvanced
//        advancedCommonPanel (hidden):
//            row 1: modeSelection, systemCode, radioAddress, radioTarget,
//                   digipeatersButton
//            row 2: optionsPanel (rxAddressForTxCheckBox, addressFromDTECheckBox,
//                   broadcastingCheckBox, addressToDTECheckBox, k3ModeCheckBox),
//                   ackPanel (ackCheckBox, retryNumberBox, nakToDTECheckBox),
//                   powerSavePanel (pwSavOff, pwSava) over the AES box
//                   (aesCheckBox, aesKey), the safety box holding
//                   safetyOptionsPanel (safetyValue, safetyMinutesRadioBox,
//                   safetyHoursRadioBox, safetyReleStatus) and the notebook
//                   safetyOptionsRTUPanel (pages Rele1, rele2, analog with the
//                   ...1, ...2 and ...A controls, analogOut1, analogOut2),
//                   powerLevel over LBT_CheckBox
//            row 3: VHF_advancedPanel (checkFrequency_1..6),
//                   UHF_advancedPanel (UHF_enableCH2_panel/UHF_EnableCH2,
//                   freq_ch2, UHF_CH2_panel/freq_CH2 and its +/-,
//                   UHF_enableCH3_panel/UHF_EnableCH3, freq_ch3,
//                   UHF_CH3_panel/freq_CH3 and its +/-),
//                   RTU_panel (analogSupplyRadioBox, ledLogicRadioBox,
//                   counterPanel: counterBoxValue, m_button20),
//                   digipeatersPanel (digipeater1..8)
//   2 "AdditionalOptions" additionalOptions  (mainFrame_modes.cpp)
//        logoAdditionalOptions, additionalOptionsCaption (hidden)
//        generalOptions (masterSlaveBox), cycleUpdatePanel (cycleUpdateBox,
//        cycleUpdateTimeGranularity, mirrorExtBootTimePanel/externalBootTime_Mirror,
//        mirrorEventReceiveFromSlavePanel/mirrorEventReceiveFromSlave),
//        mirrorSlavePanel (mirrorSlaveSendEvent), modBusPanel (internalNodeBox,
//        externalNodeBootTimeBox, modbusRoutingPanel: routingTable, m_button5,
//        m_button6, m_button21, m_button7, m_button8), lowEnergyPanel
//        (masterUnitQuantityBox, externalNodeAddress, startingAddress,
//        numberReadingAddress, externalNodeBootTime, externalNodeCommandChoice,
//        modBusTimeOut, lowEnergyReleEnable)
//   3 "Firmware Update"   firmwarePage       (mainFrame_tools.cpp)
//        logoFirmwareUpdate, firmwareUpdateCurrentVersion,
//        firmwareUpdateFileVersion, filePickerFirmware, updateFirmwareButton,
//        updateFirmwareGauge, logFirmwareUpdate
//   4 "Link Test"         linkTestPage       (mainFrame_tools.cpp)
//        logoLinkTest, linkTest_SystemCodeText, linkTest_targetIdText,
//        digipeatersButtonLinkTest, digipeatersPanelLinkTest
//        (digipeater1LinkTest..8), linkTest_textToTransmit, linkTest_ReceivedText,
//        linkTest_sentFrameText, linkTest_receivedFrameText, m_button24,
//        linkTest_localRSSIText, linkTest_remoteRSSIText,
//        linkTest_timerValueText, linkTest_startTestButton, linkTest_chartPanel,
//        linkTest_statisticsText, linkTest_wholeSessionCheck,
//        linkTest_pictureSizeChoice, linkTest_exportCsvButton, linkTest_saveChartButton
// All five pages are in the notebook when the layout is finished; mainFrameGui
// takes pages 2-4 out at start.
//
// Not bound here: the items of the "Model Selection" submenu. The submenu is
// built empty; mainFrameGui::InitRadioModemMenuList appends one radio item per
// model (id = model number, see ids.h) and binds each to SelectRadioModem.
//
// Timers: both belong to the window. TimerOperazioneDone is bound for any
// timer id first, linkTest_OnTimer for ID_LINKTEST_TIMER after it; wx calls
// the handler bound later first, so an override of linkTest_OnTimer that does
// not skip keeps the link-test ticks away from the status handler.
#pragma once

#include <array>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/generic/statbmpg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>

#include "gui/ids.h"

namespace ondaris {

class mainFrame : public wxFrame {
public:
    explicit mainFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                       const wxString& title = wxString(),  // empty: "Ondaris 2.0", translated
                       const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxSize(803, 659),
                       long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                    wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    ~mainFrame() override;

    mainFrame(const mainFrame&) = delete;
    mainFrame& operator=(const mainFrame&) = delete;

    /// Lays out the frame and the panel that carries all controls, so that
    /// showing or hiding a control and then calling Layout() on the frame
    /// takes effect even when the frame keeps its size.
    bool Layout() override;

    /// The VHF agility boxes in channel order (checkFrequency_1 .. _6).
    std::array<wxCheckBox*, 6> agilityBoxes() const;
    /// digipeater1 .. digipeater8 of the Advanced page.
    std::array<wxTextCtrl*, 8> digipeaterFields() const;
    /// digipeater1LinkTest .. digipeater8LinkTest of the link-test page.
    std::array<wxTextCtrl*, 8> digipeaterFieldsLinkTest() const;

    // ---------------------------------------------------------------- frame
    wxMenuBar* menuBar = nullptr;
    wxMenu* fileMenu = nullptr;
    wxMenu* optionMenu = nullptr;
    wxMenu* helpMenu = nullptr;
    wxMenuItem* newProject = nullptr;    ///< "New Project"
    wxMenuItem* openConfiguration = nullptr;
    wxMenu* recentFiles = nullptr;       ///< "Open Recent": the last files, ids wxID_FILE1 on
    wxMenuItem* saveConfiguration = nullptr;
    wxMenuItem* saveAs = nullptr;        ///< "Save As..."
    wxMenuItem* closeProject = nullptr;  ///< "Close Project", enabled while a project is open
    wxMenuItem* checkProject = nullptr;  ///< "Check Project", enabled while a project is open
    wxMenuItem* networkView = nullptr;   ///< "Network View", enabled while a project is open
    wxMenuItem* exit = nullptr;
    wxMenuItem* serialConfiguration = nullptr;
    wxMenuItem* findModem = nullptr;  ///< "Find Modem..."
    wxMenuItem* productionStation = nullptr;  ///< "Production Station..."
    wxMenu* modelSelection = nullptr;  ///< filled by mainFrameGui (radio items, id = model number)
    wxMenu* language = nullptr;
    wxMenuItem* english = nullptr;   ///< radio item, marked as built
    wxMenuItem* italiano = nullptr;  ///< radio item
    wxMenuItem* compareBeforeWrite = nullptr;  ///< "Compare before writing", a check item
    wxMenuItem* backupBeforeWrite = nullptr;   ///< "Keep a backup before writing", a check item
    wxMenuItem* restoreBackup = nullptr;       ///< "Restore Backup..."
    wxMenuItem* linkTest = nullptr;  ///< "Link Test (only in radiomodem mode)", disabled as built
    wxMenuItem* firmwareUpdate = nullptr;  ///< disabled as built
    wxMenuItem* manual = nullptr;  ///< "?" > "Manual" (F1)
    wxMenuItem* about = nullptr;

    wxStatusBar* statusBar = nullptr;  ///< 4 equal fields, size grip, all empty
    wxAuiNotebook* settingsBook = nullptr;

    wxTreeCtrl* projectManager = nullptr;  ///< 250 px, editable labels, hidden
    wxPanel* projectButtonPanel = nullptr;  ///< hidden
    wxButton* m_button26 = nullptr;        ///< "Update Radio Value"
    wxButton* m_button27 = nullptr;        ///< "Remove radio"
    wxButton* checkProjectButton = nullptr;  ///< "Check Project"
    wxButton* networkViewButton = nullptr;   ///< "Network View", beside "Check Project"
    wxButton* writeToModemButton = nullptr;  ///< "Write to Modem", disabled as built

    wxButton* connectButton = nullptr;       ///< "Connect" / "Disconnect"
    wxButton* readConfButton = nullptr;      ///< disabled as built
    wxButton* writeConfButton = nullptr;     ///< disabled as built
    wxButton* setDefaults = nullptr;         ///< disabled as built
    wxButton* addToProjectButton = nullptr;  ///< hidden as built

    wxTimer timerVisualizzazioneOperazione;  ///< status timer, id from wx
    wxTimer linkTest_timer;                  ///< id ID_LINKTEST_TIMER

    // ----------------------------------------------------------- Basic page
    wxPanel* basicPanel = nullptr;
    wxGenericStaticBitmap* logoBasic = nullptr;
    wxPanel* emptyBasicPanel = nullptr;
    wxStaticText* selectModelLabel = nullptr;  ///< "Select a radio model : "
    wxChoice* modelChoice = nullptr;
    wxPanel* panelBasicType = nullptr;

    wxPanel* VHF_panel = nullptr;
    wxChoice* canalizationChoice = nullptr;
    wxChoice* frequencyChoice = nullptr;

    wxPanel* UHF_panel = nullptr;
    wxChoice* UHF_bandSelector = nullptr;
    wxChoice* canalizationChoice_UHF = nullptr;
    wxStaticText* freq_ch1_rx = nullptr;  ///< "Select Frequency CH1 :" / "Select RX Frequency CH1 :"
    wxTextCtrl* freq_CH1 = nullptr;
    wxButton* UHF_plusCH1_Button = nullptr;   ///< ID_CH1
    wxButton* UHF_minusCH1_Button = nullptr;  ///< ID_CH1
    wxCheckBox* UHF_link = nullptr;
    wxPanel* UHF_freq_CH1_tx = nullptr;  ///< hidden as built
    wxTextCtrl* freq_CH1_tx = nullptr;
    wxButton* UHF_plusCH1_ButtonTx = nullptr;   ///< ID_CH1_TX
    wxButton* UHF_minusCH1_ButtonTx = nullptr;  ///< ID_CH1_TX

    wxPanel* modoOperativoPanel = nullptr;
    wxStaticText* modoOperativoLabel = nullptr;  ///< bold, "Radiomodem" as built
    wxStaticText* masterSlaveLabel = nullptr;    ///< bold, 100 px, no auto resize, empty

    wxPanel* serialPanel = nullptr;
    wxChoice* DTE_baudRate = nullptr;
    wxRadioBox* DTE_parity = nullptr;      ///< ID_SERIAL_PARITY
    wxRadioBox* DTE_serialType = nullptr;  ///< ID_RS_SELECTION
    wxCheckBox* DTE_flowControl = nullptr;
    wxTextCtrl* DTE_TimeDTX = nullptr;

    // -------------------------------------------------------- Advanced page
    wxPanel* advancedPanel = nullptr;
    wxGenericStaticBitmap* logoAdvanced = nullptr;
    wxPanel* advancedCommonPanel = nullptr;

    wxChoice* modeSelection = nullptr;
    wxTextCtrl* systemCode = nullptr;
    wxTextCtrl* radioAddress = nullptr;
    wxTextCtrl* radioTarget = nullptr;
    wxToggleButton* digipeatersButton = nullptr;

    wxPanel* optionsPanel = nullptr;
    wxCheckBox* rxAddressForTxCheckBox = nullptr;
    wxCheckBox* addressFromDTECheckBox = nullptr;
    wxCheckBox* broadcastingCheckBox = nullptr;
    wxCheckBox* addressToDTECheckBox = nullptr;
    wxCheckBox* k3ModeCheckBox = nullptr;  ///< never shown; carries K3Mode through the editor

    wxPanel* ackPanel = nullptr;
    wxCheckBox* ackCheckBox = nullptr;
    wxTextCtrl* retryNumberBox = nullptr;
    wxCheckBox* nakToDTECheckBox = nullptr;

    wxPanel* powerSavePanel = nullptr;
    wxTextCtrl* pwSavOff = nullptr;
    wxTextCtrl* pwSava = nullptr;

    wxCheckBox* aesCheckBox = nullptr;
    wxTextCtrl* aesKey = nullptr;

    wxPanel* safetyOptionsPanel = nullptr;  ///< hidden as built
    wxTextCtrl* safetyValue = nullptr;
    wxRadioButton* safetyMinutesRadioBox = nullptr;  ///< ID_SAFETY
    wxRadioButton* safetyHoursRadioBox = nullptr;    ///< ID_SAFETY
    wxRadioBox* safetyReleStatus = nullptr;          ///< ID_RELE_STATO

    wxNotebook* safetyOptionsRTUPanel = nullptr;  ///< hidden as built; "Rele 1" selected
    wxPanel* Rele1 = nullptr;
    wxTextCtrl* safetyValue1 = nullptr;
    wxRadioButton* safetyMinutesRadioBox1 = nullptr;  ///< ID_SAFETY_RL1
    wxRadioButton* safetyHoursRadioBox1 = nullptr;    ///< ID_SAFETY_RL1
    wxRadioBox* safetyReleStatus1 = nullptr;          ///< ID_RELE1_STATO
    wxPanel* rele2 = nullptr;
    wxTextCtrl* safetyValue2 = nullptr;
    wxRadioButton* safetyMinutesRadioBox2 = nullptr;  ///< ID_SAFETY_RL2
    wxRadioButton* safetyHoursRadioBox2 = nullptr;    ///< ID_SAFETY_RL2
    wxRadioBox* safetyReleStatus2 = nullptr;          ///< ID_RELE2_STATO
    wxPanel* analog = nullptr;
    wxTextCtrl* safetyValueAnalog = nullptr;
    wxRadioButton* safetyMinutesRadioBoxA = nullptr;  ///< ID_SAFETY_ANALOG
    wxRadioButton* safetyHoursRadioBoxA = nullptr;    ///< ID_SAFETY_ANALOG
    wxTextCtrl* analogOut1 = nullptr;
    wxTextCtrl* analogOut2 = nullptr;

    wxRadioBox* powerLevel = nullptr;  ///< ID_POWER_LEVEL
    wxCheckBox* LBT_CheckBox = nullptr;

    wxPanel* VHF_advancedPanel = nullptr;
    wxCheckBox* checkFrequency_1 = nullptr;  ///< ID_FRQ_1
    wxCheckBox* checkFrequency_2 = nullptr;
    wxCheckBox* checkFrequency_3 = nullptr;
    wxCheckBox* checkFrequency_4 = nullptr;
    wxCheckBox* checkFrequency_5 = nullptr;
    wxCheckBox* checkFrequency_6 = nullptr;  ///< ID_FRQ_6

    wxPanel* UHF_advancedPanel = nullptr;
    wxPanel* UHF_enableCH2_panel = nullptr;
    wxCheckBox* UHF_EnableCH2 = nullptr;
    wxStaticText* freq_ch2 = nullptr;  ///< hidden as built
    wxPanel* UHF_CH2_panel = nullptr;  ///< hidden as built
    wxTextCtrl* freq_CH2 = nullptr;
    wxButton* UHF_plusCH1_Button1 = nullptr;   ///< ID_CH2
    wxButton* UHF_minusCH1_Button1 = nullptr;  ///< ID_CH2
    wxPanel* UHF_enableCH3_panel = nullptr;
    wxCheckBox* UHF_EnableCH3 = nullptr;  ///< disabled as built
    wxStaticText* freq_ch3 = nullptr;     ///< hidden as built
    wxPanel* UHF_CH3_panel = nullptr;     ///< hidden as built
    wxTextCtrl* freq_CH3 = nullptr;
    wxButton* UHF_plusCH1_Button2 = nullptr;   ///< ID_CH3
    wxButton* UHF_minusCH1_Button2 = nullptr;  ///< ID_CH3

    wxPanel* RTU_panel = nullptr;  ///< hidden as built
    wxRadioBox* analogSupplyRadioBox = nullptr;
    wxRadioBox* ledLogicRadioBox = nullptr;
    wxPanel* counterPanel = nullptr;
    wxTextCtrl* counterBoxValue = nullptr;
    wxButton* m_button20 = nullptr;  ///< "Change" (the counter)

    wxPanel* digipeatersPanel = nullptr;  ///< hidden as built
    wxTextCtrl* digipeater1 = nullptr;
    wxTextCtrl* digipeater2 = nullptr;
    wxTextCtrl* digipeater3 = nullptr;
    wxTextCtrl* digipeater4 = nullptr;
    wxTextCtrl* digipeater5 = nullptr;
    wxTextCtrl* digipeater6 = nullptr;
    wxTextCtrl* digipeater7 = nullptr;
    wxTextCtrl* digipeater8 = nullptr;

    // ----------------------------------------------------------- mode page
    wxPanel* additionalOptions = nullptr;
    wxGenericStaticBitmap* logoAdditionalOptions = nullptr;
    wxStaticText* additionalOptionsCaption = nullptr;  ///< "AdditionalOptions", hidden

    wxPanel* generalOptions = nullptr;  ///< hidden as built
    wxRadioBox* masterSlaveBox = nullptr;

    wxPanel* cycleUpdatePanel = nullptr;  ///< hidden as built
    wxTextCtrl* cycleUpdateBox = nullptr;
    wxRadioBox* cycleUpdateTimeGranularity = nullptr;
    wxPanel* mirrorExtBootTimePanel = nullptr;  ///< hidden as built
    wxTextCtrl* externalBootTime_Mirror = nullptr;
    wxPanel* mirrorEventReceiveFromSlavePanel = nullptr;
    wxCheckBox* mirrorEventReceiveFromSlave = nullptr;

    wxPanel* mirrorSlavePanel = nullptr;  ///< hidden as built
    wxCheckBox* mirrorSlaveSendEvent = nullptr;

    wxPanel* modBusPanel = nullptr;  ///< hidden as built
    wxTextCtrl* internalNodeBox = nullptr;
    wxTextCtrl* externalNodeBootTimeBox = nullptr;
    wxPanel* modbusRoutingPanel = nullptr;
    wxGrid* routingTable = nullptr;  ///< 11 columns, no rows as built
    wxButton* m_button5 = nullptr;   ///< "Add Node"
    wxButton* m_button6 = nullptr;   ///< "Delete Node"
    wxButton* m_button21 = nullptr;  ///< "Clear table"
    wxButton* m_button7 = nullptr;   ///< "Export"
    wxButton* m_button8 = nullptr;   ///< "Import"

    wxPanel* lowEnergyPanel = nullptr;  ///< hidden as built
    wxTextCtrl* masterUnitQuantityBox = nullptr;
    wxTextCtrl* externalNodeAddress = nullptr;
    wxTextCtrl* startingAddress = nullptr;
    wxTextCtrl* numberReadingAddress = nullptr;
    wxTextCtrl* externalNodeBootTime = nullptr;
    wxChoice* externalNodeCommandChoice = nullptr;  ///< disabled as built
    wxTextCtrl* modBusTimeOut = nullptr;
    wxCheckBox* lowEnergyReleEnable = nullptr;  ///< hidden as built

    // ------------------------------------------------------- firmware page
    wxPanel* firmwarePage = nullptr;
    wxGenericStaticBitmap* logoFirmwareUpdate = nullptr;
    wxTextCtrl* firmwareUpdateCurrentVersion = nullptr;  ///< always disabled
    wxTextCtrl* firmwareUpdateFileVersion = nullptr;     ///< always disabled
    wxFilePickerCtrl* filePickerFirmware = nullptr;
    wxButton* updateFirmwareButton = nullptr;  ///< disabled as built
    wxGauge* updateFirmwareGauge = nullptr;    ///< range 100
    wxTextCtrl* logFirmwareUpdate = nullptr;

    // ------------------------------------------------------ link-test page
    wxPanel* linkTestPage = nullptr;
    wxGenericStaticBitmap* logoLinkTest = nullptr;
    wxTextCtrl* linkTest_SystemCodeText = nullptr;
    wxTextCtrl* linkTest_targetIdText = nullptr;
    wxToggleButton* digipeatersButtonLinkTest = nullptr;
    wxPanel* digipeatersPanelLinkTest = nullptr;  ///< hidden as built
    wxTextCtrl* digipeater1LinkTest = nullptr;
    wxTextCtrl* digipeater2LinkTest = nullptr;
    wxTextCtrl* digipeater3LinkTest = nullptr;
    wxTextCtrl* digipeater4LinkTest = nullptr;
    wxTextCtrl* digipeater5LinkTest = nullptr;
    wxTextCtrl* digipeater6LinkTest = nullptr;
    wxTextCtrl* digipeater7LinkTest = nullptr;
    wxTextCtrl* digipeater8LinkTest = nullptr;
    wxTextCtrl* linkTest_textToTransmit = nullptr;
    wxTextCtrl* linkTest_ReceivedText = nullptr;
    wxTextCtrl* linkTest_sentFrameText = nullptr;
    wxTextCtrl* linkTest_receivedFrameText = nullptr;
    wxButton* m_button24 = nullptr;  ///< "Counters Reset"
    wxTextCtrl* linkTest_localRSSIText = nullptr;
    wxTextCtrl* linkTest_remoteRSSIText = nullptr;
    wxTextCtrl* linkTest_timerValueText = nullptr;
    wxButton* linkTest_startTestButton = nullptr;  ///< "Start Test" / "Stop Test"
    /// The signal history, drawn by the behaviour class on every paint.
    wxPanel* linkTest_chartPanel = nullptr;
    wxStaticText* linkTest_statisticsText = nullptr;  ///< statistics of the session, under the chart
    wxCheckBox* linkTest_wholeSessionCheck = nullptr;  ///< "Whole session": off shows the last 5 minutes
    wxChoice* linkTest_pictureSizeChoice = nullptr;    ///< size of a saved chart: as shown, or 1600 x 900
    wxButton* linkTest_exportCsvButton = nullptr;      ///< "Export CSV..."
    wxButton* linkTest_saveChartButton = nullptr;      ///< "Save Chart..."

protected:
    // ------------------------------------------------ handlers: menus, frame
    virtual void Menu_OnLoadConfiguration(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnSaveConfiguration(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnSaveAs(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnNewProject(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnCloseProject(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnRecentFile(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void ShowSerialMain(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnFindModem(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnProductionStation(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnCompareBeforeWrite(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnBackupBeforeWrite(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnRestoreBackup(wxCommandEvent& event) { event.Skip(); }
    /// Bound by mainFrameGui::InitRadioModemMenuList, not by the layout.
    virtual void SelectRadioModem(wxCommandEvent& event) { event.Skip(); }
    virtual void SelectEnglish(wxCommandEvent& event) { event.Skip(); }
    virtual void SelectItalian(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnLinkTest(wxCommandEvent& event) { event.Skip(); }
    virtual void Menu_OnFirmwareUpdate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAboutMenuClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnManualMenuClick(wxCommandEvent& event) { event.Skip(); }

    virtual void OnPageChange(wxAuiNotebookEvent& event) { event.Skip(); }
    virtual void OnImageClick(wxMouseEvent& event) { event.Skip(); }
    virtual void OnSelectRadioModem(wxCommandEvent& event) { event.Skip(); }
    virtual void TimerOperazioneDone(wxTimerEvent& event) { event.Skip(); }
    virtual void linkTest_OnTimer(wxTimerEvent& event) { event.Skip(); }

    virtual void ConnectToRadio(wxCommandEvent& event) { event.Skip(); }
    virtual void ReadConfiguration(wxCommandEvent& event) { event.Skip(); }
    virtual void WriteConfiguration(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSetDefault(wxCommandEvent& event) { event.Skip(); }
    virtual void AddToProject(wxCommandEvent& event) { event.Skip(); }

    // ------------------------------------------------------ project pane
    virtual void Project_OnBeginLabelEdit(wxTreeEvent& event) { event.Skip(); }
    virtual void Project_OnSelChanged(wxTreeEvent& event) { event.Skip(); }
    virtual void Project_OnUpdate(wxCommandEvent& event) { event.Skip(); }
    virtual void Project_OnRemoveRadio(wxCommandEvent& event) { event.Skip(); }
    virtual void Project_OnCheck(wxCommandEvent& event) { event.Skip(); }
    virtual void Project_OnNetworkView(wxCommandEvent& event) { event.Skip(); }
    virtual void Project_OnWriteToModem(wxCommandEvent& event) { event.Skip(); }

    // --------------------------------------------------- channels (Basic/Advanced)
    virtual void OnCanalizationChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMainFrequencyChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void UHF_bandSelectorOnSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCanalizationChoiceUHF(wxCommandEvent& event) { event.Skip(); }
    virtual void UHF_plusCH(wxCommandEvent& event) { event.Skip(); }
    virtual void UHF_minusCH(wxCommandEvent& event) { event.Skip(); }
    virtual void UHF_OnLinkRxTx(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAgilitySelection(wxCommandEvent& event) { event.Skip(); }
    virtual void On_UHF_EnableCH2(wxCommandEvent& event) { event.Skip(); }
    virtual void On_UHF_EnableCH3(wxCommandEvent& event) { event.Skip(); }

    // ----------------------------------------------------------- options
    virtual void SerialTypeChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTimeDTXChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDigipeatersButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRxAddressForTxSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddressFromDTESelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBroadcastingSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddressToDTESelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnACKSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAESSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChangeValuePwSavOff(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSafetyValueChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSafetyValueChangeRL1(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSafetyValueChangeRL2(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSafetyValueChangeAnalog(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAnalogOut1Change(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAnalogOut2Change(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChangeValueCounter(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCounterValueChange(wxCommandEvent& event) { event.Skip(); }

    // ------------------------------------------------------------- modes
    virtual void OnRadioSelectionMode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMasterSlaveModeSelection(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChangeValueByte(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddNode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteNode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnClearTable(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExportButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnImportButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCellSelected(wxGridEvent& event) { event.Skip(); }
    virtual void OnMasterUnitQuantityChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNodeAddressChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStartingAddressChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnQuantityChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNodeBootTimeChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnModbusTimeoutChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLowEnergyEnableChange(wxCommandEvent& event) { event.Skip(); }

    // ---------------------------------------------------------- firmware
    virtual void OnFilePickerFirmware(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnUpdateFirmwareButton(wxCommandEvent& event) { event.Skip(); }

    // --------------------------------------------------------- link test
    virtual void OnDigipeatersButtonLinkTest(wxCommandEvent& event) { event.Skip(); }
    virtual void linkTest_OnCounterReset(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLinkTestIntervalChange(wxCommandEvent& event) { event.Skip(); }
    virtual void linkTest_OnStartTest(wxCommandEvent& event) { event.Skip(); }
    virtual void linkTest_OnChartPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void linkTest_OnChartSize(wxSizeEvent& event) { event.Skip(); }
    virtual void linkTest_OnWholeSession(wxCommandEvent& event) { event.Skip(); }
    virtual void linkTest_OnExportCsv(wxCommandEvent& event) { event.Skip(); }
    virtual void linkTest_OnSaveChart(wxCommandEvent& event) { event.Skip(); }

private:
    wxPanel* bodyPanel = nullptr;  ///< the one child of the frame; holds everything else
    wxBitmapBundle pageLogo_;      ///< the logo of every page at each screen scale, decoded once

    void buildMenus();
    void buildStatusBar();
    void buildBody();
    wxPanel* buildBasicPage(wxWindow* book);
    wxPanel* buildAdvancedPage(wxWindow* book);
    wxPanel* buildModePage(wxWindow* book);
    wxPanel* buildFirmwarePage(wxWindow* book);
    wxPanel* buildLinkTestPage(wxWindow* book);
    // One builder per box of the editor's pages, called in the order the
    // controls are made (which is their tab order).
    wxPanel* buildModelChoicePanel(wxWindow* page);
    wxPanel* buildVhfChannelPanel(wxWindow* parent);
    wxPanel* buildUhfChannelPanel(wxWindow* parent);
    wxPanel* buildModeLinePanel(wxWindow* parent);
    wxPanel* buildRadioSerialPanel(wxWindow* page);
    wxSizer* buildAdvancedAddressingRow(wxWindow* common);
    wxPanel* buildMasterSlavePanel(wxWindow* page);
    wxPanel* buildCycleUpdatePanel(wxWindow* page);
    wxPanel* buildMirrorSlavePanel(wxWindow* page);
    wxPanel* buildModBusPanel(wxWindow* page);
    wxPanel* buildRoutingPanel(wxWindow* parent);
    wxPanel* buildLowEnergyPanel(wxWindow* page);
    wxPanel* buildOptionsBox(wxWindow* common);
    wxPanel* buildAcknowledgeBox(wxWindow* common);
    wxPanel* buildPowerSaveBox(wxWindow* common);
    wxSizer* buildAesBox(wxWindow* common);
    wxSizer* buildSafetyBox(wxWindow* common);
    wxPanel* buildAnalogSafetyPage(wxWindow* book);
    wxSizer* buildRfPowerColumn(wxWindow* common);
    wxPanel* buildVhfAgilityBox(wxWindow* common);
    wxPanel* buildUhfAgilityBox(wxWindow* common);
    wxPanel* buildRtuPanel(wxWindow* common);
    wxPanel* buildDigipeaterPanel(wxWindow* common);
    void buildProjectPane(wxWindow* parent, wxSizer* sizer);
    void buildBottomButtons(wxWindow* parent, wxSizer* sizer);
    /// Widens or heightens the frame (never shrinks it) where the widest panel
    /// combination of a page needs more room than the built size gives.
    void fitToContent();
    /// A page's logo above a horizontal line; the logo is clickable.
    wxGenericStaticBitmap* addPageLogo(wxWindow* page, wxSizer* pageSizer);

    void bindFrameEvents();
    void bindBasicEvents();
    void bindAdvancedEvents();
    void bindModeEvents();
    void bindToolEvents();
};

}  // namespace ondaris
