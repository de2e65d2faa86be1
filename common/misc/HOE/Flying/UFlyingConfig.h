#pragma once
// Flight configurations: which animation an object plays when it flies (to the item book, the
// tool bag, the hint raven, ...), and whether that animation is fitted to the object so that it
// starts exactly where and as the object was drawn. The game reads them from the configuration
// resource "FlyingAni.cfg":
//
//   <FlyingAni>
//     <Fly Name="Default" URL="Fly\Default.ani"/>
//     <Fly Name="Coin" URL="Fly\Coin.ani" CorrectPosition="False"/>
//   </FlyingAni>
//
// Main thread only.

#include "UGMath.h"
#include "UGObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGAnimation;
class TGGraphic;
class TGResourceLibrary;
class TGameObject;

// The properties of an object that StartAnimation writes into a flight animation.
enum TFlyingConfigKey { fcsStartPos = 0, fcsScale = 1, fcsAngle = 2, fcsColor = 3 };
using TFlyingConfigKeys = std::uint32_t;
inline constexpr TFlyingConfigKeys FlyingConfigKeys(TFlyingConfigKey Key) {
    return TFlyingConfigKeys(1) << Key;
}

class TFlyingConfig : public TGObject {
    TG_CLASS(TFlyingConfig, TGObject)
    explicit TFlyingConfig(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    const std::string& GetName() const { return FName; }
    void SetName(std::string_view Value) { FName = Value; }
    // The animation resource the flight plays.
    const std::string& GetAniURL() const { return FAniURL; }
    void SetAniURL(std::string_view Value) { FAniURL = Value; }
    // Whether the animation is fitted to the object; off, it plays as stored.
    bool GetCorrectPosition() const { return FCorrectPosition; }
    void SetCorrectPosition(bool Value) { FCorrectPosition = Value; }

    // A new clone of the animation AniURL from Library (owned by AOwner), fitted to AGameObject
    // when CorrectPosition is on and AKeySet is not empty. Every unlocked movie channel then gets:
    //   - when its caption is "GameObject" (letter case ignored) and it shows pictures: the
    //     picture at time 0 becomes AGfx (the object's graphic, null for none);
    //   - fcsStartPos: X and Y at time 0 become AStartPos;
    //   - fcsScale: the scales at time 0 become AScale; a negative (mirrored) scale negates every
    //     later key of that scale too, so the object stays mirrored through the flight;
    //   - fcsAngle: AAngle (degrees) added to every key of the angle;
    //   - fcsColor: the alpha at time 0 becomes AColor's alpha byte / 255 and the colour at time
    //     0 becomes AColor.
    // Values at time 0 replace the key there or add one. Raises "Resource \"%s\" not found" when
    // the library has no such resource, EInvalidCast when it is no animation; nothing is left
    // behind then.
    TGAnimation* StartAnimation(TGResourceLibrary& Library, TGObject* AOwner, TGGraphic* AGfx,
                                TFlyingConfigKeys AKeySet, TGFlatVector AStartPos, TGFlatVector AScale,
                                std::uint32_t AColor, float AAngle) const;

private:
    std::string FName;
    std::string FAniURL;
    bool FCorrectPosition = true;
};

class TFlyingConfigurations : public TGObject {
    TG_CLASS(TFlyingConfigurations, TGObject)
    explicit TFlyingConfigurations(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // The configuration document's URL in the resources.
    static constexpr const char* CDocumentURL = "FlyingAni.cfg";

    // Replaces the list with the "Fly" elements of "FlyingAni.cfg" from Library, in file order.
    // A library without that document (or none at all) leaves the list empty: the game runs, and
    // every flight is refused. A "Fly" element without "Name" or "URL" is a data error naming the
    // document and the line, and is left out. "CorrectPosition" is true unless given.
    void Load(TGResourceLibrary* Library);
    // Reads the "Fly" children of Root (the document's root element) the same way.
    void LoadFromXML(const class TGXMLNode& Root);
    void Clear();

    int GetCount() const { return int(FList.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TFlyingConfig* GetConfig(int Index) const;
    // The first configuration of that name, letter case ignored; null when there is none.
    TFlyingConfig* FindConfig(std::string_view Name) const;
    // As FindConfig; none raises "Unknown flying configuration: %s".
    TFlyingConfig* GetConfigByName(std::string_view Name) const;

private:
    std::vector<TFlyingConfig*> FList;
};
