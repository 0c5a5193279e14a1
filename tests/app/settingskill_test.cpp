// The settings file when the program is killed in the middle of writing it: always one whole
// line, the old one or the new one, and no temporary files piling up beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QProcess>

#include "PrefClass.h"
#include "Speech.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWriterFlag = "QUORAVELLIAN_SETTINGS_WRITER";
constexpr const char* kWriting = "writing";

fs::path SettingsFolder() { return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Ostrel Utilities" / "Quoravellian"; }
fs::path SettingsFile() { return SettingsFolder() / "Quoravellian.txt"; }

// A path near the system's limit, so that one write takes several blocks.
std::string LongPath() {
    std::string path;
    for (int i = 0; i < 15; ++i) path += "/" + std::string(250, static_cast<char>('a' + i));
    return path;
}
const std::string kShortPath = "/s";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> OtherEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SettingsFolder()))
        if (entry.path() != SettingsFile()) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// Run in a second process by the test below: writes the settings until it is killed.
TEST(SettingsWriter, DISABLED_WritesUntilKilled) {
    if (!std::getenv(kWriterFlag)) GTEST_SKIP() << "only run as the process that is killed";
    auto store = std::make_shared<PrefClass>();
    const FolderItemRef paths[] = {PathToFolderItemMBS(LongPath()), PathToFolderItemMBS(kShortPath)};
    for (unsigned long long i = 0;; ++i) {
        store->mSaveFolder = paths[i % 2];
        store->WriteData();
        if (i == 0) {
            std::printf("%s\n", kWriting);
            std::fflush(stdout);
        }
    }
}

TEST(SettingsFile, KilledWhileWritingKeepsOneWholeLine) {
    const std::string lines[] = {LongPath() + "\n", kShortPath + "\n"};
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> microseconds(0, 20000);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kWriterFlag, "1");

    constexpr int kKills = 40;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess writer;
        writer.setProcessEnvironment(environment);
        writer.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=SettingsWriter.*"});
        ASSERT_TRUE(writer.waitForStarted());
        QByteArray output;
        while (!output.contains(kWriting) && writer.waitForReadyRead(20000)) output += writer.readAllStandardOutput();
        ASSERT_TRUE(output.contains(kWriting)) << output.toStdString();
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());

        const std::string content = ReadAll(SettingsFile());
        ASSERT_TRUE(content == lines[0] || content == lines[1])
            << "after kill " << kill << ": " << content.size() << " bytes";
        // A kill between linking the finished temporary and renaming it leaves it behind; the
        // next write removes it, so at most the last kill's one is there.
        EXPECT_LE(OtherEntries().size(), 1u) << "after kill " << kill;
    }
    auto store = std::make_shared<PrefClass>();
    store->mSaveFolder = PathToFolderItemMBS(kShortPath);
    store->WriteData();
    EXPECT_EQ(ReadAll(SettingsFile()), lines[1]);
    EXPECT_EQ(OtherEntries(), std::vector<std::string>{});
}

TEST(SettingsFile, TheNextWriteRemovesATemporaryLeftByAKill) {
    auto store = std::make_shared<PrefClass>();
    store->mSaveFolder = PathToFolderItemMBS(kShortPath);
    store->WriteData();
    const std::vector<std::string> kept{"Quoravellian.txt.bak", "Quoravellian.txt.a-b_cd", "notes.txt"};
    for (const auto& name : kept) std::ofstream(SettingsFolder() / name) << "kept";
    std::ofstream(SettingsFolder() / "Quoravellian.txt.xQ3mZk") << "/left/by/a/kill\n";

    store->WriteData();
    auto others = OtherEntries();
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<std::string>{"Quoravellian.txt.a-b_cd", "Quoravellian.txt.bak", "notes.txt"}));
    EXPECT_EQ(ReadAll(SettingsFile()), kShortPath + "\n");
}
