/*
 * Each test gets a process-wide world that is built in SetUp and put back in TearDown. Data errors
 * are caught into Errors, and the global game-object collection and script processor are created.
 * The fake services are swapped in, and a flow control is built on a fake location. The fakes
 * answer every request at once and leave each end of a wait to the test: an animation ending, a
 * bubble hiding, a voice ending, a dialog closing. A test decides when each wait is over and reads
 * the outcome from the Log vectors, Scripts() and States().
 */
#pragma once
// Test doubles of what the flow reaches: a location (its animations, interaction script, keys,
// characters) and the game's services (speech, voice-overs, dialog, raven, cheats), both writing
// every request into a log; and a fixture with a registry of game objects and a script processor
// in which scripts see the flow control as "FC" and push what they do into the script array Log.
#include "UBehaviorServices.h"
#include "UFlowControl.h"
#include "UFlowServices.h"
#include "UFlowState.h"
#include "UGError.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace FlowTest {

// Items are separated by single spaces with none before or after, so {"A", "B"} gives "A B" and an
// empty list gives an empty string.
inline std::string Join(const std::vector<std::string>& Items) {
    std::string Text;
    for (const auto& Item : Items)
        Text += (Text.empty() ? "" : " ") + Item;
    return Text;
}

// A location: its animations are plain objects that play until the test frees them (EndAnimation).
class TFakeLocation : public TGObject, public TFlowLocation {
    TG_CLASS(TFakeLocation, TGObject)
    explicit TFakeLocation(std::string AName = "Hall") : Name(std::move(AName)) {}

    std::string GetFlowLocationName() const override { return Name; }
    // Every request is logged, even one for a name missing from Known, which yields null. Playing
    // a name that is already active returns the same object instead of a second one. A new
    // animation is owned by the location.
    TGObject* PlayFlowAnimation(const std::string& AniName) override {
        Log.push_back("Play(" + AniName + ")");
        if (!Known.count(AniName)) return nullptr;
        // A reference into Active, so the assignment below stores the new object in the map.
        TGObject*& Playing = Active[AniName];
        if (!Playing) Playing = new TGObject(this);
        return Playing;
    }
    // Only animations still in Active are found, so this returns null once EndAnimation has run
    // for the name.
    TGObject* FindFlowAnimation(const std::string& AniName) override {
        const auto Found = Active.find(AniName);
        return Found == Active.end() ? nullptr : Found->second;
    }
    std::string GetInteractionScript() const override { return InteractionScript; }
    void FlowKeyDown(int Key) override { Log.push_back("Key(" + std::to_string(Key) + ")"); }
    void StopCharactersBlinking() override { Log.push_back("StopBlinking"); }

    // The animation ends and is removed.
    void EndAnimation(const std::string& AniName) {
        // ASSERT_NE returns from this helper only, so after a failure for an unknown name the
        // calling test goes on.
        const auto Found = Active.find(AniName);
        ASSERT_NE(Found, Active.end()) << AniName;
        TGObject* Animation = Found->second;
        // Erased before it is freed, so FindFlowAnimation already returns null for it while the
        // object is being destroyed.
        Active.erase(Found);
        TGObject::Free(Animation);
    }

    std::string Name;
    // The names PlayFlowAnimation can start; a test can add or remove names to make a request
    // fail.
    std::map<std::string, bool> Known{{"Door", true}, {"Smoke", true}};
    std::map<std::string, TGObject*> Active;
    std::string InteractionScript;
    std::vector<std::string> Log;
};

// The game's services: a bubble that stays until the test hides it, voice-overs that play until
// the test ends them, dialogs that stay until the test closes them.
class TFakeFlowServices : public TFlowServices {
public:
    // Frees only the voice-overs the test never ended. EndVoice erases the ones it frees, so
    // nothing is freed twice.
    ~TFakeFlowServices() override {
        for (auto& Entry : Voices)
            TGObject::Free(Entry.second);
    }
    // The request is logged whatever the answer, and AcceptCues lets a test make the service
    // refuse cues.
    bool AcceptSpeechCue(const std::string& Position, const std::string& Cue) override {
        Log.push_back("Accept(" + Position + "," + Cue + ")");
        return AcceptCues;
    }
    void RemoveSpeechCue(const std::string& Position, const std::string& Cue) override {
        Log.push_back("Remove(" + Position + "," + Cue + ")");
    }
    // Every position except "Nowhere" counts as existing.
    bool HasSpeechPosition(const std::string& Position) override { return Position != "Nowhere"; }
    bool ShowSpeechBubble(const std::string& Position, const std::string& Text,
                          TSpeechBubbleListener* Listener) override {
        Log.push_back("Bubble(" + Position + "," + Text + ")");
        // Only the latest listener is kept: a second bubble replaces the first without telling it.
        Bubble = Listener;
        return true;
    }
    void DetachSpeechBubble(TSpeechBubbleListener* Listener) override {
        Log.push_back("Detach");
        // Cleared only for the current listener, so detaching a listener that was already replaced
        // leaves the newer bubble in place.
        if (Bubble == Listener) Bubble = nullptr;
    }
    TGObject* PlayVoiceover(const std::string& Cue) override {
        const auto Found = VoiceLines.find(Cue);
        // A cue missing from VoiceLines yields null and logs nothing, so only playable cues appear
        // in the log.
        if (Found == VoiceLines.end()) return nullptr;
        Log.push_back("Voice(" + Cue + ")");
        auto* Sound = new TGObject;
        Voices[Cue] = Sound;
        return Sound;
    }
    void FadeOutVoiceover(TGObject* Sound, int Milliseconds) override {
        // Logs only while the sound is still in Voices; the sound keeps playing until EndVoice, so
        // a fade on an ended sound leaves no trace.
        for (const auto& [Cue, Playing] : Voices)
            if (Playing == Sound) Log.push_back("Fade(" + Cue + "," + std::to_string(Milliseconds) + ")");
    }
    bool ShowDialog(TGameObject* CharObj, const std::string& AvatarURL, const std::string& Text,
                    std::function<void()> OnClosed) override {
        // A null character object is logged as "-". The callback waits in Closings until
        // CloseDialogs.
        Log.push_back("Dialog(" + (CharObj ? CharObj->GetID() : std::string("-")) + "," + AvatarURL + "," +
                      Text + ")");
        Closings.push_back(std::move(OnClosed));
        return true;
    }
    bool IsRavenIdle() override { return RavenIdle; }
    bool IsCheatMode() override { return Cheats; }
    void ResetCursor() override { Log.push_back("ResetCursor"); }
    void PressLampObject() override { Log.push_back("Lamp"); }
    void PressInventoryItems() override { Log.push_back("Inventory"); }
    int GetHintCount() override { return Hints; }
    void AddHint() override { Log.push_back("AddHint"); }

    void HideBubble() {
        // std::exchange clears Bubble before the callback, so a bubble shown from inside
        // SpeechBubbleHidden is kept rather than cleared afterwards.
        if (TSpeechBubbleListener* Listener = std::exchange(Bubble, nullptr)) Listener->SpeechBubbleHidden();
    }
    void EndVoice(const std::string& Cue) {
        // An unknown or already ended cue is ignored; the entry is erased before the sound is
        // freed.
        const auto Found = Voices.find(Cue);
        if (Found == Voices.end()) return;
        TGObject* Sound = Found->second;
        Voices.erase(Found);
        TGObject::Free(Sound);
    }
    void CloseDialogs() {
        // The queue is taken out before any callback runs, so a dialog opened from a callback
        // waits for the next CloseDialogs. The clear gives a defined empty state after the move.
        auto Pending = std::move(Closings);
        Closings.clear();
        for (auto& OnClosed : Pending)
            OnClosed();
    }

    bool AcceptCues = true;
    // Cues with a voice-over.
    std::map<std::string, bool> VoiceLines;
    std::map<std::string, TGObject*> Voices;
    TSpeechBubbleListener* Bubble = nullptr;
    std::vector<std::function<void()>> Closings;
    bool RavenIdle = true;
    bool Cheats = false;
    int Hints = 0;
    std::vector<std::string> Log;
};

class FlowFixture : public ::testing::Test {
protected:
    // The globals must be null here, so anything a previous test left behind fails this one. The
    // error hook goes in first, so errors raised while building the rest are recorded too.
    void SetUp() override {
        ASSERT_EQ(GameObjectCollector, nullptr);
        ASSERT_EQ(ScriptProcessor, nullptr);
        PreviousHook = SetDataErrorHook([this](std::string_view Line) { Errors.emplace_back(Line); });
        GameObjectCollector = new TGameObjectCollection(nullptr, true);
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        ScriptProcessor = Processor.get();
        PreviousServices = SetFlowServices(&Services);
        Location = new TFakeLocation;
        LocationHolder.reset(Location);
        Flow = new TFlowControl(Location);
        Flow->RegisterChannel("Parallel");
        // Scripts reach the flow control under the name "FC".
        ScriptProcessor->AddObject("FC", Flow, true);
        // Defines the script globals Log, read by Scripts(), and Target.
        ScriptProcessor->AddCode("var Log = []; var Target = null;", "test");
    }
    // Runs SetUp backwards. The location goes first, taking the flow control with it while the
    // processor and services still exist. The hook is restored last, so errors raised during
    // teardown still land in Errors.
    void TearDown() override {
        LocationHolder.reset();
        SetFlowServices(PreviousServices);
        // The global is cleared before the processor it points at is freed.
        ScriptProcessor = nullptr;
        Processor.reset();
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
        SetDataErrorHook(PreviousHook);
    }

    // What the scripts pushed into Log since the last call, comma-separated.
    std::string Scripts() {
        // Reads the joined array, then empties it, so each call returns only what was pushed since
        // the previous one.
        const std::string Text = ScriptProcessor->Eval("Log.join(',')").AsString();
        ScriptProcessor->Eval("Log = []");
        return Text;
    }
    TGameObject* MakeObject(const std::string& ID) {
        // Owned by the global collection, which TearDown frees along with every object made here.
        auto* Object = new TGameObject(GameObjectCollector, ID);
        GameObjectCollector->Add(Object);
        return Object;
    }
    TFlowChannel* Main() const { return Flow->GetMainChannel(); }
    TFlowChannel* Parallel() const { return Flow->Channel("Parallel"); }
    // The states of a channel as "<class>:<status>", head first.
    static std::string States(const TBaseFlowChannel* Channel) {
        std::vector<std::string> Items;
        for (int I = 0; I < Channel->GetCount(); ++I)
            Items.push_back(std::string(Channel->GetState(I)->ClassName()) + ":" +
                            std::to_string(int(Channel->GetState(I)->GetStatus())));
        return Join(Items);
    }

    // Declared first, so it is destroyed after every member below and after TearDown has put the
    // previous services back.
    TFakeFlowServices Services;
    TGPtr<TScriptProcessor> Processor;
    TFakeLocation* Location = nullptr;
    TGPtr<TFakeLocation> LocationHolder;
    TFlowControl* Flow = nullptr; // owned by the location
    std::vector<std::string> Errors;

private:
    // Both previous values are kept so TearDown can reinstall them.
    TGDataErrorHook PreviousHook;
    TFlowServices* PreviousServices = nullptr;
};

} // namespace FlowTest
