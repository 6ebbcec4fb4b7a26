#pragma once
// Where the voice name file is looked for: the current folder first, then the user's
// configuration folder, then beside the program, then the installed data folder.

#include <string>
#include <vector>

struct VoiceNameFolders {
    std::string userConfig;     // $XDG_CONFIG_HOME/Mirrendel; empty to skip
    std::string program;        // the folder of the running program; empty to skip
    std::string installedData;  // <prefix>/share/korvalis; empty to skip
};

// KORVADAT.INI in each folder, in the order it is looked for; the current folder's is
// "./KORVADAT.INI" so that it follows the working folder.
[[nodiscard]] std::vector<std::string> VoiceNameFileCandidates(const VoiceNameFolders& folders);

// The first candidate that is a readable regular file; empty when none is.
[[nodiscard]] std::string FindVoiceNameFile(const std::vector<std::string>& candidates);
