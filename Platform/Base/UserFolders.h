// The user's folders on a freedesktop system: home, the configuration folder
// and the named user folders (Desktop, Documents, Downloads) that the user's
// folder settings ($XDG_CONFIG_HOME/user-dirs.dirs) may move. Paths carry no
// trailing '/'.
#pragma once

#include <string>
#include <vector>

namespace vex::platform {

// $HOME, else the home folder of the user's account; empty when neither.
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else home + "/.config"; empty
// without a home.
std::string ConfigHome();

enum class UserFolder { kDesktop, kDocuments, kDownload };

// The folder the user's folder settings name, else home + "/Desktop",
// "/Documents" or "/Downloads" (whether it exists or not); empty without a
// home.
std::string UserFolderPath(UserFolder which);

// The place folders, in this order and only those that exist: Desktop, home,
// Documents, Downloads.
std::vector<std::string> PlacePaths();

}  // namespace vex::platform
