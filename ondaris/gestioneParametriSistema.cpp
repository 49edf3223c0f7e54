/*
 * Wraps one wxFileConfig, opened at construction, and passes reads and writes straight to it.
 */
#include "ondaris/gestioneParametriSistema.h"

#include "app_base/settings_location.h"

namespace ondaris {

// directory_ must stay declared before config_: members initialize in declaration order, and
// opening the file needs the path.
gestioneParametriSistema::gestioneParametriSistema()
    : directory_(settingsDirectory()), config_(openSettingsFile(directory_)) {}

gestioneParametriSistema::~gestioneParametriSistema() = default;

// A key stored with empty text reads like a missing one; HasEntry tells them apart.
wxString gestioneParametriSistema::GetParameter(const wxString& key) const {
    return config_->Read(key, wxEmptyString);
}

void gestioneParametriSistema::SetParameter(const wxString& key, const wxString& value) {
    config_->Write(key, value);
    config_->Flush();
}

bool gestioneParametriSistema::HasEntry(const wxString& key) const { return config_->HasEntry(key); }

}  // namespace ondaris
