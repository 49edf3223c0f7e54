// The frame of the main window: menus, status bar, notebook, project pane,
// bottom buttons and the bindings of all of them. The notebook pages are
// built in mainFrame_basic.cpp, mainFrame_advanced.cpp, mainFrame_modes.cpp
// and mainFrame_tools.cpp.
#include "gui/mainFrame.h"

#include <algorithm>
#include <vector>

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "gui/accessible_names.h"
#include "gui/layout_helpers.h"
#include "res/resources.h"

namespace ondaris {

mainFrame::mainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : wxFrame(parent, id, title.empty() ? _("Ondaris 2.0") : title, pos, size, style),
      timerVisualizzazioneOperazione(this),
      linkTest_timer(this, ID_LINKTEST_TIMER) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxIcon icon;
    icon.CopyFromBitmap(iconBitmap());
    SetIcon(icon);
    // Decoded once: the five page logos share this one bitmap's pixels.
    pageLogo_ = logoBundle();

    buildMenus();
    buildStatusBar();
    buildBody();
    // Screen readers: every field is announced by the label before it.
    layout::nameControlsAfterTheirLabels(this);

    bindFrameEvents();
    bindBasicEvents();
    bindAdvancedEvents();
    bindModeEvents();
    bindToolEvents();

    fitToContent();
    Layout();
    Centre(wxBOTH);
}

// The timers send their ticks to this frame, so they are stopped before any part of it is torn
// down.
mainFrame::~mainFrame() {
    timerVisualizzazioneOperazione.Stop();
    linkTest_timer.Stop();
}

bool mainFrame::Layout() {
    // The frame goes first because this gives the body panel its new size, which the pass below
    // then divides among the controls. The null test covers a layout that wx asks for before
    // buildBody has set the panel.
    const bool done = wxFrame::Layout();
    // The body panel only lays itself out when its size changes; a control
    // shown or hidden inside it needs an explicit pass.
    if (bodyPanel != nullptr) {
        bodyPanel->Layout();
    }
    return done;
}

// Element i is box i + 1, the same numbering as the ids ID_FRQ_1 + i, so an event id minus
// ID_FRQ_1 is the index here. The pointers are valid once the pages have been built.
std::array<wxCheckBox*, 6> mainFrame::agilityBoxes() const {
    return {checkFrequency_1, checkFrequency_2, checkFrequency_3,
            checkFrequency_4, checkFrequency_5, checkFrequency_6};
}

// Element i is the field of digipeater i + 1, the order in which layout::digipeaterBox fills its
// array.
std::array<wxTextCtrl*, 8> mainFrame::digipeaterFields() const {
    return {digipeater1, digipeater2, digipeater3, digipeater4,
            digipeater5, digipeater6, digipeater7, digipeater8};
}

std::array<wxTextCtrl*, 8> mainFrame::digipeaterFieldsLinkTest() const {
    return {digipeater1LinkTest, digipeater2LinkTest, digipeater3LinkTest, digipeater4LinkTest,
            digipeater5LinkTest, digipeater6LinkTest, digipeater7LinkTest, digipeater8LinkTest};
}

void mainFrame::fitToContent() {
    // The page layouts were drawn for 803 x 659 with a narrow system font. With
    // a wider desktop font the densest combinations (a UHF RTU model with the
    // relay notebook and the digipeaters, the low-energy mode page) need more
    // room than that. Show each such combination for a moment and take the
    // size its page needs. The frame takes the width they need (a form that
    // scrolls sideways is hard to use, and there is room for it on any laptop
    // screen), but keeps its built height: a taller frame would not fit a
    // 1366 x 768 screen with a panel, and the status bar would be cut off.
    // A page that needs more height than that scrolls (ScrolledPage).
    using Combination = std::vector<wxWindow*>;
    const std::vector<std::pair<wxPanel*, std::vector<Combination>>> pages = {
        {basicPanel,
         {{panelBasicType, VHF_panel, modoOperativoPanel, serialPanel},
          {panelBasicType, UHF_panel, UHF_freq_CH1_tx, modoOperativoPanel, serialPanel}}},
        {advancedPanel,
         {{advancedCommonPanel, VHF_advancedPanel, safetyOptionsRTUPanel, RTU_panel, digipeatersPanel},
          {advancedCommonPanel, UHF_advancedPanel, freq_ch2, UHF_CH2_panel, freq_ch3, UHF_CH3_panel,
           safetyOptionsRTUPanel, RTU_panel, digipeatersPanel}}},
        {additionalOptions,
         {{generalOptions, cycleUpdatePanel, mirrorExtBootTimePanel, mirrorSlavePanel},
          {generalOptions, cycleUpdatePanel, lowEnergyPanel, lowEnergyReleEnable},
          {generalOptions, modBusPanel}}},
        {linkTestPage, {{digipeatersPanelLinkTest}}},
    };

    wxSize needed = basicPanel->GetSizer()->CalcMin();
    for (const auto& [page, combinations] : pages) {
        needed.IncTo(page->GetSizer()->CalcMin());
        for (const Combination& shown : combinations) {
            std::vector<wxWindow*> toggled;
            for (wxWindow* w : shown) {
                if (!w->IsShown()) {
                    w->Show();
                    toggled.push_back(w);
                }
                w->InvalidateBestSize();
            }
            needed.IncTo(page->GetSizer()->CalcMin());
            for (wxWindow* w : toggled) {
                w->Hide();
                w->InvalidateBestSize();
            }
        }
    }
    const std::vector<wxPanel*> allPages = {basicPanel, advancedPanel, additionalOptions, firmwarePage, linkTestPage};
    // The client size at which every page would show everything unscrolled.
    for (wxPanel* page : allPages) page->SetMinSize(needed);
    settingsBook->InvalidateBestSize();
    const wxSize unscrolled = GetSizer()->ComputeFittingClientSize(this);
    // The frame's size, set below, decides; a page smaller than its controls scrolls.
    for (wxPanel* page : allPages) page->SetMinSize(wxDefaultSize);
    settingsBook->InvalidateBestSize();

    const wxSize built = GetSize();
    const wxSize decorations = built - GetClientSize();
    // The pages' best size counted the room of a vertical scroll bar, so a
    // page that scrolls down need not scroll sideways.
    wxSize frame(std::max(built.x, unscrolled.x + decorations.x), built.y);
    // Never larger than the screen's free area (without panels and docks).
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    if (!area.IsEmpty()) frame.DecTo(area.GetSize());
    if (frame != built) SetClientSize(frame - decorations);
    // The window may grow (the routing grid and the chart take the room) but
    // not shrink below the size that shows every page's controls, or the
    // screen's free area where that is smaller.
    SetMinClientSize(frame - decorations);
    // Each page's scrolled extent is known before the window is first shown,
    // so no control is ever handed less room than it needs.
    for (wxPanel* page : allPages) page->Layout();
}

void mainFrame::buildMenus() {
    menuBar = new wxMenuBar(0);

    fileMenu = new wxMenu();
    newProject = fileMenu->Append(wxID_ANY, _("New Project") + "\tCTRL+N");
    openConfiguration = fileMenu->Append(ID_OPEN_CONFIGURATION, _("Open Configuration") + "\tCTRL+O");
    recentFiles = new wxMenu();
    fileMenu->AppendSubMenu(recentFiles, _("Open Recent"));
    saveConfiguration = fileMenu->Append(ID_SAVE_CONFIGURATION, _("Save Configuration") + "\tCTRL+S");
    saveAs = fileMenu->Append(wxID_ANY, _("Save As...") + "\tCTRL+SHIFT+S");
    closeProject = fileMenu->Append(wxID_ANY, _("Close Project") + "\tCTRL+W");
    closeProject->Enable(false);
    fileMenu->AppendSeparator();
    checkProject = fileMenu->Append(wxID_ANY, _("Check Project"));
    checkProject->Enable(false);
    networkView = fileMenu->Append(wxID_ANY, _("Network View"));
    networkView->Enable(false);
    fileMenu->AppendSeparator();
    exit = fileMenu->Append(ID_EXIT, _("Exit") + "\tCTRL+X");
    menuBar->Append(fileMenu, _("File"));

    optionMenu = new wxMenu();
    serialConfiguration = optionMenu->Append(ID_SERIAL_CONFIGURATION, _("Serial Configuration"));
    findModem = optionMenu->Append(wxID_ANY, _("Find Modem..."));
    productionStation = optionMenu->Append(wxID_ANY, _("Production Station..."));
    modelSelection = new wxMenu();
    optionMenu->AppendSubMenu(modelSelection, _("Model Selection"));
    language = new wxMenu();
    english = language->AppendRadioItem(ID_ENGLISH, _("English"));
    italiano = language->AppendRadioItem(ID_ITALIANO, _("Italiano"));
    english->Check(true);
    optionMenu->AppendSubMenu(language, _("Language"));
    optionMenu->AppendSeparator();
    compareBeforeWrite = optionMenu->AppendCheckItem(wxID_ANY, _("Compare before writing"));
    backupBeforeWrite = optionMenu->AppendCheckItem(wxID_ANY, _("Keep a backup before writing"));
    restoreBackup = optionMenu->Append(wxID_ANY, _("Restore Backup..."));
    optionMenu->AppendSeparator();
    linkTest = optionMenu->Append(wxID_ANY, _("Link Test (only in radiomodem mode)"));
    linkTest->Enable(false);
    optionMenu->AppendSeparator();
    firmwareUpdate = optionMenu->Append(ID_FIRMWARE_UPDATE, _("Firmware update"));
    firmwareUpdate->Enable(false);
    menuBar->Append(optionMenu, _("Option"));

    helpMenu = new wxMenu();
    manual = helpMenu->Append(ID_MANUAL, _("Manual") + "\tF1");
    about = helpMenu->Append(ID_ABOUT, _("About"));
    menuBar->Append(helpMenu, _("?"));

    SetMenuBar(menuBar);
}

void mainFrame::buildStatusBar() {
    statusBar = CreateStatusBar(4, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE);
    // Negative widths are shares of the free space, not pixels: four times -1 gives four equal
    // fields, about 200 pixels each in a bar of 800.
    const int widths[4] = {-1, -1, -1, -1};
    statusBar->SetStatusWidths(4, widths);
    statusBar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
}

void mainFrame::buildBody() {
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    // One panel under everything gives the frame the dialog background and
    // keyboard navigation between the controls.
    auto* body = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Stored before the pages are built, so that Layout() can already reach the panel if wx asks
    // for a layout in the meantime.
    bodyPanel = body;
    auto* bodySizer = new wxBoxSizer(wxVERTICAL);

    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    // Plain tabs: no close buttons, no dragging, no splitting.
    settingsBook = new wxAuiNotebook(body, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
    // The pages are created as children of the notebook, which AddPage requires, and all of them
    // exist before the first one is added.
    basicPanel = buildBasicPage(settingsBook);
    advancedPanel = buildAdvancedPage(settingsBook);
    additionalOptions = buildModePage(settingsBook);
    firmwarePage = buildFirmwarePage(settingsBook);
    linkTestPage = buildLinkTestPage(settingsBook);
    // The order of these calls fixes the page indexes, from 0 for Basic to 4 for Link Test.
    // Inserting a page in between shifts the later ones.
    settingsBook->AddPage(basicPanel, _("Basic"), true);
    settingsBook->AddPage(advancedPanel, _("Advanced"), false);
    settingsBook->AddPage(additionalOptions, _("AdditionalOptions"), false);
    settingsBook->AddPage(firmwarePage, _("Firmware Update"), false);
    settingsBook->AddPage(linkTestPage, _("Link Test"), false);
    // The page-change handler is bound later, in bindFrameEvents, so selecting a page here does
    // not call OnPageChange.
    settingsBook->SetSelection(0);
    // The proportion 1 gives the notebook all spare width, while the project pane, added with 0,
    // keeps its own.
    upper->Add(settingsBook, 1, wxEXPAND | wxALL, 2);

    buildProjectPane(body, upper);
    bodySizer->Add(upper, 1, wxEXPAND);

    buildBottomButtons(body, bodySizer);

    // Two sizers are at work: the frame's holds nothing but the body panel, and the body's
    // arranges the controls. This is why Layout() has to run a second pass.
    body->SetSizer(bodySizer);
    frameSizer->Add(body, 1, wxEXPAND);
    SetSizer(frameSizer);
}

void mainFrame::buildProjectPane(wxWindow* parent, wxSizer* sizer) {
    auto* pane = new wxBoxSizer(wxVERTICAL);
    projectManager = new wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(250, -1),
                                    wxTR_DEFAULT_STYLE | wxTR_EDIT_LABELS);
    // The minimum keeps the tree at 250 pixels in the sizer, however short or long its entries
    // are.
    projectManager->SetMinSize(wxSize(250, -1));
    pane->Add(projectManager, 1, wxEXPAND | wxBOTTOM, layout::kGap);

    // The buttons share a panel of their own, so that one call shows or hides them all.
    projectButtonPanel = new wxPanel(parent, wxID_ANY);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_button26 = new wxButton(projectButtonPanel, wxID_ANY, _("Update Radio Value"));
    m_button27 = new wxButton(projectButtonPanel, wxID_ANY, _("Remove radio"));
    buttons->Add(m_button26, 0, wxEXPAND | wxBOTTOM, layout::kGap);
    buttons->Add(m_button27, 0, wxEXPAND | wxBOTTOM, layout::kGap);
    // The two views of the project as a network side by side.
    auto* network = new wxBoxSizer(wxHORIZONTAL);
    checkProjectButton = new wxButton(projectButtonPanel, wxID_ANY, _("Check Project"));
    networkViewButton = new wxButton(projectButtonPanel, wxID_ANY, _("Network View"));
    network->Add(checkProjectButton, 1, wxEXPAND | wxRIGHT, layout::kGap);
    network->Add(networkViewButton, 1, wxEXPAND);
    buttons->Add(network, 0, wxEXPAND | wxBOTTOM, layout::kGap);
    // The chosen radio to the connected modem, for commissioning a plant radio by radio.
    writeToModemButton = new wxButton(projectButtonPanel, wxID_ANY, _("Write to Modem"));
    // Disabled at the start, when no radio has been chosen yet.
    writeToModemButton->Disable();
    buttons->Add(writeToModemButton, 0, wxEXPAND);
    projectButtonPanel->SetSizer(buttons);
    pane->Add(projectButtonPanel, 0, wxEXPAND);

    // Hidden items take no room in a sizer, so the notebook gets the full width. The tree and the
    // button panel belong together: show or hide both, then call Layout(). fitToContent does not
    // show them, so their 250 pixels are not part of the fitted size.
    projectManager->Hide();
    projectButtonPanel->Hide();
    sizer->Add(pane, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 2);
}

void mainFrame::buildBottomButtons(wxWindow* parent, wxSizer* sizer) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    connectButton = new wxButton(parent, wxID_ANY, _("Connect"));
    readConfButton = new wxButton(parent, wxID_ANY, _("Read Configuration"));
    writeConfButton = new wxButton(parent, wxID_ANY, _("Write Configuration"));
    setDefaults = new wxButton(parent, wxID_ANY, _("Set Defaults"));
    addToProjectButton = new wxButton(parent, wxID_ANY, _("Add to project >>"));
    // Connect is the one button of this row that can be used at the start; the next three are
    // disabled and the last is hidden.
    readConfButton->Disable();
    writeConfButton->Disable();
    setDefaults->Disable();
    // While hidden it takes no space, so the row is centred on the four visible buttons.
    addToProjectButton->Hide();
    for (wxButton* b : {connectButton, readConfButton, writeConfButton, setDefaults, addToProjectButton}) {
        row->Add(b, 0, wxALL, layout::kGap);
    }
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 2);
}

// Adds the logo and a separating line at the current end of the page's sizer, so a page that wants
// them on top calls this before adding anything else. pageLogo_ must already be loaded. The click
// handler is not attached here but in bindFrameEvents, through the pointer returned.
wxGenericStaticBitmap* mainFrame::addPageLogo(wxWindow* page, wxSizer* pageSizer) {
    // The generic bitmap control is a real window on every platform, so it
    // receives mouse clicks (the native one does not on GTK).
    auto* logo = new wxGenericStaticBitmap(page, wxID_ANY, pageLogo_);
    logo->SetCursor(wxCursor(wxCURSOR_HAND));
    pageSizer->Add(logo, 0, wxLEFT | wxTOP, layout::kGap);
    pageSizer->Add(new wxStaticLine(page, wxID_ANY), 0, wxEXPAND | wxALL, layout::kGap);
    return logo;
}

void mainFrame::bindFrameEvents() {
    Bind(wxEVT_MENU, &mainFrame::Menu_OnLoadConfiguration, this, ID_OPEN_CONFIGURATION);
    Bind(wxEVT_MENU, &mainFrame::Menu_OnSaveConfiguration, this, ID_SAVE_CONFIGURATION);
    Bind(wxEVT_MENU, &mainFrame::Menu_OnSaveAs, this, saveAs->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnNewProject, this, newProject->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnCloseProject, this, closeProject->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnRecentFile, this, wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_MENU, &mainFrame::Menu_OnExit, this, ID_EXIT);
    Bind(wxEVT_MENU, &mainFrame::ShowSerialMain, this, ID_SERIAL_CONFIGURATION);
    Bind(wxEVT_MENU, &mainFrame::Menu_OnFindModem, this, findModem->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnProductionStation, this, productionStation->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnCompareBeforeWrite, this, compareBeforeWrite->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnBackupBeforeWrite, this, backupBeforeWrite->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnRestoreBackup, this, restoreBackup->GetId());
    Bind(wxEVT_MENU, &mainFrame::SelectEnglish, this, ID_ENGLISH);
    Bind(wxEVT_MENU, &mainFrame::SelectItalian, this, ID_ITALIANO);
    Bind(wxEVT_MENU, &mainFrame::Menu_OnLinkTest, this, linkTest->GetId());
    Bind(wxEVT_MENU, &mainFrame::Menu_OnFirmwareUpdate, this, ID_FIRMWARE_UPDATE);
    Bind(wxEVT_MENU, &mainFrame::OnAboutMenuClick, this, ID_ABOUT);
    Bind(wxEVT_MENU, &mainFrame::OnManualMenuClick, this, ID_MANUAL);

    settingsBook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &mainFrame::OnPageChange, this);
    for (auto* logo : {logoBasic, logoAdvanced, logoAdditionalOptions, logoFirmwareUpdate, logoLinkTest}) {
        logo->Bind(wxEVT_LEFT_DOWN, &mainFrame::OnImageClick, this);
    }

    // Order matters: the handler bound later is tried first, so the link-test
    // ticks reach linkTest_OnTimer before the catch-all status handler.
    Bind(wxEVT_TIMER, &mainFrame::TimerOperazioneDone, this);
    Bind(wxEVT_TIMER, &mainFrame::linkTest_OnTimer, this, ID_LINKTEST_TIMER);

    connectButton->Bind(wxEVT_BUTTON, &mainFrame::ConnectToRadio, this);
    readConfButton->Bind(wxEVT_BUTTON, &mainFrame::ReadConfiguration, this);
    writeConfButton->Bind(wxEVT_BUTTON, &mainFrame::WriteConfiguration, this);
    setDefaults->Bind(wxEVT_BUTTON, &mainFrame::OnSetDefault, this);
    addToProjectButton->Bind(wxEVT_BUTTON, &mainFrame::AddToProject, this);

    projectManager->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &mainFrame::Project_OnBeginLabelEdit, this);
    projectManager->Bind(wxEVT_TREE_SEL_CHANGED, &mainFrame::Project_OnSelChanged, this);
    m_button26->Bind(wxEVT_BUTTON, &mainFrame::Project_OnUpdate, this);
    m_button27->Bind(wxEVT_BUTTON, &mainFrame::Project_OnRemoveRadio, this);
    checkProjectButton->Bind(wxEVT_BUTTON, &mainFrame::Project_OnCheck, this);
    Bind(wxEVT_MENU, &mainFrame::Project_OnCheck, this, checkProject->GetId());
    networkViewButton->Bind(wxEVT_BUTTON, &mainFrame::Project_OnNetworkView, this);
    Bind(wxEVT_MENU, &mainFrame::Project_OnNetworkView, this, networkView->GetId());
    writeToModemButton->Bind(wxEVT_BUTTON, &mainFrame::Project_OnWriteToModem, this);
}

}  // namespace ondaris
