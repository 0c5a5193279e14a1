/*
 * Lets the speech tests observe results from outside the synthesizer: time spent waiting for
 * silence, the format and loudness of a written AIFF, the exact set of names in a folder, and a
 * text long enough to keep an engine busy. It also compiles an empty shared library with the
 * system C++ compiler. None of these helpers throw on a failed read or compile; they report it
 * through their return value.
 */
#include "SpeechTestSupport.h"

#include <sndfile.h>

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <vector>

double WaitWhileSpeaking(const NSSpeechSynthesizerMBS& synthesizer, double timeoutSeconds) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (synthesizer.isSpeaking() && elapsed() < timeoutSeconds) DelayMBS(0.01);
    return elapsed();
}

AiffContent ReadAiff(const std::filesystem::path& path) {
    AiffContent content;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // An unopenable file leaves readable false and every other field zero.
    if (!file) return content;
    content.readable = true;
    content.majorFormat = info.format & SF_FORMAT_TYPEMASK;
    content.subtype = info.format & SF_FORMAT_SUBMASK;
    content.channels = info.channels;
    // Frames divided by sample rate, e.g. 44100 frames at 22050 Hz give 2.0 seconds; a zero rate
    // gives 0 instead of dividing by zero.
    content.seconds = info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
    std::vector<short> samples(4096);
    sf_count_t read;
    // Reads 4096 samples at a time and keeps the largest absolute value; widening to int first
    // lets abs(-32768) give 32768, which a short cannot hold.
    while ((read = sf_read_short(file, samples.data(), sf_count_t(samples.size()))) > 0)
        for (sf_count_t i = 0; i < read; ++i) content.peak = std::max(content.peak, std::abs(int(samples[i])));
    sf_close(file);
    return content;
}

std::string FolderListing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    std::string listing;
    // The std::set sorts and removes duplicates, so {"b", "a"} yields "a|b" and an empty folder
    // yields "".
    for (const auto& name : names) listing += (listing.empty() ? "" : "|") + name;
    return listing;
}

std::string LongText() {
    std::string text;
    // The sentence has 75 characters, so the text has 3000 and substr(0, 600) keeps exactly eight
    // sentences.
    for (int i = 0; i < 40; ++i) text += "This sentence is spoken again and again, so that the speech takes a while. ";
    return text;
}

std::string BuildEmptyLibrary(const std::filesystem::path& folder, const std::string& soname) {
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::MergedChannels);
    // Compiles /dev/null as C++ into a shared object carrying the given soname, so it loads under
    // that name but defines no functions.
    compiler.start("c++", {"-shared", "-fPIC", "-x", "c++", "/dev/null", QString::fromStdString("-Wl,-soname," + soname),
                           "-o", QString::fromStdString((folder / soname).string())});
    // Waits at most 60 seconds; a failed start or a timeout returns QProcess's error string
    // instead of compiler output.
    if (!compiler.waitForFinished(60000)) return "c++ did not run: " + compiler.errorString().toStdString();
    if (compiler.exitStatus() != QProcess::NormalExit || compiler.exitCode() != 0)
        return compiler.readAll().toStdString();
    return {};
}
