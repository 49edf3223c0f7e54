// The floor for the program's start-up: a wxWidgets program that shows one
// empty frame and nothing else, started and watched the way bench/window_start.py
// starts and watches the real program (its title is what that script looks for).
#include <wx/app.h>
#include <wx/frame.h>

class BareFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Ondaris 2.0 (bare wxFrame)", wxDefaultPosition, wxSize(1024, 700));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareFrameApp);
