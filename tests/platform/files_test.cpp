#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory made the current one for the test's lifetime.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/platform-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Leave the directory before removing it, so the process is not left in one that no longer
        // exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static void touch(const fs::path& p, const std::string& content = "x") {
        // A bare file name has an empty parent path, so the current directory stands in for it.
        fs::create_directories(p.parent_path().empty() ? "." : p.parent_path());
        std::ofstream(p) << content;
    }
    fs::path dir_;
    fs::path old_;
};

TEST_F(ScratchDir, ResolvesWindowsPathsComponentByComponentWithoutCase) {
    touch("Data/VscrBar.mbf");
    touch("Saves/TovanTrial20.Sav");
    touch(dir_ / "\xE9\x9F\xB3/a.wav");  // UTF-8 "音"
    EXPECT_EQ(plat::resolvePath("data\\vscrbar.MBF").value(), "Data/VscrBar.mbf");
    EXPECT_EQ(plat::resolvePath("SAVES\\tovantrial20.sav").value(), "Saves/TovanTrial20.Sav");
    EXPECT_EQ(plat::resolvePath("\x89\xB9\\A.WAV").value(), "\xE9\x9F\xB3/a.wav");  // CP932 "音"
    // Missing parts stay as written, so the path can name a file to create.
    EXPECT_EQ(plat::resolvePath("Saves\\Tovan1.Sav").value(), "Saves/Tovan1.Sav");
    EXPECT_EQ(plat::resolvePath(dir_.string() + "/DATA/vscrbar.mbf").value(), (dir_ / "Data/VscrBar.mbf").string());
    EXPECT_TRUE(plat::fileExists("DATA\\VSCRBAR.MBF"));
    // It exists, but it is a directory and does not count as a file.
    EXPECT_FALSE(plat::fileExists("Data"));
    // A lone lead byte cannot be decoded, so there is no path at all, unlike a path that is merely
    // missing.
    EXPECT_FALSE(plat::resolvePath("\x83").has_value());
}

TEST_F(ScratchDir, FileReadsSeeksAndReportsItsDosDate) {
    touch("a.bin", "0123456789");
    const std::time_t stamp = 1700000000;  // 2023-11-14 22:13:20 UTC
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "a.bin", times, 0), 0);

    plat::File f = plat::File::openRead("A.BIN");
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.size(), 10);
    EXPECT_EQ(f.seek(4), 4);
    std::uint8_t buf[16] {};
    // From offset 4 of 10 bytes, 6 remain; the read comes back short and does not fail.
    EXPECT_EQ(f.read(buf, sizeof buf), 6);
    EXPECT_EQ(buf[0], '4');
    EXPECT_EQ(f.dosDateTime(), plat::toDosDateTime(stamp));

    std::tm tm {};
    ::localtime_r(&stamp, &tm);
    const auto dos = static_cast<std::uint32_t>(plat::toDosDateTime(stamp));
    // The top seven bits count years from 1980 while tm_year counts from 1900: 2023 is 123, stored
    // as 43. Month, day and hour follow in 4, 5 and 5 bits. The comparison uses local time, so it
    // holds in whatever zone the test runs.
    EXPECT_EQ(dos >> 25, static_cast<unsigned>(tm.tm_year - 80));
    EXPECT_EQ((dos >> 21) & 15, static_cast<unsigned>(tm.tm_mon + 1));
    EXPECT_EQ((dos >> 16) & 31, static_cast<unsigned>(tm.tm_mday));
    EXPECT_EQ((dos >> 11) & 31, static_cast<unsigned>(tm.tm_hour));
    EXPECT_EQ(plat::toDosDateTime(0), -1);  // before 1980

    plat::File moved = std::move(f);
    EXPECT_FALSE(f.valid());
    EXPECT_TRUE(moved.valid());
    EXPECT_FALSE(plat::File::openRead("missing.bin").valid());
}

TEST_F(ScratchDir, AtomicWriteReplacesWholeOrKeepsTheOldFile) {
    const std::uint8_t v1[] = {1, 2, 3};
    const std::uint8_t v2[] = {4, 5};
    fs::create_directory("Saves");
    ASSERT_TRUE(plat::writeFileAtomically("Saves\\s.sav", v1));
    // Another spelling of the same file, with shorter content: a plain overwrite without
    // truncation would leave the old third byte behind.
    ASSERT_TRUE(plat::writeFileAtomically("saves\\S.SAV", v2));
    EXPECT_EQ(plat::readWholeFile("Saves\\s.sav"), (std::vector<std::uint8_t> {4, 5}));
    // A missing directory is not created on the way; the write just fails.
    EXPECT_FALSE(plat::writeFileAtomically("NoDir\\s.sav", v1));
    EXPECT_FALSE(fs::exists("NoDir"));
}

TEST(Dialogs, ScopedSinkRecordsAndRestores) {
    plat::RecordingDialogs outer;
    plat::ScopedDialogs useOuter(outer);
    {
        // This scope ends before the next message, which puts the outer sink back in place.
        plat::RecordingDialogs inner;
        inner.answers.push_back(plat::Answer::Cancel);
        plat::ScopedDialogs useInner(inner);
        plat::dialogs().showMessage("one");
        EXPECT_EQ(plat::dialogs().askOkCancel("t", "q"), plat::Answer::Cancel);
        // The queued Cancel has been used up, and an empty queue answers Ok.
        EXPECT_EQ(plat::dialogs().askOkCancel("t", "q"), plat::Answer::Ok);
        EXPECT_EQ(inner.messages, std::vector<std::string> {"one"});
    }
    plat::dialogs().showMessage("two");
    EXPECT_EQ(outer.messages, std::vector<std::string> {"two"});
}

TEST(Dialogs, TheProgramsBoxesRunTheirHooksAroundEachBox) {
    // Headless (the dummy video driver), so no box shows and a question is
    // cancelled; the hooks still run, in order, once each per box.
    plat::ProgramDialogs boxes("title");
    std::vector<std::string> log;
    boxes.BeforeBox = [&] { log.push_back("before"); };
    boxes.AfterBox = [&] { log.push_back("after"); };
    const plat::ScopedDialogs scope(boxes);
    plat::dialogs().showMessage("one");
    EXPECT_EQ(plat::dialogs().askOkCancel("t", "q"), plat::Answer::Cancel);
    EXPECT_EQ(log, (std::vector<std::string> {"before", "after", "before", "after"}));
    // Without hooks the boxes still show.
    plat::ProgramDialogs bare("title");
    bare.showMessage("two");
}

}  // namespace
