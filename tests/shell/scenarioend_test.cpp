// The end of a scenario, however the player reports it: a game goes back to
// the title, a recollection scene back to its page, each exactly once.
#include <functional>
#include <memory>
#include <string>

#include "graphics/arcload.h"
#include "graphics/tmenuman.h"
#include "player/scnplay.h"
#include "screens_fixture.h"
#include "shell/strings.h"
#include "tools/arcwriter.h"
#include "tools/scriptwriter.h"

namespace shelltest {
namespace {

// The ways a script ends, and how often the player ends the scenario for it
// before the shell's own end.
struct EndingScript {
    const char* name;
    std::function<void(tools::ScriptWriter&)> write;
    int playerEnds;
};

const EndingScript kEndings[] = {
    {"the end byte", [](tools::ScriptWriter& w) { w.label("x"); }, 0},
    {"a return with no call", [](tools::ScriptWriter& w) { w.ret(); }, 0},
    {"a scan that runs off the script", [](tools::ScriptWriter& w) { w.system(3); }, 1},
};

class ScenarioEnd : public ScreensFixture {
protected:
    // The entry under name in a scenario archive of its own, given to the player.
    void useScript(const std::string& name, const EndingScript& ending) {
        tools::ScriptWriter w;
        ending.write(w);
        tools::ArcWriter scenario;
        scenario.add(name, w.build());
        scenario.save(scratch.file("end.scb"));
        auto reader = std::make_unique<TArcLoad>();
        ASSERT_TRUE(reader->Open(scratch.file("end.scb")));
        form->Player->ScnArchive = std::move(reader);
    }

    // Counts the player's reports of an end and its scenario ends (each ends
    // with OnValueChange 0; no menu is open to close here).
    void countEnds() {
        const TScnPlay::SenderEvent bound = form->Player->OnEnd;
        form->Player->OnEnd = [this, bound](TScnPlay* sender) {
            ++reports;
            bound(sender);
        };
        form->Player->OnValueChange = [this](int) { ++scenarioEnds; };
    }

    int reports = 0;
    int scenarioEnds = 0;
};

TEST_F(ScenarioEnd, AGameGoesBackToTheTitleOnceHoweverItsEndIsReported) {
    toTitleMenu();
    countEnds();
    for (const EndingScript& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        reports = scenarioEnds = 0;
        useScript("end", ending);
        form->ShellState = ssPlaying;
        form->StartGame("end");
        frame(5);
        EXPECT_EQ(form->ShellState, ssTitle);
        EXPECT_EQ(form->EndMeaning, TEndMeaning::Nothing);
        EXPECT_GE(reports, 2) << "the player reports the end more than once";
        EXPECT_EQ(scenarioEnds, ending.playerEnds + 1) << "the title ended it once";
        // Late reports find nothing to do: the title goes on being built.
        for (int i = 0; i < 3; ++i) form->Player->OnEnd(nullptr);
        EXPECT_EQ(scenarioEnds, ending.playerEnds + 1);
        toTitleMenu();
    }
}

TEST_F(ScenarioEnd, ARecollectionSceneGoesBackToItsPageOnceHoweverItsEndIsReported) {
    toTitleMenu();
    form->DestroyTitleMenu(false);
    countEnds();
    const std::string scene = std::string(shell_text::kSceneSeenB) + "3";
    const int index = form->Player->FindSceneIndex(scene.c_str());
    ASSERT_GE(index, 0);
    form->Player->MarkSceneSeen(scene.c_str(), index);
    auto sceneArchive = std::move(form->Player->ScnArchive);
    for (const EndingScript& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        reports = scenarioEnds = 0;
        form->ShellState = ssExtras;
        form->RecollectionPage = 2;
        form->Player->ScnArchive = std::move(sceneArchive);
        form->OpenRecollection();
        sceneArchive = std::move(form->Player->ScnArchive);
        useScript(std::string(shell_text::kSceneEntryB) + "3", ending);
        const auto [x, y] = centreOf(*form->ExtrasMenu, "3");
        moveTo(x - 1, y);
        moveTo(x, y);
        press(x, y);
        ASSERT_EQ(form->ShellState, ssRecollection);
        frame(5);
        EXPECT_EQ(form->ShellState, ssExtras);
        EXPECT_EQ(form->ExtrasMode, 3);
        EXPECT_EQ(form->EndMeaning, TEndMeaning::Nothing);
        EXPECT_TRUE(form->WinMenu->Locked);
        EXPECT_GE(reports, 2) << "the player reports the end more than once";
        EXPECT_EQ(scenarioEnds, ending.playerEnds + 1) << "the recollection ended it once";
        for (int i = 0; i < 3; ++i) form->Player->OnEnd(nullptr);
        EXPECT_EQ(scenarioEnds, ending.playerEnds + 1);
        EXPECT_EQ(form->ShellState, ssExtras);
    }
}

}  // namespace
}  // namespace shelltest
