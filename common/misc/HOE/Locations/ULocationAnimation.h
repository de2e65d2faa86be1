#pragma once
// A location's animations: the templates its document lists ("Animations") and the copies that
// play over the scene. Their live-object channels drive the location's game objects; adding,
// moving or removing a channel makes the location rebuild its drawing order. Main thread only.

#include "UGAnimation.h"
#include "UGClassDesc.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TBaseGameObject;
class TBaseLocation;
class TLiveGameObject;

class TLocationAnimation : public TGAnimation {
    TG_CLONABLE_CLASS(TLocationAnimation, TGAnimation)
    TG_CLASS_DESC()
    explicit TLocationAnimation(TGObject* AOwner = nullptr) : TGAnimation(AOwner) {}

    // The location it plays in (not owned); null for an animation of no location.
    TBaseLocation* GetLocation() const { return FLocation; }
    void SetLocation(TBaseLocation* Value) { FLocation = Value; }
    // The animation's name among the location's animations.
    const std::string& GetID() const { return FID; }
    void SetID(const std::string& Value) { FID = Value; }

    // A new live channel for Obj, named by its identifier, with the object's current state as
    // its defaults (PivotX and PivotY 0.5, X and Y its top-left corner, Width, Height, Angle and
    // GfxURL; AddGameObjectChannel also Visible, Alpha and Color), at the end or at Index.
    TLiveGameObject* AddGameObjectChannel(TBaseGameObject* Obj);
    TLiveGameObject* InsertGameObjectChannel(int Index, TBaseGameObject* Obj);
    // The position of Obj's channel among the animation's live channels, and that channel's
    // index among all channels; both -1 when no live channel names the object.
    std::pair<int, int> IndexOf(const TBaseGameObject* Obj) const;
    // Whether a live channel that touches its object (GetActive) names Obj.
    bool HasActiveChannelFor(const TBaseGameObject* Obj) const;
    // Removes every live channel that names Obj.
    void RemoveGameObjectChannels(const TBaseGameObject* Obj);
    // Every live channel looks its object up again.
    void CorrectRelations();

    // Copies the name too; the copy plays in no location until it is given one.
    void AssignTo(TGObject* Dest) const override;

protected:
    void ChannelMoved() override;
    void ChannelRemoved() override;
    void ChannelAdded(TGChannel* Channel) override;

private:
    void RefreshLocation();
    // The published IndexOf: the live-channel position only.
    int IndexOfFromScript(TGObject* Obj) const;

    TBaseLocation* FLocation = nullptr;
    std::string FID;
};

// The templates of a location, by name (compared exactly). Owns them.
class TLocationAnimationCollection : public TGObject {
    TG_CLASS(TLocationAnimationCollection, TGObject)
    TG_CLASS_DESC()
    explicit TLocationAnimationCollection(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    ~TLocationAnimationCollection() override;

    int GetCount() const { return int(FItems.size()); }
    // The template at Index; the generic error outside 0..Count-1.
    TLocationAnimation* GetItems(int Index) const;
    // The template of that name; null when there is none.
    TLocationAnimation* ByName(std::string_view Name) const;
    int IndexOf(std::string_view Name) const;
    // Takes Animation over under its ID; answers its index.
    int Add(TLocationAnimation* Animation);
    // Frees the template at Index; "TLocationAnimationCollection.Delete: Index is out of bounds"
    // (a plain exception) outside 0..Count-1.
    void Delete(int Index);
    // Frees every template.
    void Clear();
    // Whether a template has an active live channel for Obj.
    bool HasReference(const TBaseGameObject* Obj) const;
    // Every template's live channels look their objects up again.
    void CorrectRelations();
    // Every template loses its live channels for Obj.
    void RemoveGameObjectChannels(const TBaseGameObject* Obj);

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    TLocationAnimation* ByNameFromScript(const std::string& Name) const { return ByName(Name); }
    int IndexOfFromScript(const std::string& Name) const { return IndexOf(Name); }

    std::vector<TLocationAnimation*> FItems;
};
