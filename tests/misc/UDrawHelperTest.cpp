// The drawing order of a location: where an animation's channels go among the objects, masks
// first after their object, removing objects (first, middle, last, only), stopping animations,
// drawing each object once, masked drawing, the list cap, and changes made while drawing.
#include "UDrawHelper.h"
#include "UGAnimation.h"
#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGRecordingRenderBackend.h"
#include "UGUtils.h"
#include "UGameObjectCollection.h"
#include "ULiveGameObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* DrawLog = nullptr;

void Log(const std::string& Text) {
    if (DrawLog)
        DrawLog->push_back(MaskRenderingStep ? Text + "@" + std::to_string(MaskRenderingStep) : Text);
}

// A channel that writes its caption into the log when drawn.
class TLogChannel : public TGChannel {
    TG_CLONABLE_CLASS(TLogChannel, TGChannel)
    explicit TLogChannel(TGObject* AOwner = nullptr) : TGChannel(AOwner) {}
    ~TLogChannel() override { ++Freed; }
    void Draw() override { Log(GetCaption()); }
    static inline int Freed = 0;
};

// An object that writes its identifier into the log when it really draws.
class TLogObject : public TGameObject {
    TG_CLONABLE_CLASS(TLogObject, TGameObject)
    explicit TLogObject(TGObject* AOwner = nullptr, std::string_view AID = {}) : TGameObject(AOwner, AID) {}
    void Draw() override {
        if (!Drawn && GetVisible()) Log(GetID());
        TGameObject::Draw();
    }
};

// The location as the helper and its channels see it: objects by identifier, and hooks that
// may run an action (what a script would do) before an object draws.
class TFakeLocation : public TGObject, public TGameObjectSource, public TGameObjectDrawHooks {
    TG_CLASS(TFakeLocation, TGObject)
    explicit TFakeLocation(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    TBaseGameObject* FindGameObject(std::string_view ID) override {
        for (TBaseGameObject* Obj : Objects)
            if (SameText(Obj->GetID(), ID)) return Obj;
        return nullptr;
    }
    void BeforeObjectDraw(TBaseGameObject* Obj) override {
        if (auto At = BeforeDraw.find(Obj->GetID()); At != BeforeDraw.end()) {
            auto Action = std::move(At->second);
            BeforeDraw.erase(At);
            Action();
        }
    }
    void AfterObjectDraw(TBaseGameObject* Obj) override { (void)Obj; }

    std::vector<TBaseGameObject*> Objects;
    std::map<std::string, std::function<void()>> BeforeDraw;
};

std::vector<std::string> Split(const std::string& Text) {
    std::istringstream In(Text);
    std::vector<std::string> Result;
    for (std::string Word; In >> Word;)
        Result.push_back(Word);
    return Result;
}

std::string Join(const std::vector<std::string>& Words, const char* Separator = " ") {
    std::string Result;
    for (const std::string& Word : Words)
        Result += (Result.empty() ? "" : Separator) + Word;
    return Result;
}

class DrawHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrawLog = &FLog;
        // Masked drawing goes through the device (a recording one: no pixels).
        if (!Device) {
            Device.reset(new TGGraphicsDevice());
            Device->InitializeWithBackend(800, 600, std::make_unique<TGRecordingRenderBackend>());
        }
        Location.reset(new TFakeLocation());
        TLogChannel::Freed = 0;
        Helper = new TDrawHelper(Location.get());
    }
    void TearDown() override {
        Location.reset();
        DrawLog = nullptr;
    }

    // Objects named by the words of IDs, in drawing order.
    void MakeObjects(const std::string& IDs) {
        for (const std::string& ID : Split(IDs)) {
            auto* Obj = new TLogObject(Location.get(), ID);
            Obj->SetWidth(40);
            Obj->SetHeight(30);
            Location->Objects.push_back(Obj);
            Helper->AddObject(Obj);
        }
    }
    TBaseGameObject* Object(const std::string& ID) { return Location->FindGameObject(ID); }

    // An animation of the location from words: "Lx" a live channel of object x, "Cn" a channel,
    // "Mn" a mask channel; a leading "-" makes the channel invisible. Started in the order.
    TGAnimation* Play(const std::string& Channels) {
        auto* Animation = new TGAnimation(Location.get());
        for (std::string Word : Split(Channels)) {
            const bool Hidden = Word[0] == '-';
            if (Hidden) Word.erase(0, 1);
            TGChannel* Channel;
            if (Word[0] == 'L') {
                auto* Live = new TLiveGameObject();
                Live->SetGameObjectId(Word.substr(1));
                Channel = Live;
            } else {
                Channel = new TLogChannel();
                Channel->SetIsMask(Word[0] == 'M');
            }
            Channel->SetCaption(Word);
            Channel->SetVisible(!Hidden);
            Animation->Add(Channel);
            if (auto* Live = dynamic_cast<TLiveGameObject*>(Channel)) Live->TakeDefaultsFromObject();
        }
        Helper->StartAnimation(Animation);
        return Animation;
    }

    // One frame: what was drawn, in order.
    std::string Frame() {
        for (TBaseGameObject* Obj : Location->Objects)
            Obj->Drawn = false;
        FLog.clear();
        Helper->Draw();
        return Join(FLog);
    }

    // Every record as ID(before|after|live), after the leading list in brackets when it has any.
    std::string Lists() const {
        const auto Names = [](const auto& List) {
            std::vector<std::string> Words;
            for (const TGChannel* Channel : List)
                Words.push_back(Channel->GetCaption());
            return Join(Words, ",");
        };
        std::vector<std::string> Records;
        if (!Helper->GetLeadingList().empty()) Records.push_back("[" + Names(Helper->GetLeadingList()) + "]");
        for (int I = 0; I < Helper->GetCount(); ++I) {
            const TGameObjectDrawHelper& R = Helper->GetHelper(I);
            Records.push_back(R.Object->GetID() + "(" + Names(R.BeforeList) + "|" + Names(R.AfterList) + "|" +
                              Names(R.GameObjs) + ")");
        }
        return Join(Records);
    }

    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TFakeLocation> Location;
    TDrawHelper* Helper = nullptr;

private:
    std::vector<std::string> FLog;
};

TEST_F(DrawHelperTest, ChannelsGoBesideTheObjectsTheirLiveChannelsDrive) {
    struct TCase {
        const char* Channels;
        const char* Lists;
        const char* Drawn;
    };
    const TCase Cases[] = {
        {"", "a(||) b(||) c(||)", "a b c"},
        // Without live channels: before the first object.
        {"C1 C2", "a(C1,C2||) b(||) c(||)", "C1 C2 a b c"},
        // After the live channel's object; before it when no live channel came yet.
        {"C1 Lb C2", "a(||) b(C1|C2|Lb) c(||)", "a C1 b C2 c"},
        {"C1 Lc C2 La C3", "a(|C3|La) b(||) c(C1|C2|Lc)", "a C3 b C1 c C2"},
        {"La C1 Lb C2 Lc C3", "a(|C1|La) b(|C2|Lb) c(|C3|Lc)", "a C1 b C2 c C3"},
        // Invisible channels and masks are not drawn; an object whose first live channel is
        // invisible is not drawn either.
        {"C1 Lb -C2 C3", "a(||) b(C1|C2,C3|Lb) c(||)", "a C1 b C3 c"},
        {"C1 -Lb C2", "a(||) b(C1|C2|Lb) c(||)", "a C1 C2 c"},
        {"M1 Lb C2", "a(||) b(M1|C2|Lb) c(||)", "a b C2 c"},
        // A live channel of an object the location does not show is an ordinary channel.
        {"Lz C1", "a(Lz,C1||) b(||) c(||)", "C1 a b c"},
        // The first mask after an object comes first, the others keep their order.
        // It shapes the object's live channel.
        {"La C1 M1 Lb C2 C3 M2 M3", "a(|M1,C1|La) b(|M2,C2,C3,M3|Lb) c(||)", "M1@1 a@1 C1 M2@1 b@1 C2 C3 c"},
        // Without a visible live channel the mask has nothing to shape.
        {"-La M1 C1", "a(|M1,C1|La) b(||) c(||)", "C1 b c"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Channels);
        SetUp();
        MakeObjects("a b c");
        Play(C.Channels);
        EXPECT_EQ(Lists(), C.Lists);
        EXPECT_EQ(Frame(), C.Drawn);
    }
}

TEST_F(DrawHelperTest, RemovingAnObjectHandsItsChannelsToItsNeighbours) {
    struct TCase {
        const char* Removed;
        const char* Lists;
        const char* Drawn;
    };
    // a has the channels before the first object and those after it; b and c one after each.
    const TCase Cases[] = {
        {"a", "b(P,C0,C1|C2|Lb) c(|C3|Lc)", "P C0 C1 b C2 c C3"},
        {"b", "a(P,C0|C1|La) c(C2|C3|Lc)", "P C0 a C1 C2 c C3"},
        {"c", "a(P,C0|C1|La) b(|C2,C3|Lb)", "P C0 a C1 b C2 C3"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Removed);
        SetUp();
        MakeObjects("a b c");
        Play("P");
        Play("C0 La C1 Lb C2 Lc C3");
        ASSERT_EQ(Lists(), "a(P,C0|C1|La) b(|C2|Lb) c(|C3|Lc)");
        Helper->RemoveObject(Helper->IndexOfObject(Object(C.Removed)));
        EXPECT_EQ(Lists(), C.Lists);
        EXPECT_EQ(Frame(), C.Drawn);
        EXPECT_EQ(TLogChannel::Freed, 0);
    }
}

TEST_F(DrawHelperTest, RemovingAnObjectFreesItsMasksAndDropsItsLiveChannelsEverywhere) {
    MakeObjects("a b");
    TGAnimation* Animation = Play("La M1 C1 Lb C2 La");
    ASSERT_EQ(Lists(), "a(|M1,C1|La,La) b(|C2|Lb)");
    ASSERT_EQ(Animation->GetCount(), 6);
    Helper->RemoveObject(0);
    EXPECT_EQ(Lists(), "b(C1|C2|Lb)");
    EXPECT_EQ(TLogChannel::Freed, 1);
    EXPECT_EQ(Animation->GetCount(), 5);
    EXPECT_EQ(Frame(), "C1 b C2");
}

TEST_F(DrawHelperTest, RemovingTheOnlyObjectKeepsTheOtherChannelsDrawn) {
    MakeObjects("a");
    TGAnimation* Animation = Play("C0 La M1 C1");
    ASSERT_EQ(Lists(), "a(C0|M1,C1|La)");
    EXPECT_NO_THROW(Helper->RemoveObject(0));
    EXPECT_EQ(Helper->GetCount(), 0);
    EXPECT_EQ(Lists(), "[C0,C1]");
    EXPECT_EQ(Animation->GetCount(), 3); // the mask is freed
    EXPECT_EQ(Frame(), "C0 C1");
    // An animation started without objects is drawn too, and a new object comes after them.
    Play("C2");
    MakeObjects("b");
    EXPECT_EQ(Frame(), "C0 C1 C2 b");
    Helper->StopAnimation(Animation);
    EXPECT_EQ(Frame(), "C2 b");
}

TEST_F(DrawHelperTest, StoppingAnAnimationTakesAllItsChannelsOut) {
    MakeObjects("a b c");
    TGAnimation* First = Play("C1 Lb C2 M1");
    TGAnimation* Second = Play("C3 La C4 Lb C5");
    ASSERT_EQ(Lists(), "a(C3|C4|La) b(C1|M1,C2,C5|Lb,Lb) c(||)");
    Helper->StopAnimation(First);
    EXPECT_EQ(Lists(), "a(C3|C4|La) b(|C5|Lb) c(||)");
    EXPECT_EQ(Frame(), "C3 a C4 b C5 c");
    // The same animation started twice leaves no trace once stopped.
    Helper->StartAnimation(Second);
    Helper->StopAnimation(Second);
    EXPECT_EQ(Lists(), "a(||) b(||) c(||)");
    EXPECT_EQ(Frame(), "a b c");
}

TEST_F(DrawHelperTest, AnObjectReachedDirectlyAndThroughALiveChannelIsDrawnOnce) {
    MakeObjects("a b");
    // a listed twice: the first record draws it through its live channel, the second directly.
    Location->Objects.push_back(Object("a"));
    Helper->AddObject(Object("a"));
    Play("La C1");
    ASSERT_EQ(Lists(), "a(|C1|La) b(||) a(||)");
    EXPECT_EQ(Frame(), "a C1 b");
}

TEST_F(DrawHelperTest, InsertingAndMovingObjectsKeepsTheRecordsInStep) {
    MakeObjects("a c");
    auto* B = new TLogObject(Location.get(), "b");
    Location->Objects.push_back(B);
    Helper->InsertObject(1, B);
    EXPECT_EQ(Lists(), "a(||) b(||) c(||)");
    Play("Lb C1");
    Helper->MoveObject(1, 2);
    EXPECT_EQ(Lists(), "a(||) c(||) b(|C1|Lb)");
    EXPECT_EQ(Frame(), "a c b C1");
    Helper->ClearLists();
    EXPECT_EQ(Lists(), "a(||) c(||) b(||)");
    EXPECT_THROW(Helper->InsertObject(4, B), Exception);
    EXPECT_THROW(Helper->RemoveObject(3), Exception);
}

TEST_F(DrawHelperTest, AFreedObjectLeavesTheOrder) {
    MakeObjects("a b");
    Play("La C1");
    TBaseGameObject* A = Object("a");
    Location->Objects.erase(Location->Objects.begin());
    TGObject::Free(A);
    EXPECT_EQ(Lists(), "b(C1||)");
    EXPECT_EQ(Frame(), "C1 b");
}

TEST_F(DrawHelperTest, ListsStopGrowingAtTheCap) {
    MakeObjects("a");
    auto* Animation = new TGAnimation(Location.get());
    for (std::size_t I = 0; I < TDrawHelper::CMaxListLength + 5; ++I)
        Animation->Add(new TLogChannel());
    Helper->StartAnimation(Animation);
    EXPECT_EQ(Helper->GetHelper(0).BeforeList.size(), TDrawHelper::CMaxListLength);
    EXPECT_EQ(Helper->GetHelper(0).BeforeList.back(),
              Animation->GetChannel(int(TDrawHelper::CMaxListLength) - 1));
    Helper->StopAnimation(Animation);
    EXPECT_TRUE(Helper->GetHelper(0).BeforeList.empty());
}

TEST_F(DrawHelperTest, ChangesMadeWhileDrawingTakeEffectSafely) {
    MakeObjects("a b c");
    TGAnimation* Masks = Play("M1 La C1");
    TGAnimation* Later = Play("Lc C2");
    // Before b draws, a script removes a (whose mask is freed only after the frame) and stops
    // and frees the animation of c.
    Location->BeforeDraw["b"] = [&] {
        Helper->RemoveObject(Helper->IndexOfObject(Object("a")));
        EXPECT_EQ(TLogChannel::Freed, 0);
        Helper->StopAnimation(Later);
        TGObject::Free(Later);
    };
    EXPECT_EQ(Frame(), "a C1 b c");
    EXPECT_EQ(TLogChannel::Freed, 2); // C2 with its animation, M1 after the frame
    EXPECT_EQ(Masks->GetCount(), 2);
    EXPECT_EQ(Lists(), "b(C1||) c(||)");
    EXPECT_EQ(Frame(), "C1 b c");
}

TEST_F(DrawHelperTest, AMaskFreedWithItsAnimationDuringThePassIsNotFreedAgain) {
    MakeObjects("a b");
    TGAnimation* Animation = Play("M1 La C1");
    Location->BeforeDraw["b"] = [&] {
        Helper->RemoveObject(0);
        Helper->StopAnimation(Animation);
        TGObject::Free(Animation);
    };
    EXPECT_EQ(Frame(), "a C1 b");
    EXPECT_EQ(TLogChannel::Freed, 2);
    EXPECT_EQ(Frame(), "b");
}

TEST_F(DrawHelperTest, TheMaskedObjectIsDrawnWithinTheDeviceStateItFound) {
    MakeObjects("a b");
    Play("La M1 C1");
    const int Depth = Device->GetStateStackSize();
    EXPECT_EQ(Frame(), "M1@1 a@1 C1 b");
    EXPECT_EQ(Device->GetStateStackSize(), Depth);
    EXPECT_EQ(MaskRenderingStep, 0);
}

} // namespace
