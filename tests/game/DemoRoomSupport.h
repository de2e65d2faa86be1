#pragma once
// The demo's rooms played as the game plays them, without a screen: the demo's archive as the
// resources, a fresh game-object registry and script processor, and a location loaded from a
// document the way the player loads it (registered for scripts with its code).
#include "UBaseLocation.h"
#include "UGAnimation.h"
#include "UGResourceLibrary.h"
#include "UGSFS.h"
#include "UGSingleFileSystem.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGXMLNode.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "ULocationClassRegistry.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline const std::string DemoArchive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";

// Lines, one per line, for a failure message.
inline std::string JoinedLines(const std::vector<std::string>& Lines) {
    std::string Text;
    for (const std::string& Line : Lines)
        Text += Line + "\n";
    return Text;
}

class DemoRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        TGSprite::Register();
        TGAudio::Register();
        TGAnimation::Register();
        RegisterLocationResources();
        Library.Load(new TGSingleFileSystem(nullptr, DemoArchive), rdtCommon);
        NewWorld();
    }
    void TearDown() override {
        Location.reset();
        ScriptProcessor = nullptr;
        Processor.reset();
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
        UnregisterAllResources();
    }

    // A fresh registry and script processor, as after the program started.
    void NewWorld() {
        Location.reset();
        ScriptProcessor = nullptr;
        Processor.reset();
        TGObject::Free(std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true)));
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        ScriptProcessor = Processor.get();
    }
    // The document "loc\FileName" as the archive holds it.
    static std::string ReadDocument(const std::string& FileName) {
        return TGSFSArchive::Open(DemoArchive)->ReadAll("loc\\" + FileName);
    }
    // The location FileName from Text (its document unless given), registered for scripts with its
    // code, as the player loads it.
    TBaseLocation* LoadLocation(const std::string& FileName, const std::string& Text = {}) {
        TGXMLNode Root;
        Root.LoadFromString(Text.empty() ? ReadDocument(FileName) : Text, "loc\\" + FileName);
        Location = CreateLocationFromXML(nullptr, &Library, FileName, Root);
        ScriptProcessor->AddObject(Location->GetID(), Location.get(), true, Location->GetDynProps());
        ScriptProcessor->AddCode(Location->Script, Location->GetID());
        return Location.get();
    }

    TGResourceLibrary Library;
    TGPtr<TScriptProcessor> Processor;
    TGPtr<TBaseLocation> Location;
};
