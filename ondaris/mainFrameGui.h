// Behaviour of the main window. The layout (controls, ids, bindings to virtual
// handlers that only skip) is mainFrame; this class overrides the handlers and
// holds the window's state. Its member definitions are split by area:
//   mainFrameGui.cpp      construction, model choice, panels, connect/disconnect,
//                         status bar, what the modem is doing, timers, About,
//                         logo click, Exit
//   language.cpp          language menu marks, language switch, serial dialog
//   editor_form.cpp       showing a parameter set and collecting one
//   editor_checks.cpp     the checks before values leave the window
//   editor_readwrite.cpp  Read, Write and Set Defaults
//   editor_channels.cpp, editor_options.cpp, editor_modes.cpp
//                         the rules of the Basic, Advanced and mode pages
//   config_files.cpp, projects.cpp, routing_csv.cpp   files and projects
//   unsaved_changes.cpp   the question before unsaved work is thrown away
//   firmware_page.cpp     firmware update
//   link_test_page.cpp    link test
#pragma once

#include <wx/aboutdlg.h>
#include <wx/colour.h>
#include <wx/string.h>
#include <wx/treebase.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comunication/commands.h"
#include "rules/link_test_session.h"
#include "base/atomic_file.h"
#include "files/config_document.h"
#include "rules/link_test_csv.h"
#include "gui/mainFrame.h"
#include "rules/discovery.h"
#include "ondaris/gestioneParametriSistema.h"
#include "ondaris/network_view_dialog.h"
#include <thread>
#include <vector>
#include "ondaris/project_check_dialog.h"
#include "rules/modem_session.h"

class wxEventFilter;

namespace ondaris {

struct RefusedRoutingLine;
struct WriteProof;
struct WrongModelForLink;

/// A path a file dialog gave, in the file system's encoding.
std::filesystem::path toPath(const wxString& path);

struct CollectedNumberField;

/// What the window is doing with the modem. Exchanges never overlap: while the
/// window is not idle, a handler that would start another exchange does nothing
/// (a click queued during one of an exchange's repaints must not start a second
/// one in the middle of it).
enum class ModemActivity {
    idle,
    connecting,      ///< the search for a modem
    editorExchange,  ///< Read Configuration, Write Configuration or a counter change
    firmwareUpdate,  ///< the whole window is disabled meanwhile
    linkTestStart,   ///< the reset and the link-test request of a start
    linkTestTick,    ///< one link-test frame and its reply
};

/// Serial settings as stored by the serial dialog, read for a connection.
struct StoredSerialSettings {
    std::string port;
    int baudRate = 0;
    int serialType = 1;      ///< 1 RS-232, 0 RS-485
    int searchSequence = 1;  ///< 1 new firmware first, anything else old firmware first
};

class mainFrameGui : public mainFrame {
public:
    /// parent is always null: the main window is a top-level window.
    explicit mainFrameGui(wxWindow* parent);
    ~mainFrameGui() override;

    // ---------------------------------------------------- window state
    /// The model the user chose; an empty modelName means none has been chosen
    /// yet. The name is always the model list's own text for the number.
    RadioModelRecord radioModel;
    /// What the last connected modem reported. All empty after an old-firmware
    /// connection or a failed attempt; a disconnect leaves it as it is. "New
    /// firmware", throughout the editor, means that bootloaderVer is present.
    RadioInformationRecord radioInformation;
    std::unique_ptr<gestioneParametriSistema> gestioneParametri;
    std::unique_ptr<commands> comunicationModule;
    std::optional<double> UHF_maxF;
    std::optional<double> UHF_minF;
    bool linkTest_timerRunning = false;
    bool linkTest_firsRunning = true;
    wxTreeItemId projectRoot;  ///< not ok while there is no project
    /// Field delimiter of routing-table CSV files: ';' where the user's regional
    /// settings write decimals with ',', otherwise ','.
    char list_delimiter = ',';

    // ------------------------------------------- model, panels, connection
    /// One radio item per offered model in "Model Selection" (id = model number).
    void InitRadioModemMenuList();
    /// Shows the editor panels of the selected model's family and options.
    void ShowRadioPanel();
    /// Connected while connectButton reads "Disconnect" (translated).
    bool isConnected() const;

    // ------------------------------------------- what the modem is doing
    ModemActivity modemActivity() const { return modemActivity_; }
    /// Anything talks to the modem or searches for one: nothing else may start an exchange.
    bool modemBusy() const { return modemActivity_ != ModemActivity::idle; }
    /// True while a connection search runs; handlers that would start another
    /// exchange or change the model do nothing then.
    bool connectionBusy() const { return modemActivity_ == ModemActivity::connecting; }
    /// True while a read, a write or a counter change talks to the modem, or a
    /// connection search runs: the editor's own buttons and files do nothing then.
    bool editorExchangeRunning() const {
        return modemActivity_ == ModemActivity::editorExchange || connectionBusy();
    }
    /// True while an update talks to the modem.
    bool firmwareUpdateRunning() const { return modemActivity_ == ModemActivity::firmwareUpdate; }
    /// True while a tick sends a frame or waits for its reply.
    bool linkTestTickRunning() const { return modemActivity_ == ModemActivity::linkTestTick; }

    /// Serial settings from the settings file, or nothing when the serial
    /// dialog's OK has never stored a usable set.
    std::optional<StoredSerialSettings> storedSerialSettings() const;

    // ------------------------------------------------------- status bar
    /// Background of the whole status bar (yellow, red, green or the normal colour).
    void setStatusBackground(const wxColour& colour);
    /// Status field 0 keeps the connection state and takes an operation's
    /// suffix (" - Reading configuration"...), on a background of `colour`.
    void setStatusSuffix(const wxString& suffix, const wxColour& colour);
    /// The status bar's normal background: the system menu colour.
    static wxColour normalStatusColour();
    static wxColour busyStatusColour();     ///< yellow
    static wxColour failureStatusColour();  ///< red
    static wxColour successStatusColour();  ///< green
    /// The status text's colour on `background`: readable on it.
    static wxColour statusTextColour(const wxColour& background);
    /// Field widths that fit the texts of fields 1 to 3; field 0 takes the rest.
    std::vector<int> statusFieldWidths() const;
    void fitStatusFields();

    /// What the About box shows (name, version, description, the maker's page).
    wxAboutDialogInfo aboutInfo() const;

    // ---------------------------------------------------------- language
    /// Marks "English" or "Italiano" from the stored `Language`.
    void SelectLanguageMenu();
    /// Stores the language, makes it current and replaces this window by a new
    /// one (nothing is sent to a connected modem). The command-line option
    /// stores its language without any window (command_line.h).
    void ChangeLanguage(const wxString& lang);

    // ----------------------------------- handlers of this window's shell
    void Menu_OnExit(wxCommandEvent& event) override;
    /// Ctrl+X cuts while a text field, a grid's cells or a cell editor has the
    /// keyboard focus; elsewhere it stays Exit's accelerator.
    void OnCharHook(wxKeyEvent& event);
    void ShowSerialMain(wxCommandEvent& event) override;
    /// Option > "Find Modem...": the discovery dialog; "Use" stores the modem's
    /// serial settings as the serial dialog's OK does, and connects.
    void Menu_OnFindModem(wxCommandEvent& event) override;
    /// What Menu_OnFindModem does with the modem chosen in the dialog.
    void useFoundModem(const PortDiscovery& found);
    /// Option > "Production Station...": the station dialog, with this
    /// window's connection closed while it is open (station_dialog.cpp).
    void Menu_OnProductionStation(wxCommandEvent& event) override;
    /// Option > "Compare before writing": the mark is stored at once (settings
    /// key `CompareBeforeWrite`, "1" or "0").
    void Menu_OnCompareBeforeWrite(wxCommandEvent& event) override;
    /// Whether Write first reads the modem and shows what would change; on
    /// while the setting was never stored.
    bool compareBeforeWriteOn() const;
    /// Option > "Keep a backup before writing": stored at once (settings key
    /// `BackupBeforeWrite`, "1" or "0"); on while never stored.
    void Menu_OnBackupBeforeWrite(wxCommandEvent& event) override;
    bool backupBeforeWriteOn() const;
    /// Before Write Configuration, Write to Modem and the counter's Change:
    /// what the modem holds (`held` when just read for the comparison, else
    /// read now) is kept in the backup folder (files/backups.h). False, with
    /// the reason shown, when it cannot be kept: nothing may be sent then.
    bool keepBackupBeforeWrite(const std::optional<ParameterSet>& held);
    /// The backup kept before the write in progress; empty without one. A
    /// write that fails part-way says where it is.
    std::filesystem::path lastBackupFile_;
    /// Option > "Restore Backup...": the backups of the connected model, newest
    /// first (time, port, system code, address); the chosen one is shown in the
    /// editor and written as Write Configuration writes (compare dialog, backup,
    /// read-back proof).
    void Menu_OnRestoreBackup(wxCommandEvent& event) override;
    void SelectRadioModem(wxCommandEvent& event) override;
    void SelectEnglish(wxCommandEvent& event) override;
    void SelectItalian(wxCommandEvent& event) override;
    void OnAboutMenuClick(wxCommandEvent& event) override;
    /// "?" > "Manual" and F1: the manual of the interface language in the
    /// browser, or a message that it is not installed.
    void OnManualMenuClick(wxCommandEvent& event) override;
    /// Opens a URL in the user's browser; tests put their own here.
    std::function<bool(const wxString& url)> openInBrowser;
    void OnPageChange(wxAuiNotebookEvent& event) override;
    void OnImageClick(wxMouseEvent& event) override;
    void OnSelectRadioModem(wxCommandEvent& event) override;
    void TimerOperazioneDone(wxTimerEvent& event) override;
    /// Connects when disconnected, disconnects when connected.
    void ConnectToRadio(wxCommandEvent& event) override;

    // --- configuration editor (editor_*.cpp) ---
    /// Sets every control from a parameter set and re-runs the editor's rules in
    /// their fixed order. Keys that are missing, or hold what no control can
    /// show, leave their controls as they were; the user is told which ones and
    /// the result is false.
    bool ShowConfigurationFromDict(const dizionarioParametri& dizionarioParametri, wxCommandEvent& event);
    /// A new parameter set from the controls, holding exactly the keys of the
    /// model and mode at hand, in the order files keep them.
    dizionarioParametri SaveConfigurationToDict(wxCommandEvent& event);
    /// SaveConfigurationToDict that also notes, when `numberFields` is given,
    /// every text field it reads a number from, in the order it reads them.
    dizionarioParametri collectEditor(std::vector<CollectedNumberField>* numberFields);
    /// Whether every value that SaveConfigurationToDict would collect can go to a
    /// modem or a file. On the first that cannot, the user is told which field
    /// it is, its page is selected, and the result is false.
    bool CheckConfigurationValues();
    /// CheckConfigurationValues, then SaveConfigurationToDict; nothing after a
    /// refusal. Writing, saving a file and updating a project go through this.
    std::optional<dizionarioParametri> CollectCheckedConfiguration(wxCommandEvent& event);
    /// An independent copy of radioModel.
    RadioModelRecord SaveRadioModelToDict() const;
    void ReadConfiguration(wxCommandEvent& event) override;
    /// Read Configuration; with fromLinkTest the link-test page is opened at the end.
    /// False when nothing was read (the user has been told why) or another
    /// exchange runs.
    bool ReadConfiguration(wxCommandEvent& event, bool fromLinkTest);
    /// Write Configuration: refused for a link of another model; with "Compare
    /// before writing" on, the modem is read first and the user sees what would
    /// change; after the write the modem is read back and compared with what was sent.
    void WriteConfiguration(wxCommandEvent& event) override;
    void OnSetDefault(wxCommandEvent& event) override;
    /// A configuration is laid out for the model the link was connected with, so
    /// Write and the counter's "Change" refuse when the editor shows another
    /// model: the user is told both. True when refused (nothing is sent then).
    bool refuseWrongModelForLink();
    /// The same for a configuration of `model` (a project radio's).
    bool refuseWrongModelForLink(int model);

    void OnCanalizationChoice(wxCommandEvent& event) override;
    void OnMainFrequencyChoice(wxCommandEvent& event) override;
    void OnAgilitySelection(wxCommandEvent& event) override;
    void UHF_bandSelectorOnSelection(wxCommandEvent& event) override;
    void OnCanalizationChoiceUHF(wxCommandEvent& event) override;
    void UHF_plusCH(wxCommandEvent& event) override;
    void UHF_minusCH(wxCommandEvent& event) override;
    void UHF_OnLinkRxTx(wxCommandEvent& event) override;
    void On_UHF_EnableCH2(wxCommandEvent& event) override;
    void On_UHF_EnableCH3(wxCommandEvent& event) override;
    /// Paints CH1, CH2 and CH3 red where two channels in use are equal or one step apart (step in MHz).
    void UHF_CheckFrequencyForSameFrequency(double step);

    void SerialTypeChange(wxCommandEvent& event) override;
    void OnDigipeatersButton(wxCommandEvent& event) override;
    void OnRxAddressForTxSelection(wxCommandEvent& event) override;
    void OnAddressFromDTESelection(wxCommandEvent& event) override;
    void OnBroadcastingSelection(wxCommandEvent& event) override;
    void OnACKSelection(wxCommandEvent& event) override;
    void OnAESSelection(wxCommandEvent& event) override;
    void OnChangeValuePwSavOff(wxCommandEvent& event) override;
    void OnSafetyValueChange(wxCommandEvent& event) override;
    void OnSafetyValueChangeRL1(wxCommandEvent& event) override;
    void OnSafetyValueChangeRL2(wxCommandEvent& event) override;
    void OnSafetyValueChangeAnalog(wxCommandEvent& event) override;
    void OnLowEnergyEnableChange(wxCommandEvent& event) override;
    void OnNodeBootTimeChange(wxCommandEvent& event) override;
    void OnChangeValueByte(wxCommandEvent& event) override;

    void OnRadioSelectionMode(wxCommandEvent& event) override;
    void OnMasterSlaveModeSelection(wxCommandEvent& event) override;
    void OnAddNode(wxCommandEvent& event) override;
    void OnDeleteNode(wxCommandEvent& event) override;
    void OnClearTable(wxCommandEvent& event) override;
    void OnCounterValueChange(wxCommandEvent& event) override;
    /// Fills the routing grid from a routing table, one row per node record in the table's order.
    void SetRoutingTableRow(const RoutingTable& routingTable);
    /// The routing grid as a routing table: row number (from 0) to node record.
    RoutingTable GetRoutingTableDict() const;

private:
    /// Binds what the layout leaves to the behaviour (the routing grid's cell
    /// check); the constructor runs it once.
    void editorBindEvents();
    /// The user told that a configuration of one model may not go over this link.
    void showWrongModelForLink(const WrongModelForLink& wrong);
    /// What a proved write came to, as a write shows it: " - Writing Done", or
    /// " - ERROR" with a message (for a read-back that differs, the fields with
    /// the values sent and stored). True when the write is done.
    bool showWriteProof(const WriteProof& proof);

public:

    // --- files and projects ---
    /// File > "Save Configuration": the project document while a project is
    /// open, otherwise the editor's radio with its model and radio records. The
    /// file is replaced only once the new one is completely written.
    void Menu_OnSaveConfiguration(wxCommandEvent& event) override;
    void Menu_OnSaveAs(wxCommandEvent& event) override;
    void Menu_OnNewProject(wxCommandEvent& event) override;
    void Menu_OnCloseProject(wxCommandEvent& event) override;
    void Menu_OnRecentFile(wxCommandEvent& event) override;
    /// The files of File > "Open Recent", newest first.
    std::vector<wxString> recentFileList() const;
    /// The file that Save writes: the project's while one is open, else the editor's.
    const std::filesystem::path& documentPath() const;
    /// The window's title: the state's own text, after the file's name and a
    /// "*" while it has unsaved changes.
    wxString windowTitle();
    void showTitle();
    /// File > "Open Configuration": a project goes to the pane, a single radio
    /// to the editor. A file that cannot be used changes nothing.
    void Menu_OnLoadConfiguration(wxCommandEvent& event) override;
    /// What File > "Open Configuration" does once the file is chosen; also the
    /// file named on the command line (a double-click in a file manager).
    void OpenConfigurationFile(const wxString& path);
    void OpenConfigurationFile(const wxString& path, wxCommandEvent& event);

    /// What a file dialog asks.
    struct FileQuestion {
        wxString title;
        wxString wildcard;
        bool save = false;  ///< save mode with an overwrite prompt; otherwise the file must exist
        wxString folder;    ///< where the dialog starts: the folder last used, else the user's documents
    };
    /// The path chosen for a file dialog, empty after Cancel. While unset, a
    /// wxFileDialog asks the user; tests put their own answer here.
    std::function<wxString(const FileQuestion&)> chooseFilePath;

    /// "Add to project >>": the editor's state as a new radio, named by the user
    /// (a name the project already has is refused).
    void AddToProject(wxCommandEvent& event) override;
    /// The project item's label cannot be edited.
    void Project_OnBeginLabelEdit(wxTreeEvent& event) override;
    /// A radio chosen in the pane comes back into the editor.
    void Project_OnSelChanged(wxTreeEvent& event) override;
    /// "Update Radio Value": the chosen radio takes the editor's state.
    void Project_OnUpdate(wxCommandEvent& event) override;
    /// "Remove radio": the chosen radio leaves the project.
    void Project_OnRemoveRadio(wxCommandEvent& event) override;
    /// "Check Project" (pane button and File menu): the project as it is in the
    /// pane, checked as a network; the findings open in a dialog beside the window
    /// (a second check replaces the first's dialog).
    void Project_OnCheck(wxCommandEvent& event) override;
    /// Selects the first radio a finding names and shows the page of its first key.
    void Project_ShowFinding(const project::ProjectFinding& finding);
    /// The dialog of the last "Check Project" while it exists.
    wxWeakRef<projectCheckDialog> projectCheckWindow;
    /// "Network View" (pane button and File menu): the project as it is in the
    /// pane, drawn as ondaris-cli graph draws it (radios of the checker's findings
    /// outlined red), in a dialog beside the window (a second view replaces the first).
    void Project_OnNetworkView(wxCommandEvent& event) override;
    /// The dialog of the last "Network View" while it exists.
    wxWeakRef<networkViewDialog> networkViewWindow;
    /// Waits for the network layouts still running on their threads (their
    /// results, posted to the window, arrive through its event loop).
    void Project_WaitForNetworkLayouts();
    /// "Write to Modem": the radio chosen in the pane, as the pane holds it, is
    /// written to the connected modem and proved by its read-back as Write
    /// Configuration does, and the attempt gets its line in the commissioning
    /// log beside the project file (as ondaris-cli apply writes it). Refused,
    /// with nothing sent, while not connected, without a chosen radio, for a
    /// radio of another model than the link's, for values a modem cannot take,
    /// and for a project that was never saved (its log has nowhere to go).
    void Project_OnWriteToModem(wxCommandEvent& event) override;
    /// The project's file, once it was opened from or saved to one; empty otherwise.
    const std::filesystem::path& projectPath() const { return projectPath_; }
    /// The project as a file holds it: its name and its radios in pane order.
    ProjectDocument Project_SaveDataToDict() const;
    /// The file's bytes of the project in the pane, encoded from the radios the
    /// pane holds (no copy of the project is made).
    PickleWriteResult Project_Encode() const;
    /// Rebuilds the pane from a project, whose radios it takes over, and shows it.
    void Project_LoadDataFromDict(ProjectDocument dizionario);
    /// The project's first radio into the editor (selection and connection stay).
    void Project_SelectFirst(wxCommandEvent& event);
    /// Closes the pane and drops the project, without a question.
    void Project_Hide();
    bool projectIsOpen() const { return projectRoot.IsOk(); }
    /// The radio of a pane item; nothing for the project item or an invalid item.
    std::optional<ProjectRadio> Project_RadioOf(const wxTreeItemId& item) const;

    /// "Export": the routing grid to a CSV file.
    void OnExportButton(wxCommandEvent& event) override;
    /// "Import": the routing grid from a CSV file.
    void OnImportButton(wxCommandEvent& event) override;
    /// The whole CSV text of the routing grid: header line, then one line per row.
    wxString SaveRoutingTable() const;
    /// Appends the grid row a CSV line gives, or nothing when the line is passed over.
    void SetRoutingTableFromFile(const wxString& line);

private:
    /// A radio's label edit ends here: the name of another radio is refused.
    void Project_OnEndLabelEdit(wxTreeEvent& event);
    void saveDocument(wxCommandEvent& event, bool askForName);
    void markEditorRadio(const wxTreeItemId& shown);
    void rememberRecentFile(const wxString& path);
    void showRecentFiles();
    void watchTitle();
    std::filesystem::path editorPath_;  ///< the single-radio file last opened or saved
    bool titlePending_ = false;
    std::vector<int> shownStatusWidths_;
    std::unique_ptr<wxEventFilter> titleWatch_;
    /// Binds the end of a label edit; the constructor runs it once.
    void projectBindEvents();
    /// Whether a file or a project radio may change the editor now (no exchange runs).
    bool filesMayChangeEditor() const;
    /// One message naming the lines of a routing CSV file that the import
    /// refused (line number and reason); `othersImported`: the other lines are in the grid.
    void tellRefusedRoutingLines(const wxString& path, const std::vector<RefusedRoutingLine>& refused,
                                 bool othersImported);
    /// chooseFilePath, or a wxFileDialog, starting in fileDialogFolder(). A
    /// save gets the extension of the chosen kind when the name lacks it (and
    /// asks before that name replaces a file); the folder is remembered.
    wxString askFilePath(const wxString& title, const wxString& wildcard, bool save);
    /// The folder a file dialog starts in: the one last used (kept in the
    /// settings) while it exists, else the user's documents folder.
    wxString fileDialogFolder() const;
    /// Keeps the folder of a chosen file for the next dialog.
    void rememberFileFolder(const wxString& path);
    /// Logs "Cannot save current data in file '%s'." with the reason: in the
    /// user's language where the target itself was refused, else as the saver gave it.
    void logSaveFailure(const wxString& path, const std::string& reason,
                        SaveRefusal refusal = SaveRefusal::none);
    /// The name prompt; its text whichever way it ends.
    /// The project radio whose values the editor shows (bold in the tree); not ok when none.
    wxTreeItemId editorRadio_;
    std::optional<wxString> askName(const wxString& title, const wxString& message, const wxString& preset);
    void startProject(const wxString& name);
    /// Whether a radio other than `except` already has this name.
    bool Project_NameTaken(const wxString& name, const wxTreeItemId& except = wxTreeItemId()) const;
    /// Shows the pane (the window grows by its width the first time).
    void Project_ShowPane();
    /// "Write to Modem" enabled while connected with a radio of the pane chosen.
    void Project_UpdateWriteButton();
    /// See projectPath().
    std::filesystem::path projectPath_;
    /// The network view's "Save...": asks for a file and writes the picture of
    /// `dot` in the format its extension names (.svg or .dot; .png: the bitmap
    /// the view shows).
    void Project_SaveNetworkPicture(const std::string& dot);
    /// The layout of request `run` (laid out at once or off the window's
    /// thread): drawn and shown in its view, dropped when that view was
    /// cancelled or replaced.
    void Project_NetworkLaidOut(unsigned run, const Result<project::Drawing>& drawing);
    /// Layouts started off the window's thread, joined when the window goes.
    std::vector<std::thread> networkLayouts;
    /// The Network View request whose picture is awaited; 0 when none is.
    unsigned networkLayoutRun = 0;
    unsigned networkLayoutRuns = 0;
    /// Sets the model drop-down to the entry named without regard to case and
    /// runs the model choice; false when no entry has that name.
    bool selectModelByName(const wxString& modelName);

public:

    // --- unsaved work (unsaved_changes.cpp) ---
    /// Whether the editor holds another configuration (or model) than the one
    /// last read, written, opened, saved, set to defaults, taken from or into
    /// the project pane, or, before any of these, shown by the first model choice.
    bool editorHasUnsavedChanges();
    /// Whether the project pane holds another project than the one last opened
    /// or saved (a project never saved counts as changed).
    bool projectHasUnsavedChanges() const;
    /// What an action would throw away.
    enum class WorkAtStake { editor, project, editorAndProject };
    /// True when nothing unsaved is at stake, or when the user answers Yes to
    /// "Discard unsaved changes?" (No is the default).
    bool mayDiscardUnsavedWork(WorkAtStake stake);

private:
    /// The editor's configuration and model as they are now count as kept.
    void rememberEditorState();
    /// The project pane as it is now counts as kept (nothing while no project is open).
    void rememberProjectState();
    /// Closing (close box, Exit, Ctrl+X) asks before unsaved work is thrown away.
    void OnCloseWindow(wxCloseEvent& event);
    /// Another radio of the pane replaces the editor: asks first over unsaved editor changes.
    void Project_OnSelChanging(wxTreeEvent& event);
    struct KeptEditorState {
        RadioModelRecord model;
        dizionarioParametri configuration;
    };
    std::optional<KeptEditorState> keptEditor_;

public:
    /// What a radio item of the pane holds. An item's radio is never changed in
    /// place but replaced, so the pane and the project state kept for the
    /// unsaved-changes question share the radios instead of copying them.
    struct PaneRadio {
        dizionarioParametri configurazione;
        RadioModelRecord modello;

        bool operator==(const PaneRadio&) const = default;
    };
    /// The pane as it is: the project's name and its radios in pane order.
    struct PaneState {
        wxString projectName;
        std::vector<std::pair<wxString, std::shared_ptr<const PaneRadio>>> radios;

        /// Equal names and radios; a radio shared by both sides is not compared.
        bool sameAs(const PaneState& other) const;
    };

private:
    PaneState Project_PaneState() const;
    std::optional<PaneState> keptProject_;
    /// The model and firmware kind (new or old) the model-dependent panels were
    /// last shown for by ShowRadioPanel.
    std::optional<std::pair<std::int64_t, bool>> radioPanelShownFor_;

public:

    // --- firmware page ---
    /// Option > "Firmware update": adds the page once and selects it.
    void Menu_OnFirmwareUpdate(wxCommandEvent& event) override;
    /// Shows the version the chosen file carries; enables "Update firmware"
    /// while a modem with new firmware is connected.
    void OnFilePickerFirmware(wxFileDirPickerEvent& event) override;
    /// Appends "[YYYY-MM-DD hh:mm:ss] " (local time), the text and a line feed to the update log.
    void UpdateLogFirmware(const wxString& text);
    /// Checks the whole file, erases, programs record by record and compares
    /// the sums; the window is disabled meanwhile and enabled again however it ends.
    void OnUpdateFirmwareButton(wxCommandEvent& event) override;

    // --- link test page ---
    /// Option > "Link Test (only in radiomodem mode)": adds the page once and selects it.
    void Menu_OnLinkTest(wxCommandEvent& event) override;
    /// Shows the digipeater fields while the toggle is down.
    void OnDigipeatersButtonLinkTest(wxCommandEvent& event) override;
    /// Both counters back to "0"; the next frame carries the count 1.
    void linkTest_OnCounterReset(wxCommandEvent& event) override;
    /// "Start Test" (link-test mode entry on the first start, then the timer) / "Stop Test".
    void linkTest_OnStartTest(wxCommandEvent& event) override;
    /// Link-test tick (timer id ID_LINKTEST_TIMER): one frame and its reply. It
    /// does not skip, so these ticks never reach the status handler.
    void linkTest_OnTimer(wxTimerEvent& event) override;
    /// A content that is not a whole number becomes "1000".
    void OnLinkTestIntervalChange(wxCommandEvent& event) override;
    /// One byte per character (its code); nothing when a character is above 255.
    static std::optional<Bytes> strToBytes(const wxString& text);
    /// Paints the signal history of the session on the chart panel.
    void linkTest_OnChartPaint(wxPaintEvent& event) override;
    /// A chart of a new size is drawn anew.
    void linkTest_OnChartSize(wxSizeEvent& event) override;
    /// "Whole session" on: the chart shows every tick; off: the last 5 minutes.
    void linkTest_OnWholeSession(wxCommandEvent& event) override;
    /// "Export CSV...": the session's ticks in a CSV file of the user's list delimiter.
    void linkTest_OnExportCsv(wxCommandEvent& event) override;
    /// "Save Chart...": the chart as a PNG picture, as shown or at 1600 x 900.
    void linkTest_OnSaveChart(wxCommandEvent& event) override;
    /// Every tick since the last "Counters Reset" (or since the window was built).
    const LinkTestSession& linkTestSession() const { return linkTestSession_; }
    /// The size "Save Chart..." gives its picture.
    wxSize linkTestPictureSize() const;
    /// Where and when the link test was run, as the CSV and the saved chart record it.
    LinkTestSite linkTestSite() const;
    /// The title block of a saved chart: date and time, the site, the statistics.
    std::vector<wxString> linkTestTitleLines(const LinkTestSite& site) const;

private:
    /// Timer stopped, linkTest_timerRunning false, the button reads "Start Test".
    void linkTestStop();
    /// Stops the test and tells the user why, in one message.
    void linkTestFail(const wxString& why);
    /// The interval field as milliseconds for the timer.
    int linkTestIntervalMs() const;
    /// The statistics line and the chart after the session changed.
    void linkTestShowHistory();
    LinkTestSession linkTestSession_;

    /// Holds one activity for its lifetime and puts back the one before it,
    /// however the exchange ends. A firmware update also disables the whole
    /// window for that time, and enables it again before the activity ends.
    class ModemBusy {
    public:
        ModemBusy(mainFrameGui& window, ModemActivity activity);
        ~ModemBusy();
        ModemBusy(const ModemBusy&) = delete;
        ModemBusy& operator=(const ModemBusy&) = delete;

    private:
        mainFrameGui& window_;
        ModemActivity before_;
    };
    ModemActivity modemActivity_ = ModemActivity::idle;
    /// The connection to the modem over comunicationModule: search, record, guard, disconnect.
    ModemSession modemSession_;

    /// After radioModel changed: the channel lists of its family, a connected
    /// modem disconnected (by the new model's rules) and the model's panels shown.
    void takeChosenModel();
    void connectToRadio();
    /// The disconnect steps: reset of a new-firmware RTU modem (unless its port
    /// has gone), the link closed, status, title and buttons of a disconnected window.
    void disconnectFromRadio();
    /// After an exchange that ended with the port gone (an adapter pulled out)
    /// while the window still reads connected: the disconnect steps, and the
    /// user is told the connection was lost. Runs when the outermost exchange ends.
    void noticeLostConnection();
    /// The window reads connected, but the link's port has gone.
    bool connectionLost() const;
    /// An exchange failed: `message` in a box titled "An error occurred", or,
    /// when the port has gone, only the lost connection (noticeLostConnection):
    /// "retry" or "the modem did not answer" would send the user the wrong way.
    void showModemFailure(const wxString& message);
    /// Status after a failed attempt: "Not Connected", empty fields, normal colour, no radio information.
    void showConnectionFailure();
    /// Status fields of a connected window: "Connected" and the three version texts.
    void showConnected(const wxString& bootloaderText, const wxString& firmwareText, const wxString& radioText);
    /// Brings a page that leaves the notebook until asked for (firmware update,
    /// link test) back under `title`, and selects it. Pages are known by their
    /// panel: a title is only what the user reads.
    void showToolPage(wxWindow* page, const wxString& title);
    /// Processes pending window events (repaint, layout, timers). While no
    /// exchange runs, clicks and keys stay queued and run after the current
    /// handler; during an exchange they are dropped (a link-test tick lets
    /// "Stop Test", typing and choices through).
    void letWindowRepaint();
    void setConnectButtonLabel(bool connected);
    void messageBox(const wxString& message, const wxString& caption, long icon);
};

/// The user's regional decimal separator (not the interface language's).
wxString userDecimalSeparator();

/// The CSV field delimiter for a decimal separator: ';' for ',', else ','.
char listDelimiterFor(const wxString& decimalSeparator);

}  // namespace ondaris
