#pragma once
// Making Tarvik the system's handler of the four link schemes (thunder,
// flashget, qqdl, fs2you), when the user asks for it, and undoing that.
//
// Linux: tarvik-open.desktop (installed with tarvik-cli) lists no type, so
// that being installed handles nothing. Registering makes it the default
// application of x-scheme-handler/SCHEME through `xdg-mime default`, and
// associates it with the type in [Added Associations] of the user's
// mimeapps.list. The user's defaults it replaced are kept in
// $XDG_CONFIG_HOME/tarvik/previous-handlers; unregistering takes
// tarvik-open.desktop out of the user's mimeapps.list (defaults and
// associations) and gives each scheme it still handles back to the defaults
// kept, or to none, and leaves a default that the user has since given to
// another program, and every other association, as they are.
//
// Windows: HKEY_CURRENT_USER\Software\Classes\SCHEME with "URL Protocol", a
// description, DefaultIcon and shell\open\command running tarvik-open.exe.
// A scheme that another program handles is replaced only with `force`; it
// is named in the report either way. The values registering writes over are
// kept under HKEY_CURRENT_USER\Software\Tarvik\Replaced handlers\SCHEME.
// Unregistering touches only schemes whose command is still Tarvik's: each
// value registering wrote that nobody changed since gets back what it
// replaced, or goes where it replaced nothing.

#include <string>
#include <vector>

namespace tarvik::cli {

// Each appends one line per scheme to `report` saying what was found and
// done, and false when something could not be done (its line says why).
// `force` matters on Windows only: on Linux the defaults replaced are kept
// and come back on unregistering.
bool RegisterHandler(bool force, std::vector<std::string>& report);
bool UnregisterHandler(std::vector<std::string>& report);

// The scheme names, in the order of the link fields.
std::vector<std::string> HandledSchemes();

}  // namespace tarvik::cli
