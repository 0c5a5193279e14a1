// Helpers shared by the speech library's tests.
#pragma once

#include <filesystem>
#include <string>

#include "Speech.h"

// Waits while the synthesizer speaks, at most timeoutSeconds; the seconds it waited.
double WaitWhileSpeaking(const NSSpeechSynthesizerMBS& synthesizer, double timeoutSeconds);

struct AiffContent {
    bool readable = false;
    int majorFormat = 0;
    int subtype = 0;
    int channels = 0;
    double seconds = 0;
    int peak = 0;  // the largest absolute sample
};
AiffContent ReadAiff(const std::filesystem::path& path);

// The names in a folder, sorted and joined by "|".
std::string FolderListing(const std::filesystem::path& folder);

// A text that takes several seconds to synthesize and many more to speak.
std::string LongText();

// Builds an empty shared library under the name in the folder, with the C++ compiler: a stand-in
// that a program finds under that name but that lacks every function. Empty when it is built, else
// the compiler's words.
std::string BuildEmptyLibrary(const std::filesystem::path& folder, const std::string& soname);
