// Helpers of the file and project window tests: a folder of files per test,
// file dialogs answered with a chosen path, the name prompt answered, and the
// error log captured so a test can see what the user would be told.
#pragma once

#include <wx/log.h>
#include <wx/testing.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ondaris/MyDialog.h"
#include "tests/gui/editor_test_support.h"

namespace ondaris::testing {

/// Keeps every error the window logs.
class CapturedLog : public wxLog {
public:
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error) errors.push_back(message);
    }
};

/// A fresh folder for a test's files, and every error the window logs while it
/// lives. The folder goes and the earlier log target comes back with it.
class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        previousLog_ = wxLog::SetActiveTarget(&log_);
    }
    ~ScratchFolder() {
        wxLog::SetActiveTarget(previousLog_);
        std::filesystem::remove_all(folder_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    /// Errors logged so far, and forgets them.
    std::vector<wxString> takeErrors() {
        auto errors = std::move(log_.errors);
        log_.errors.clear();
        return errors;
    }
    static std::string readBytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path folder_;
    CapturedLog log_;
    wxLog* previousLog_ = nullptr;
};

/// The name prompt expected with this title and preset text; it is answered
/// with `answer` (the preset itself when empty) and `button` (OK or Cancel).
class AnswerName : public wxExpectModalBase<MyDialog, AnswerName> {
public:
    AnswerName(wxString title, wxString preset, wxString answer = {}, int button = wxID_OK)
        : title_(std::move(title)), preset_(std::move(preset)), answer_(std::move(answer)), button_(button) {}

protected:
    int OnInvoked(MyDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle().utf8_string(), title_.utf8_string());
        EXPECT_EQ(dialog->nameField->GetValue().utf8_string(), preset_.utf8_string());
        EXPECT_EQ(dialog->cancelButton->GetId(), wxID_CANCEL) << "every prompt has Cancel";
        if (!answer_.empty()) dialog->nameField->SetValue(answer_);
        return button_;
    }
    wxString GetDefaultDescription() const override { return "name prompt \"" + title_ + "\""; }

private:
    wxString title_;
    wxString preset_;
    wxString answer_;
    int button_;
};

/// Writes of this process fail beyond `bytes` while it lives (the disk is full
/// as far as the program can tell); even root is held to this limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &kept_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = kept_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit kept_{};
    void (*previousHandler_)(int) = nullptr;
};

class FilesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        scratch_.emplace(std::filesystem::path(settingsDirectory()) /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        scratch_.reset();
        EditorTest::TearDown();
    }

    std::string path(const std::string& name) const { return (scratch_->folder() / name).string(); }

    /// Every file dialog from now on is answered with this path (empty: Cancel).
    void answerPath(const std::string& chosen) {
        window->chooseFilePath = [this, chosen](const mainFrameGui::FileQuestion& question) {
            questions.push_back(question);
            return wxString::FromUTF8(chosen);
        };
    }

    /// File > "Save As...": the file is asked for and answered with `file`.
    void save(const std::string& file) {
        answerPath(file);
        chooseMenu(window, window->saveAs->GetId());
    }
    void open(const std::string& file) {
        answerPath(file);
        chooseMenu(window, ID_OPEN_CONFIGURATION);
    }

    static std::string readBytes(const std::string& file) { return ScratchFolder::readBytes(file); }
    static void writeBytes(const std::string& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    /// Names of the files in the test's folder.
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_->folder())) names.push_back(entry.path().filename());
        return names;
    }

    /// Errors logged so far, and forgets them.
    std::vector<wxString> takeErrors() { return scratch_->takeErrors(); }

    std::vector<mainFrameGui::FileQuestion> questions;

private:
    std::optional<ScratchFolder> scratch_;
};

}  // namespace ondaris::testing
