/*
 * Lists the places for the voice name file in order of preference, then takes the first one that
 * can be used.
 */
#include "monitor/core/VoiceNameFile.h"

#include <unistd.h>

#include <filesystem>

#include "monitor/core/VoiceLines.h"

std::vector<std::string> VoiceNameFileCandidates(const VoiceNameFolders& folders) {
    std::vector<std::string> candidates{std::string("./") + kVoiceNameFile};
    for (const std::string* folder :
         {&folders.userConfig, &folders.program, &folders.installedData}) {
        // An empty folder joined with the file name would give the bare name, which looks in the
        // current folder again.
        if (!folder->empty()) {
            candidates.push_back((std::filesystem::path(*folder) / kVoiceNameFile).string());
        }
    }
    return candidates;
}

std::string FindVoiceNameFile(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        // With an error code the check does not throw for a bad path; it answers false and the
        // search goes on.
        std::error_code error;
        // A file that cannot be read would hide a good one further down the list.
        if (std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return {};
}
