// Reading the screen back in GUI tests.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace ward::test {

// The pixels of a screen rectangle, read through GDK, which the toolkit has
// loaded (the toolkit's own screen DC cannot be read under GTK 3); an
// invalid image when they cannot be read.
wxImage grab_screen(const wxRect& r);

}  // namespace ward::test
