// The speech library's paths as the program uses them: recording a name into a file (against the
// engines' own command-line tools on the same text), the time from startSpeakingString to the
// first block handed to the sound output, silences that the sound output adds to speech aloud, and
// memory while speaking a very long text.
// Besides the usual output, each result is written as a "key value" line to the file named by
// QUORAVELLIAN_BENCH_RESULTS; QUORAVELLIAN_BENCH_QUICK=1 takes fewer samples.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Speech.h"
#include "SpeechObservation.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFliteVoice = "flite/rms";
constexpr const char* kEspeakVoice = "espeak-ng/gmw/en";
constexpr double kProgramPollSeconds = 0.1;  // as the program waits for a recording

bool Quick() {
    const char* quick = std::getenv("QUORAVELLIAN_BENCH_QUICK");
    return quick && *quick && std::string(quick) != "0";
}

std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// English prose of exactly the given size in bytes.
std::string Prose(std::size_t bytes) {
    static const std::string kSentences =
        "The harbour lights came on one by one as the ferry turned toward the pier. "
        "Nobody on deck said a word, though everyone had something to say. "
        "At seven o'clock the market closed, and the stalls were folded away for the night. "
        "She counted twenty-three boats, then lost count and started again. ";
    std::string text;
    text.reserve(bytes + kSentences.size());
    while (text.size() < bytes) text += kSentences;
    text.resize(bytes);
    return text;
}

// A recording name of 251 characters, the longest that takes ".aif" within a file name's limit.
std::string RecordingName() {
    std::string name = Prose(251);
    std::replace(name.begin(), name.end(), '.', ' ');
    std::replace(name.begin(), name.end(), '\'', ' ');
    name.back() = 'x';
    return name;
}

NSSpeechSynthesizerMBS& Synthesizer(const char* voice) {
    static std::map<std::string, NSSpeechSynthesizerRef> synthesizers;
    auto& synthesizer = synthesizers[voice];
    if (!synthesizer) {
        synthesizer = std::make_shared<NSSpeechSynthesizerMBS>();
        synthesizer->Constructor();
        if (!synthesizer->setVoice(voice)) std::fprintf(stderr, "speech_bench: no voice %s\n", voice);
    }
    return *synthesizer;
}

fs::path Scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "quoravellian-bench.XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    return folder;
}

// Starts a program (looked up in PATH) with its output into the file; -1 when it cannot start.
pid_t Spawn(std::vector<std::string> arguments, const std::string& stdoutPath) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool Ended(pid_t child) {
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program (looked up in PATH) to its end; false when it cannot start or fails.
bool RunProgram(std::vector<std::string> arguments) { return Ended(Spawn(std::move(arguments), "/dev/null")); }

// Times each iteration with the given action, records the median under the key.
template <typename Action>
void Measure(benchmark::State& state, const std::string& key, Action action) {
    std::vector<double> samples;
    for (auto _ : state) {
        const double seconds = action();
        if (seconds < 0) {
            state.SkipWithError("the measured action failed");
            return;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    const double median = Median(samples);
    state.counters["median_ms"] = median * 1e3;
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end()) * 1e3;
    Results()[key] = median * 1e3;
}

// Recording as the program does it: start, then ask every pollSeconds whether it has ended.
double RecordWithLibrary(const char* voice, double pollSeconds) {
    auto& synthesizer = Synthesizer(voice);
    const fs::path file = Scratch() / (RecordingName() + ".aif");
    const auto start = Clock::now();
    if (!synthesizer.startSpeakingString(RecordingName(), PathToFolderItemMBS(file.string()))) return -1;
    while (synthesizer.isSpeaking()) DelayMBS(pollSeconds);
    const auto end = Clock::now();
    const bool written = fs::exists(file);
    fs::remove(file);
    return written ? Seconds(start, end) : -1;
}

double RecordWithTool(std::vector<std::string> command) {
    const auto start = Clock::now();
    const bool ran = RunProgram(std::move(command));
    const auto end = Clock::now();
    fs::remove(Scratch() / "tool.wav");
    return ran ? Seconds(start, end) : -1;
}

std::vector<std::string> FliteCommand() {
    return {"flite", "-voice", "rms", "-t", RecordingName(), "-o", (Scratch() / "tool.wav").string()};
}

std::vector<std::string> EspeakCommand() {
    return {"espeak-ng", "-v", "en", "-w", (Scratch() / "tool.wav").string(), RecordingName()};
}

// Speaks the text aloud and returns the seconds until its first block reached the output.
double FirstBlockDelay(const char* voice, const std::string& text) {
    std::mutex mutex;
    std::condition_variable delivered;
    std::optional<Clock::time_point> firstBlock;
    _SetFirstBlockObserver([&](Clock::time_point at) {
        std::lock_guard lock(mutex);
        firstBlock = at;
        delivered.notify_all();
    });
    auto& synthesizer = Synthesizer(voice);
    const auto start = Clock::now();
    synthesizer.startSpeakingString(text);
    std::unique_lock lock(mutex);
    delivered.wait_for(lock, std::chrono::seconds(20), [&] { return firstBlock.has_value(); });
    lock.unlock();
    synthesizer.stopSpeaking();
    _SetFirstBlockObserver({});
    return firstBlock ? Seconds(start, *firstBlock) : -1;
}

constexpr int kRecordingRate = 16000;  // flite rms's own rate

std::vector<std::int16_t> ReadSamples(const fs::path& file, std::size_t skipBytes = 0) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(std::streamoff(skipBytes));
    std::vector<std::int16_t> samples;
    for (std::int16_t sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);) samples.push_back(sample);
    return samples;
}

// The samples of a 16-bit mono WAV file: its chunks are walked to the "data" chunk.
std::vector<std::int16_t> ReadWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char id[4];
    std::uint32_t size = 0;
    in.seekg(12);
    while (in.read(id, 4) && in.read(reinterpret_cast<char*>(&size), 4)) {
        if (std::string(id, 4) == "data") return ReadSamples(file, std::size_t(in.tellg()));
        in.seekg(size + (size & 1), std::ios::cur);
    }
    return {};
}

// The longest stretch of near-silence between the first and the last sound, in milliseconds.
double LongestSilenceMs(const std::vector<std::int16_t>& samples) {
    constexpr int kQuiet = 64;
    std::optional<std::size_t> lastLoud;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) <= kQuiet) continue;
        if (lastLoud) longest = std::max(longest, i - *lastLoud);
        lastLoud = i;
    }
    return lastLoud ? 1e3 * double(longest) / kRecordingRate : -1;
}

// Speaks the text aloud while a recorder listens on the sound server's null sink; the recorder
// starts first, as an idle null sink would hold the first writes back.
double LongestSilenceAloudMs(const std::string& text) {
    const fs::path recording = Scratch() / "aloud.raw";
    const pid_t recorder = Spawn({"parec", "--latency-msec=20", "-d", "nul.monitor", "--format=s16le",
                                  "--rate=" + std::to_string(kRecordingRate), "--channels=1"},
                                 recording.string());
    if (recorder <= 0) return -1;
    const auto recorded = [&] {
        std::error_code error;
        return fs::file_size(recording, error) > 0 && !error;
    };
    for (int tries = 0; tries < 100 && !recorded(); ++tries) DelayMBS(0.05);
    auto& synthesizer = Synthesizer(kFliteVoice);
    synthesizer.startSpeakingString(text);
    while (synthesizer.isSpeaking()) DelayMBS(0.05);
    DelayMBS(0.3);
    kill(recorder, SIGTERM);
    waitpid(recorder, nullptr, 0);
    const double longest = LongestSilenceMs(ReadSamples(recording));
    fs::remove(recording);
    return longest;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void BM_RecordLibrary(benchmark::State& state, const char* voice, const std::string& key) {
    Measure(state, key, [&] { return RecordWithLibrary(voice, kProgramPollSeconds); });
}

void BM_RecordLibraryFinePoll(benchmark::State& state, const char* voice, const std::string& key) {
    Measure(state, key, [&] { return RecordWithLibrary(voice, 0.001); });
}

void BM_RecordTool(benchmark::State& state, std::vector<std::string> (*command)(), const std::string& key) {
    Measure(state, key, [&] { return RecordWithTool(command()); });
}

void BM_FirstBlock(benchmark::State& state, const char* voice, std::size_t bytes, const std::string& key) {
    const std::string text = Prose(bytes);
    Measure(state, key, [&] { return FirstBlockDelay(voice, text); });
}

// The longest silence heard while speaking prose aloud, beside the longest in flite's own rendering
// of the same text into a file: a gap that only the first shows is added by the sound output.
void BM_AddedSilence(benchmark::State& state, std::size_t bytes) {
    const fs::path textFile = Scratch() / "silence.txt";
    const fs::path wavFile = Scratch() / "silence.wav";
    std::ofstream(textFile) << Prose(bytes);
    for (auto _ : state) {
        const bool rendered = RunProgram({"flite", "-voice", "rms", "-f", textFile.string(), "-o", wavFile.string()});
        const double tool = rendered ? LongestSilenceMs(ReadWav(wavFile)) : -1;
        const double aloud = LongestSilenceAloudMs(Prose(bytes));
        if (tool < 0 || aloud < 0) {
            state.SkipWithError("nothing was heard (is a sound server with a null sink running?)");
            return;
        }
        state.counters["aloud_ms"] = aloud;
        state.counters["tool_file_ms"] = tool;
        Results()["silence_aloud_ms"] = aloud;
        Results()["silence_tool_ms"] = tool;
        Results()["silence_text_bytes"] = double(bytes);
    }
}

// Speaks 10 MB aloud for a bounded time (all of it would take days) and samples the resident
// memory; the baseline is taken with the text already in memory, as the caller holds it, and with
// the engine and the sound output loaded (they load when they are first used).
void BM_SpeakingMemory(benchmark::State& state, double seconds) {
    const std::string text = Prose(10 << 20);
    auto& synthesizer = Synthesizer(kFliteVoice);
    synthesizer.startSpeakingString("Ready.");
    while (synthesizer.isSpeaking()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto _ : state) {
        const long before = ResidentKiB();
        long peak = before;
        synthesizer.startSpeakingString(text);
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && synthesizer.isSpeaking()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            peak = std::max(peak, ResidentKiB());
        }
        const long last = ResidentKiB();
        synthesizer.stopSpeaking();
        state.counters["rss_before_mb"] = before / 1024.0;
        state.counters["rss_peak_mb"] = peak / 1024.0;
        state.counters["growth_mb"] = (peak - before) / 1024.0;
        state.counters["growth_last_mb"] = (last - before) / 1024.0;
        Results()["speak10mb_rss_before_mb"] = before / 1024.0;
        Results()["speak10mb_growth_mb"] = (peak - before) / 1024.0;
        Results()["speak10mb_growth_last_mb"] = (last - before) / 1024.0;
        Results()["speak10mb_seconds"] = seconds;
    }
}

void Register() {
    const int recordRuns = Quick() ? 3 : 7;
    const int latencyRuns = Quick() ? 3 : 7;
    const double memorySeconds = Quick() ? 8 : 25;
    // Several pieces of text, so several of the engine's pauses between them (about 65 ms of audio
    // a byte): about 35 s or 60 s of speech.
    const std::size_t silenceBytes = Quick() ? 520 : 900;
    auto timed = [](benchmark::internal::Benchmark* b, int runs) {
        b->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    timed(benchmark::RegisterBenchmark("Rec/flite_rms/tool", BM_RecordTool, FliteCommand, "rec_flite_tool_ms"),
          recordRuns);
    timed(benchmark::RegisterBenchmark("Rec/flite_rms/library_poll_0.1s", BM_RecordLibrary, kFliteVoice,
                                       "rec_flite_library_ms"),
          recordRuns);
    timed(benchmark::RegisterBenchmark("Rec/flite_rms/library_poll_1ms", BM_RecordLibraryFinePoll, kFliteVoice,
                                       "rec_flite_library_fine_ms"),
          recordRuns);
    timed(benchmark::RegisterBenchmark("Rec/espeak_en/tool", BM_RecordTool, EspeakCommand, "rec_espeak_tool_ms"),
          recordRuns);
    timed(benchmark::RegisterBenchmark("Rec/espeak_en/library_poll_0.1s", BM_RecordLibrary, kEspeakVoice,
                                       "rec_espeak_library_ms"),
          recordRuns);
    timed(benchmark::RegisterBenchmark("Rec/espeak_en/library_poll_1ms", BM_RecordLibraryFinePoll, kEspeakVoice,
                                       "rec_espeak_library_fine_ms"),
          recordRuns);
    for (auto [engine, voice] : {std::pair{"flite_rms", kFliteVoice}, std::pair{"espeak_en", kEspeakVoice}})
        for (auto [label, bytes] : {std::pair{"1KB", 1u << 10}, std::pair{"100KB", 100u << 10},
                                    std::pair{"1MB", 1u << 20}})
            timed(benchmark::RegisterBenchmark(("FirstBlock/" + std::string(engine) + "/" + label).c_str(),
                                               BM_FirstBlock, voice, std::size_t(bytes),
                                               "first_block_" + std::string(engine) + "_" + label + "_ms"),
                  latencyRuns);
    benchmark::RegisterBenchmark("AddedSilence/flite_rms", BM_AddedSilence, silenceBytes)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("SpeakingMemory/flite_rms/10MB", BM_SpeakingMemory, memorySeconds)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}

void WriteResults() {
    const char* path = std::getenv("QUORAVELLIAN_BENCH_RESULTS");
    if (!path || !*path) return;
    std::ofstream out(path);
    for (const auto& [key, value] : Results()) out << key << ' ' << value << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    RuntimeInit({"Quoravellian", "quoravellian", ""});
    benchmark::Initialize(&argc, argv);
    Register();
    // One synthesizer a voice for the whole process, as the program's window has; each engine
    // loads when it first speaks, in the first run of a benchmark.
    Synthesizer(kFliteVoice);
    Synthesizer(kEspeakVoice);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WriteResults();
    fs::remove_all(Scratch());
    return 0;
}
