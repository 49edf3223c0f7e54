// Configuration files as the window sees them: a single radio (parameter set,
// model record, connected-radio record) or a project (a name and a list of
// named radios), turned into the document that a .cfg file stores and back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comunication/parameters.h"
#include "base/result.h"
#include "files/document.h"
#include "files/pickle.h"

namespace ondaris {

/// `radioModel`: the selected model as the model list shows it.
struct RadioModelRecord {
    std::string modelName;  ///< e.g. "K85-A [ RM - 169 MHz ]"; empty when no model is chosen
    std::int64_t internalModelNumber = 0;

    bool operator==(const RadioModelRecord&) const = default;
};

/// `radioInformation`: what the last connected modem reported (all empty after
/// an old-firmware connection).
struct RadioInformationRecord {
    std::optional<std::string> bootloaderVer;
    std::optional<std::string> firmwareVer;
    std::optional<std::int64_t> radioType;  ///< 0 VHF, 1 UHF

    bool operator==(const RadioInformationRecord&) const = default;
};

/// A single-radio file.
struct SingleRadioDocument {
    ParameterSet configurazione;
    RadioModelRecord modello;  ///< as stored in the file
    int model = 0;             ///< model number of the list entry that modelName names
    std::optional<RadioInformationRecord> informazioniAggiuntive;  ///< absent when the file has none
};

/// One radio of a project: a snapshot of the editor.
struct ProjectRadio {
    std::string name;  ///< label in the project pane (UTF-8), unique within the project
    ParameterSet configurazione;
    RadioModelRecord modello;
    int model = 0;  ///< model number of the list entry that modelName names (filled when loading)

    bool operator==(const ProjectRadio&) const = default;
};

struct ProjectDocument {
    std::string projectName;
    std::vector<ProjectRadio> radios;  ///< in pane order

    bool operator==(const ProjectDocument&) const = default;
};

using ConfigurationDocument = std::variant<SingleRadioDocument, ProjectDocument>;

/// A value taken from a document, or why the document was refused (English).
template <class T>
using Loaded = Result<T>;

// Parameter-set texts (AES_KEY) are bytes, one byte per character of the form's
// text field; in a document the same characters are stored as UTF-8. The older
// tool reads back exactly the characters it showed, and we read back exactly the
// bytes we held.

/// Bytes as characters U+0000..U+00FF, in UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
/// UTF-8 text back to one byte per character; nothing when a character is above U+00FF
/// or the text is not UTF-8.
std::optional<std::string> utf8ToLatin1(std::string_view text);

/// The parameter set as a document map, in its own order; a routing table becomes a
/// map from row number to node record (idNodo, idTarget, systemId, digipeater1..8).
DocMap parameterSetToDocument(const ParameterSet& parameters);
/// Refuses integer keys, maps that are not routing tables and texts with characters above U+00FF.
Loaded<ParameterSet> parameterSetFromDocument(const DocMap& map);

DocMap radioModelToDocument(const RadioModelRecord& model);
DocMap radioInformationToDocument(const RadioInformationRecord& info);

/// Document of a single radio: configurazione, modello, informazioniAggiuntive.
DocMap singleRadioToDocument(const ParameterSet& parameters, const RadioModelRecord& model,
                             const RadioInformationRecord& info);
/// Document of a project: projectName, radios. Refused when two radios share a name,
/// since one would silently replace the other in the file.
Loaded<DocMap> projectToDocument(const ProjectDocument& project);

/// True when the document is a project (it has the key projectName).
bool Project_DictIsProject(const DocMap& document);

/// The model number of the model-list entry whose text equals name without regard to case.
std::optional<int> modelFromListText(std::string_view name);

/// Reads a single-radio document. Refused without a configurazione map, without a
/// modello map holding a modelName text, or when modelName names no entry of the model list.
Loaded<SingleRadioDocument> singleRadioFromDocument(const DocMap& document);
/// Reads a project document; every radio must pass the same checks as a single radio.
Loaded<ProjectDocument> projectFromDocument(const DocMap& document);
/// Project or single radio, as Project_DictIsProject decides.
Loaded<ConfigurationDocument> configurationFromDocument(const DocMap& document);
/// The same from a document the caller gives up: its radios are freed as they are read.
Loaded<ConfigurationDocument> configurationFromDocument(DocMap&& document);

/// Whole files: bytes to write, or the bytes read turned into a configuration.
PickleWriteResult encodeSingleRadioFile(const ParameterSet& parameters, const RadioModelRecord& model,
                                        const RadioInformationRecord& info);
PickleWriteResult encodeProjectFile(const ProjectDocument& project);
/// A radio of a project as a holder of its records gives it, for encoding
/// without a copy of the project.
struct ProjectRadioRef {
    std::string_view name;
    const ParameterSet& configurazione;
    const RadioModelRecord& modello;
};
PickleWriteResult encodeProjectFile(std::string_view projectName, std::span<const ProjectRadioRef> radios);
Loaded<ConfigurationDocument> decodeConfigurationFile(std::span<const std::uint8_t> bytes);
Loaded<ConfigurationDocument> decodeConfigurationFile(std::string_view bytes);

}  // namespace ondaris
