// The player under test: a screen box with an 800 x 600 back buffer, the
// sound double, a manual clock, a seeded generator, archives written into a
// scratch directory, and a host that records every event slot it is bound to.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tools/arcwriter.h"
#include "tools/scratch.h"
#include "tools/scriptwriter.h"
#include "tools/soundrecorder.h"

namespace playertest {

// Opens the archive file at path.
inline std::unique_ptr<TArcLoad> openArchiveFile(const std::string& path) {
    auto arc = std::make_unique<TArcLoad>();
    arc->Open(path);
    return arc;
}

// Records the player's events as lines ("OnEnd", "OnFlagChange 3").
struct RecordingHost {
    std::vector<std::string> Events;
    int CommandAnswer = 0;  // what OnCommand answers
    int MovieAnswer = 1;    // what OnMovie answers

    void bindAll(TScnPlay& p) {
        auto sender = [this](const char* name) {
            return [this, name](TScnPlay* s) { Events.push_back(std::string(name) + (s == nullptr ? " null" : "")); };
        };
        auto integer = [this](const char* name) {
            return [this, name](int v) { Events.push_back(std::string(name) + " " + std::to_string(v)); };
        };
        auto boolean = [this](const char* name) {
            return [this, name](bool v) { Events.push_back(std::string(name) + (v ? " true" : " false")); };
        };
        p.OnRedraw = sender("OnRedraw");
        p.OnBeforeRedraw = sender("OnBeforeRedraw");
        p.OnWait = sender("OnWait");
        p.OnEvent = integer("OnEvent");
        p.OnHistoryClose = sender("OnHistoryClose");
        p.OnWindowShown = sender("OnWindowShown");
        p.OnScreenChange = sender("OnScreenChange");
        p.OnWindowDraw = sender("OnWindowDraw");
        p.OnEnd = sender("OnEnd");
        p.OnReplayReturn = sender("OnReplayReturn");
        p.OnCommand = [this](const char* t) {
            Events.push_back(std::string("OnCommand ") + t);
            return CommandAnswer;
        };
        p.OnMovie = [this](const char* t) {
            Events.push_back(std::string("OnMovie ") + t);
            return MovieAnswer;
        };
        p.OnLinkClick = [this](const char* t) { Events.push_back(std::string("OnLinkClick ") + t); };
        p.OnFlagChange = integer("OnFlagChange");
        p.OnRegisterChange = integer("OnRegisterChange");
        p.OnScriptName = [this](const char* t) {
            Events.push_back(std::string("OnScriptName ") + t);
            return 0;
        };
        p.OnScriptMode = sender("OnScriptMode");
        p.OnWindowVisible = boolean("OnWindowVisible");
        p.OnWindowHide = boolean("OnWindowHide");
        p.OnValueChange = integer("OnValueChange");
    }
    // Events whose line starts with prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : Events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture() {
        box.CreateScreen(800, 600);
        player = std::make_unique<TScnPlay>();
        player->SetServices(&sound, &clock, &random);
        player->AttachScreen(&box);
    }

    // Writes the scenario archive (entries added to scenario) and hands it
    // to the player; likewise the main and the image archive.
    void installScenario() { player->ScnArchive = openArchive(scenario, "TovanTrial.scb"); }
    void installData() { player->DataArchive = openArchive(data, "TovanTrial.dat"); }
    void installImages() { player->ImageArchive = openArchive(images, "TovanTrial.img"); }

    // Adds a script entry to the scenario archive.
    void addScript(const std::string& entry, const tools::ScriptWriter& script) {
        const auto bytes = script.build();
        scenario.add(entry, bytes);
    }

    std::unique_ptr<TArcLoad> openArchive(const tools::ArcWriter& writer, const std::string& name) {
        const std::string path = scratch.file(name);
        writer.save(path);
        return openArchiveFile(path);
    }

    // Messages land here unless a fixture installs its own sink: no test
    // ever opens a real message box.
    plat::RecordingDialogs fixtureDialogs;
    plat::ScopedDialogs fixtureDialogScope {fixtureDialogs};
    TDIBBox box;
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random {1};
    tools::ScratchDir scratch;
    tools::ArcWriter scenario;
    tools::ArcWriter data;
    tools::ArcWriter images;
    RecordingHost host;
    std::unique_ptr<TScnPlay> player;
};

}  // namespace playertest
