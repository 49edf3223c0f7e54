// The keys of a configuration document, as the files hold them: one list for
// the pickle form and its text twin.
#pragma once

#include <string_view>

namespace ondaris::configkeys {

inline constexpr std::string_view kConfigurazione = "configurazione";
inline constexpr std::string_view kModello = "modello";
inline constexpr std::string_view kInformazioni = "informazioniAggiuntive";
inline constexpr std::string_view kModelName = "modelName";
inline constexpr std::string_view kInternalModelNumber = "internalModelNumber";
inline constexpr std::string_view kBootloaderVer = "bootloaderVer";
inline constexpr std::string_view kFirmwareVer = "firmwareVer";
inline constexpr std::string_view kRadioType = "radioType";
inline constexpr std::string_view kProjectName = "projectName";
inline constexpr std::string_view kRadios = "radios";

}  // namespace ondaris::configkeys
