// Helpers of the configuration editor's window tests: controls changed the way
// a user changes them (the value, then the toolkit's notification), and a
// window with a model chosen.
#pragma once

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <string>
#include <vector>

#include "listaModelli/listaModelli.h"
#include "tests/gui/gui_test_support.h"

namespace ondaris::testing {

/// A check box clicked to `on`.
inline void tick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->ProcessWindowEvent(event);
    pump();
}

/// A drop-down entry chosen.
inline void choose(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    event.SetString(choice->GetString(static_cast<unsigned>(index)));
    choice->ProcessWindowEvent(event);
    pump();
}

/// A radio box entry chosen.
inline void choose(wxRadioBox* box, int index) {
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->ProcessWindowEvent(event);
    pump();
}

inline void toggle(wxToggleButton* button, bool pressed) {
    button->SetValue(pressed);
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(pressed ? 1 : 0);
    button->ProcessWindowEvent(event);
    pump();
}

/// Text typed into a field: the toolkit raises the text notification.
inline void type(wxTextCtrl* field, const wxString& text) {
    field->SetValue(text);
    pump();
}

/// The window with a model chosen in the drop-down, as a user starts.
class EditorTest : public MainWindowTest {
protected:
    void chooseModel(int model) {
        chooseModelInDropDown(window, wxString::FromUTF8(modelDisplayText(model)));
    }
    /// As after connecting to a new-firmware modem (the panels follow the record).
    void pretendNewFirmware() {
        window->radioInformation.bootloaderVer = "1.3";
        window->radioInformation.firmwareVer = "2.5.7";
        window->radioInformation.radioType = isUhfModel(window->radioModel.internalModelNumber) ? 1 : 0;
        window->ShowRadioPanel();
        pump();
    }
    std::vector<wxString> pageTitles() const {
        std::vector<wxString> titles;
        for (size_t i = 0; i < window->settingsBook->GetPageCount(); ++i)
            titles.push_back(window->settingsBook->GetPageText(i));
        return titles;
    }
    ParameterSet collect() {
        wxCommandEvent none;
        return window->SaveConfigurationToDict(none);
    }
    bool show(const ParameterSet& set) {
        wxCommandEvent none;
        const bool complete = window->ShowConfigurationFromDict(set, none);
        pump();
        return complete;
    }
    std::vector<std::string> keysOf(const ParameterSet& set) const {
        std::vector<std::string> keys;
        for (const auto& [key, value] : set) keys.push_back(key);
        return keys;
    }
};

}  // namespace ondaris::testing
