#pragma once
// tarvik-open.exe as a whole:
//
//   tarvik-open.exe LINK               hands LINK's request to the downloader
//   tarvik-open.exe /register [/force] becomes the handler of the schemes
//   tarvik-open.exe /unregister        gives them up
//
// A link is opened as tarvik-cli --open opens it (cli/open.h), with the
// choice of %APPDATA%\Tarvik\config; nothing is shown when it was handed
// on. Anything that went wrong is shown in a message box with its reason;
// registering and unregistering show what they did. Each message goes to
// standard error too, where there is one (a console the program was started
// from, or a redirection). The exit status is tarvik-cli's (cli/run.h).

#include <string>
#include <vector>

namespace tarvik::open {

// `arguments` leaves out the program's name; `error` is why the command line
// could not be read, or empty.
int Run(const std::vector<std::string>& arguments, const std::string& error);

}  // namespace tarvik::open
