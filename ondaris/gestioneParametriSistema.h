// The settings store of a main window: the program's settings file, read and
// written key by key. Every write goes to disk at once, so a window built later
// (after a language change) reads what this one wrote.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

namespace ondaris {

class gestioneParametriSistema {
public:
    /// Creates the settings directory when missing and opens the settings file there.
    gestioneParametriSistema();
    ~gestioneParametriSistema();
    gestioneParametriSistema(const gestioneParametriSistema&) = delete;
    gestioneParametriSistema& operator=(const gestioneParametriSistema&) = delete;

    /// The stored text, empty when the key is missing.
    wxString GetParameter(const wxString& key) const;
    /// Stores the text and writes the file to disk.
    void SetParameter(const wxString& key, const wxString& value);
    bool HasEntry(const wxString& key) const;

    /// Directory of the settings file in use.
    const wxString& directory() const { return directory_; }

private:
    wxString directory_;
    std::unique_ptr<wxFileConfig> config_;
};

}  // namespace ondaris
