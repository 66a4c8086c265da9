// Locating the data files over a scratch "hard disk" and scratch "discs"
// named by a mount table: which paths result, which messages and requests
// appear, and how a request retries.
#include <cstdio>

#include "shell/strings.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace shell_text;

// Where each file lies in a case. An archive on the disk is damaged in two
// ways: cut short (its index at the end is lost), or random bytes.
enum class At { Disk, Disc1, Disc2, Nowhere, DiskTruncated, DiskRandom };

// One row of the table: where the five files lie and which answers the dialogs give, then the
// expected result, paths and dialog texts. A path in front of which "bare:" stands is expected as
// the plain file name, without a directory.
struct Layout {
    const char* name;
    At scenario, main, images, voices, music;
    std::vector<plat::Answer> answers;
    bool result;
    // Expected paths: "" empty, "base:", "disc1:" or "disc2:" in front of the name.
    const char* bmx;
    const char* vpk;
    const char* wsm;
    std::vector<std::string> messages;
    std::vector<std::string> questions;  // the texts asked, in order
};

class DataFiles : public ShellFixture {
protected:
    // The order in the mount table is the order of the drives, so disc2 stands for the second
    // drive.
    DataFiles() { writeMounts({disc1.path(), disc2.path()}); }

    // The two installed archives are real ones; the other files only exist.
    void place(At at, const char* name) {
        const bool archive = std::string_view(name).ends_with(".SCB") || std::string_view(name).ends_with(".ARC");
        std::vector<std::uint8_t> bytes;
        if (archive) {
            tools::ArcWriter arc;
            arc.add("FlgTbl", std::vector<std::uint8_t>(64, 1));
            bytes = arc.build();
        } else {
            bytes = {'x'};
        }
        if (at == At::DiskTruncated) bytes.resize(bytes.size() - 4);
        if (at == At::DiskRandom) {
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
        }
        switch (at) {
        case At::Disk:
        case At::DiskTruncated:
        case At::DiskRandom: scratch.write(name, bytes); break;
        case At::Disc1: disc1.write(name, bytes); break;
        case At::Disc2: disc2.write(name, bytes); break;
        case At::Nowhere: break;
        }
    }

    // Turns a table path into a real one, which needs the form because BaseDir is known only
    // there. BaseDir already ends in a separator, while the disc paths get a "/":
    // "disc2:TovanTrial.VPK" becomes disc2.path() + "/TovanTrial.VPK". Any other prefix, such as
    // "bare:", yields the name alone.
    std::string expand(const TMainForm& form, const std::string& expected) const {
        if (expected.empty()) return expected;
        const std::size_t colon = expected.find(':');
        const std::string where = expected.substr(0, colon);
        const std::string name = expected.substr(colon + 1);
        if (where == "base") return form.BaseDir + name;
        if (where == "disc1") return disc1.path() + "/" + name;
        if (where == "disc2") return disc2.path() + "/" + name;
        return name;
    }

    tools::ScratchDir disc1;
    tools::ScratchDir disc2;
};

// The dialog double notes a question as caption, "|" and text, so the expected strings are put
// together the same way.
const std::string kImagesQuestion = std::string(kCaption) + "|" + kInsertDiscImages;
const std::string kVoicesQuestion = std::string(kCaption) + "|" + kInsertDiscVoices;

TEST_F(DataFiles, TheFilesAreFoundWhereTheyLie) {
    using A = plat::Answer;
    const Layout cases[] = {
        {"all installed", At::Disk, At::Disk, At::Disk, At::Disk, At::Disk, {}, true, "base:TovanTrial.BMX",
         "base:TovanTrial.VPK", "bare:TovanTrial.WSM", {}, {}},
        {"scenario missing", At::Nowhere, At::Disk, At::Disk, At::Disk, At::Disk, {}, false, "", "", "",
         {kMissingFiles}, {}},
        {"main archive missing", At::Disk, At::Nowhere, At::Disk, At::Disk, At::Disk, {}, false, "", "", "",
         {kMissingFiles}, {}},
        {"scenario cut short: as missing", At::DiskTruncated, At::Disk, At::Disk, At::Disk, At::Disk, {}, false,
         "", "", "", {kMissingFiles}, {}},
        {"main archive of random bytes: as missing", At::Disk, At::DiskRandom, At::Disk, At::Disk, At::Disk, {},
         false, "", "", "", {kMissingFiles}, {}},
        {"images, voices and music on the disc in the second drive", At::Disk, At::Disk, At::Disc2, At::Disc2,
         At::Disc2, {}, true, "disc2:TovanTrial.BMX", "disc2:TovanTrial.VPK", "disc2:TovanTrial.WSM", {}, {}},
        {"images on disk, voices on a disc", At::Disk, At::Disk, At::Disk, At::Disc1, At::Disk, {}, true,
         "base:TovanTrial.BMX", "disc1:TovanTrial.VPK", "bare:TovanTrial.WSM", {}, {}},
        {"images on disk, voices nowhere: asked for, cancelled", At::Disk, At::Disk, At::Disk, At::Nowhere,
         At::Disk, {A::Cancel}, false, "base:TovanTrial.BMX", "", "", {}, {kVoicesQuestion}},
        {"images on a disc, voices nowhere: taken from that disc untested", At::Disk, At::Disk, At::Disc1,
         At::Nowhere, At::Disk, {}, true, "disc1:TovanTrial.BMX", "disc1:TovanTrial.VPK", "bare:TovanTrial.WSM",
         {}, {}},
        {"images nowhere: asked twice, then cancelled", At::Disk, At::Disk, At::Nowhere, At::Disk, At::Disk,
         {A::Ok, A::Cancel}, false, "", "", "", {}, {kImagesQuestion, kImagesQuestion}},
        {"music on the disc that holds the images", At::Disk, At::Disk, At::Disc1, At::Disk, At::Disc1, {}, true,
         "disc1:TovanTrial.BMX", "base:TovanTrial.VPK", "disc1:TovanTrial.WSM", {}, {}},
        {"music nowhere: never asked for", At::Disk, At::Disk, At::Disk, At::Disk, At::Nowhere, {}, false,
         "base:TovanTrial.BMX", "base:TovanTrial.VPK", "", {kMusicMissing}, {}},
    };
    for (const Layout& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh disk and discs for each case.
        for (const char* n : {"TovanTrial.SCB", "TovanTrial.ARC", "TovanTrial.BMX", "TovanTrial.VPK",
                              "TovanTrial.WSM"})
            for (const std::string& dir : {scratch.path(), disc1.path(), disc2.path()})
                std::remove((dir + "/" + n).c_str());
        place(c.scenario, "TovanTrial.SCB");
        place(c.main, "TovanTrial.ARC");
        place(c.images, "TovanTrial.BMX");
        place(c.voices, "TovanTrial.VPK");
        place(c.music, "TovanTrial.WSM");
        dialogs.messages.clear();
        dialogs.questions.clear();
        dialogs.answers.assign(c.answers.begin(), c.answers.end());

        TMainForm form(services(), start);
        EXPECT_EQ(form.LocateDataFiles(), c.result);
        EXPECT_EQ(form.BmxPath, expand(form, c.bmx));
        EXPECT_EQ(form.VpkPath, expand(form, c.vpk));
        EXPECT_EQ(form.WsmPath, expand(form, c.wsm));
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(dialogs.questions, c.questions);
    }
}

// Drives that hold no disc until the given number of scans has passed.
class LateDisc : public plat::Drives {
public:
    LateDisc(std::string root, int emptyScans) : root_(std::move(root)), emptyScans_(emptyScans) {}
    // The count is compared before it is raised. With emptyScans 2, the first two calls see 0 and
    // 1 and return no drive; the third sees 2 and returns the root.
    std::vector<std::string> cdRomRoots() override {
        if (scans_++ < emptyScans_) return {};
        return {root_};
    }
    int scans() const { return scans_; }

private:
    std::string root_;
    int emptyScans_;
    int scans_ = 0;
};

TEST_F(DataFiles, OkOnTheDiscRequestSearchesAgainAfterHalfASecond) {
    // Everything is on the hard disk except the images, so they alone can cause a request or a
    // scan of the drives.
    installGame(scratch.path());
    std::remove(scratch.file("TovanTrial.BMX").c_str());
    touch(disc1.file("TovanTrial.BMX"));
    // The root ends in "/", as a drive root does here, because the file name is appended to it
    // directly. The object is declared before the form that uses it through the services and so
    // outlives it.
    LateDisc late(disc1.path() + "/", 2);
    TShellServices s = services();
    s.Drives = &late;
    TMainForm form(s, start);
    // Cleared after the form is made, so that only waits during the search are counted.
    clock.Sleeps.clear();
    dialogs.answers = {plat::Answer::Ok, plat::Answer::Ok};
    EXPECT_TRUE(form.LocateDataFiles());
    EXPECT_EQ(dialogs.questions, (std::vector<std::string> {kImagesQuestion, kImagesQuestion}));
    EXPECT_EQ(clock.Sleeps, (std::vector<std::uint32_t> {500, 500}));
    EXPECT_EQ(form.BmxPath, disc1.path() + "/TovanTrial.BMX");
    // Scan 1 finds nothing, then question, Ok and 500 ms; scan 2 goes the same way; scan 3 finds
    // the images. That makes two questions, two waits and three scans.
    EXPECT_EQ(late.scans(), 3);
}

TEST_F(DataFiles, LocateFileTriesTheNameTheDataDirectoryAndTheDiscs) {
    TMainForm form(services(), start);
    touch(scratch.file("rindel_op.mpg"));
    touch(disc2.file("tovan_op.mpg"));
    // The plain name comes back because the file can be opened from the current directory; only
    // files found elsewhere get a path in front.
    EXPECT_EQ(form.LocateFile("rindel_op.mpg"), "rindel_op.mpg");
    EXPECT_EQ(form.LocateFile("tovan_op.mpg"), disc2.path() + "/tovan_op.mpg");
    // An empty string means that the file was found nowhere; no dialog is involved in the check.
    EXPECT_EQ(form.LocateFile("none.mpg"), "");
    // From another current directory the data directory is tried next.
    ASSERT_EQ(::chdir(disc1.path().c_str()), 0);
    EXPECT_EQ(form.LocateFile("rindel_op.mpg"), form.BaseDir + "rindel_op.mpg");
    // FindOnCdDrives returns the root of the drive with its closing "/", not the path of the file;
    // LocateFile returns the root and name joined.
    EXPECT_EQ(form.FindOnCdDrives("tovan_op.mpg"), disc2.path() + "/");
    EXPECT_EQ(form.FindOnCdDrives("TOVAN_OP.MPG"), disc2.path() + "/") << "names match without regard to case";
}

}  // namespace
}  // namespace shelltest
