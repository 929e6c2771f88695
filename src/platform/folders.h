#pragma once
// The three folders of the program: the application folder (where the
// binaries are; read-only is normal), the data folder (writable, per user:
// $DSH60_DATA, else $XDG_DATA_HOME/dsh60, else ~/.local/share/dsh60) and the
// private temporary folder (mode 0700 under TEMP/TMP/TMPDIR or /tmp).
// Folder strings end with exactly one "/".

#include <optional>
#include <string>

#include "platform/shared_file.h"

namespace platform {

std::string appFolder();
std::string dataFolder();   // created when missing
std::string tempFolder();   // created when missing, mode 0700
// Where this process writes its page files and their Style.css (every
// window's pages; the browser resolves links against this folder): a folder
// "pages-<pid>" of its own inside the temporary folder ("pages-<pid>-<n>"
// when a live run, in another pid namespace, holds that name). The run
// holds a lock on a file in it until it ends; the first call removes the
// page folders whose lock it can take.
std::string pageFolder();
void setAppFolder(const std::string& f);    // tests and start-up
void setDataFolder(const std::string& f);
void setTempFolder(const std::string& f);

// Joins a folder and a name, accepting "/" or "\" at the folder's end and
// mapping "\" in the name to "/".
std::string joinPath(const std::string& folder, const std::string& name);
// Exactly one trailing "/" and "/" separators.
std::string normalizeFolder(const std::string& folder);
// Finds `name` in `folder` ignoring case; nullopt when absent.
std::optional<std::string> findFile(const std::string& folder, const std::string& name);

// True when a file can be created in `folder` (tried with a temporary file).
bool folderWritable(const std::string& folder);

// The whole file as bytes; nullopt when it cannot be opened.
std::optional<std::string> readFileBytes(const std::string& path);

// Appends one line (CR LF added) to a Windows-1252 file with one write,
// opening and closing it per line; a file it makes is shared as the folder
// allows (platform/shared_file.h). Never throws.
WriteOutcome appendLineCp1252(const std::string& path, const std::string& utf8Line);

// The running executable's name without folder or extension ("dsh60").
std::string exeName();
void setExeName(const std::string& n);

}  // namespace platform
