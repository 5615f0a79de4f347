#pragma once
// What opening a link needs of the platform: starting programs without a
// shell, the system's handler of an address, a message that a user without a
// terminal sees, the config file, and a plain HTTP POST for aria2's JSON-RPC.
// POSIX (posix_spawnp, xdg-open, notify-send) and Win32 (CreateProcessW,
// ShellExecuteW, a message box) implement it; all texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::cli {

// Runs `argv` (its first word looked up on PATH where it names no folder),
// never through a shell, and waits for it. True when it exits with status 0;
// else false with `reason` ("aria2c: exit status 7", "aria2c: not found").
// With `output`, standard output is kept there.
bool RunProgram(const std::vector<std::string>& argv, std::string& reason,
                std::string* output = nullptr);

// Hands `uri` to the system's handler of its scheme: xdg-open on Linux,
// ShellExecuteW on Windows. False with `reason` when it could not.
bool OpenWithSystem(const std::string& uri, std::string& reason);

// Tells the user `text` under `title` where a program started by a browser
// can be seen: a desktop notification through notify-send where there is
// one and standard error is no terminal (a user at a terminal has read it
// there); on Windows a message box where the program has neither a console
// nor standard error. Where neither can be had, nothing.
void ShowDesktopMessage(std::string_view title, std::string_view text);

// The config file's path ($XDG_CONFIG_HOME/tarvik/config, else
// ~/.config/tarvik/config; %APPDATA%\Tarvik\config); empty when neither the
// variable nor a home folder is known.
std::string ConfigPath();

enum class FileRead { Read, Missing, Failed };
// Reads the whole file `path`; Failed with `reason` set to "PATH: WHY".
FileRead ReadWholeFile(const std::string& path, std::string& text, std::string& reason);

// Sends `body` (JSON) to http://`host`:`port``path` and keeps the answer's
// status code and body. False with `reason` when no answer came.
bool HttpPost(const std::string& host, const std::string& port, const std::string& path,
              std::string_view body, int& status, std::string& answer, std::string& reason);

}  // namespace tarvik::cli
