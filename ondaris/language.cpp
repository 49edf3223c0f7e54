// The interface language: the marks of the "Language" submenu and the switch
// between English and Italian, which rebuilds the main window so that every
// text is looked up again in the new language.
#include <wx/app.h>

#include "app_base/BaseApp.h"
#include "ondaris/mainFrameGui.h"

namespace ondaris {

void mainFrameGui::SelectLanguageMenu() {
    const wxString stored = gestioneParametri->GetParameter("Language");
    if (stored == "it") {
        italiano->Check(true);
    } else if (stored == "en") {
        english->Check(true);
    }
    // Any other code leaves the marks as built: "English".
}

void mainFrameGui::ChangeLanguage(const wxString& lang) {
    if (connectionBusy()) return;
    // The new window starts empty: the editor and an open project would be lost.
    if (!mayDiscardUnsavedWork(WorkAtStake::editorAndProject)) {
        // The mark goes back to the language in use (any code but "it" is English).
        (gestioneParametri->GetParameter("Language") == "it" ? italiano : english)->Check(true);
        return;
    }
    gestioneParametri->SetParameter("Language", lang);
    if (BaseApp* app = theBaseApp()) app->updateLanguage(lang);

    // The old window goes with its device link: the port is closed when the
    // link is deleted and nothing is sent to a connected modem. The editor's
    // contents and an open project are dropped (after the question above).
    timerVisualizzazioneOperazione.Stop();
    linkTest_timer.Stop();
    Hide();
    auto* successor = new mainFrameGui(nullptr);
    successor->Show();
    Destroy();
}

void mainFrameGui::SelectEnglish(wxCommandEvent& /*event*/) { ChangeLanguage("en"); }

void mainFrameGui::SelectItalian(wxCommandEvent& /*event*/) { ChangeLanguage("it"); }

}  // namespace ondaris
