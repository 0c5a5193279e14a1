// The speech library's paths as the program uses them: recording a name into a file (against the
// engines' own command-line tools on the same text), the time from startSpeakingString to the
// first block handed to the sound output, and memory while speaking a very long text.
// Besides the usual output, each result is written as a "key value" line to the file named by
// QUORAVELLIAN_BENCH_RESULTS; QUORAVELLIAN_BENCH_QUICK=1 takes fewer samples.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// Runs a program (looked up in PATH) to its end; false when it cannot start or fails.
bool RunProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

// Speaks 10 MB aloud for a bounded time (all of it would take days) and samples the resident
// memory; the baseline is taken with the text already in memory, as the caller holds it.
void BM_SpeakingMemory(benchmark::State& state, double seconds) {
    const std::string text = Prose(10 << 20);
    auto& synthesizer = Synthesizer(kFliteVoice);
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
    benchmark::Initialize(&argc, argv);
    Register();
    // The engines start once per process, as in the program before its first speech.
    Synthesizer(kFliteVoice);
    Synthesizer(kEspeakVoice);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WriteResults();
    fs::remove_all(Scratch());
    return 0;
}
