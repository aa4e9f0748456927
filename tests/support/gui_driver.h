// Driving dialogs in GUI tests: steps run one after the other on the GUI
// thread from inside the modal loop in force, a test wxApp started by the
// test main (gui_driver.cpp), and lookups of windows by type and name.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/modalhook.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace ward::test {

// One action on the GUI thread.  A step returning false is not ready yet (the
// window it waits for is not shown) and is tried again on the next turn.
struct step {
  template <class F>
  step(F f) {  // NOLINT: steps are written as plain lambdas
    if constexpr (std::is_same_v<decltype(f()), bool>)
      run = std::move(f);
    else
      run = [f] {
        f();
        return true;
      };
  }
  std::function<bool()> run;
};

// Queues the steps.  Each step is queued before the one before it runs, so
// a step that opens a nested modal window hands over to the next step inside
// that window's loop.  Steps left when the driver goes away are dropped.
class driver {
 public:
  explicit driver(std::vector<step> steps);
  ~driver();
  // Steps that ran.
  int ran() const;
  int total() const { return total_; }

 private:
  struct state;
  std::shared_ptr<state> state_;
  int total_;
};

// Runs the steps inside d's modal loop and returns its result.  A dialog
// still open after the last step fails the test and ends with -99.
int run_modal(wxDialog& d, std::vector<step> steps);
// Runs the steps while f (which opens modal windows itself) runs.
void run_with(const std::function<void()>& f, std::vector<step> steps);

// A step that waits until a window of type T is shown and then acts on it.
template <class T>
step on(std::function<void(T*)> act) {
  return step([act]() -> bool {
    T* w = nullptr;
    for (wxWindow* t : wxTopLevelWindows)
      if (T* c = dynamic_cast<T*>(t))
        if (c->IsShown()) w = c;
    if (!w) return false;
    act(w);
    return true;
  });
}

// The newest shown top-level window of type T, or nullptr.
template <class T>
T* find_top() {
  T* found = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (T* t = dynamic_cast<T*>(w))
      if (t->IsShown()) found = t;
  return found;
}

// The modal windows opened while it lives, innermost last, and how many
// were opened in all.  It sees the GTK choosers too, which stand in no list
// of top-level windows.
class modal_watch : public wxModalDialogHook {
 public:
  modal_watch() { Register(); }
  ~modal_watch() override { Unregister(); }
  std::vector<wxDialog*> open;
  int entered = 0;
  // The innermost modal window when it is of type T, else nullptr.
  template <class T>
  T* innermost() const {
    T* w = open.empty() ? nullptr : dynamic_cast<T*>(open.back());
    return w && w->IsModal() ? w : nullptr;
  }

 protected:
  int Enter(wxDialog* d) override {
    open.push_back(d);
    ++entered;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { open.pop_back(); }
};

wxWindow* child(wxWindow* top, const wxString& name);
// A button press, Enter in a text field, the close box.
void click(wxWindow* top, const wxString& name);
void press_enter(wxWindow* top, const wxString& name);
// The Escape key as the dialog's keyboard hook receives it.
void press_escape(wxWindow* top);
void close_box(wxWindow* top);
// Shown top-level windows.
int shown_windows();

// The results of two fresh dialogs of type D (no parent), one ended by the
// named button, the other by its close box.
template <class D>
std::pair<int, int> button_and_close_box(const wxString& button) {
  std::pair<int, int> r;
  {
    D d(nullptr);
    r.first = run_modal(d, {[&] { click(&d, button); }});
  }
  D d(nullptr);
  r.second = run_modal(d, {[&] { close_box(&d); }});
  return r;
}

// Reads a screen rectangle back through GDK, which the toolkit has loaded
// (the toolkit's own screen DC cannot be read under GTK 3); an invalid image
// when that fails.
wxImage grab_screen(const wxRect& r);
// Shows d modally until it has been drawn and returns its picture (saved
// as file in $WARD_SCREENSHOTS when set); invalid when the screen cannot
// be read.
wxImage shoot(wxDialog& d, const char* file);
// The colour a little inside the left edge of d's child, as shot shows it.
wxColour colour_at(const wxImage& shot, wxDialog& d, const char* name);

}  // namespace ward::test
