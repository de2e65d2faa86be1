/*
 * Builds fitted flight animations and keeps the list of flight configurations read from the
 * configuration document. Load fetches that document from the resource library and passes its XML
 * to LoadFromXML, which makes one TFlyingConfig for each complete "Fly" element, owned by the
 * list. StartAnimation clones a configuration's animation template. When fitting applies, it
 * rewrites each unlocked movie channel through FitChannel, and only then gives the clone its
 * owner. Name lookups ignore letter case and return the first match.
 */
#include "UFlyingConfig.h"

#include "UGAnimation.h"
#include "UGConfig.h"
#include "UGEnvelope.h"
#include "UGError.h"
#include "UGLivePicture.h"
#include "UGMovie.h"
#include "UGResourceLibrary.h"
#include "UGUtils.h"
#include "UGXMLNode.h"

namespace {

// The caption of the channel that shows the flying object's own picture.
constexpr const char* CGameObjectCaption = "GameObject";

// Key is a bit position, so for fcsScale (1) the mask is 2, and only that bit of Set is tested.
bool Has(TFlyingConfigKeys Set, TFlyingConfigKey Key) {
    return (Set & FlyingConfigKeys(Key)) != 0;
}

// Every key of Seq from the second on changes its sign.
void NegateLaterKeys(TGRealEnv& Seq) {
    // Starting at index 1 leaves the first key as FitChannel set it. Each later key is rewritten
    // in place by its own time, e.g. keys 1.0 and 1.5 with AScale.X = -1 become -1 and -1.5.
    for (int I = 1; I < Seq.GetCount(); ++I) {
        const TGVarTerm& Term = Seq.GetTerm(I);
        Seq.SetRealValue(Term.Time, -Term.Value.AsSingle());
    }
}

void FitChannel(TGMovie& Movie, TGGraphic* AGfx, TFlyingConfigKeys AKeySet, TGFlatVector AStartPos,
                TGFlatVector AScale, std::uint32_t AColor, float AAngle) {
    if (SameText(Movie.GetCaption(), CGameObjectCaption))
        if (auto* Picture = dynamic_cast<TGLivePicture*>(&Movie))
            Picture->GetGfxURLSeq()->SetResValue(0, AGfx);
    if (Has(AKeySet, fcsStartPos)) {
        Movie.GetXSeq()->SetRealValue(0, AStartPos.X);
        Movie.GetYSeq()->SetRealValue(0, AStartPos.Y);
    }
    if (Has(AKeySet, fcsScale)) {
        Movie.GetScaleXSeq()->SetRealValue(0, AScale.X);
        Movie.GetScaleYSeq()->SetRealValue(0, AScale.Y);
        // Written as !(>= 0), so a NaN scale is treated like a negative one.
        if (!(AScale.X >= 0)) NegateLaterKeys(*Movie.GetScaleXSeq());
        if (!(AScale.Y >= 0)) NegateLaterKeys(*Movie.GetScaleYSeq());
    }
    if (Has(AKeySet, fcsAngle)) {
        TGRealEnv& Angle = *Movie.GetAngleSeq();
        // Unlike the other keys, the angle is offset at every key, including the first, e.g. keys
        // 0 and 90 with AAngle 30 become 30 and 120.
        for (int I = 0; I < Angle.GetCount(); ++I) {
            const TGVarTerm& Term = Angle.GetTerm(I);
            Angle.SetRealValue(Term.Time, Term.Value.AsSingle() + AAngle);
        }
    }
    if (Has(AKeySet, fcsColor)) {
        // The alpha byte is mapped to 0..1, e.g. 128 gives about 0.502.
        Movie.GetAlphaSeq()->SetRealValue(0, float(TGColor(AColor).A) / 255);
        Movie.GetColorSeq()->SetValue(0, TGVariant(AColor));
    }
}

} // namespace

// --- TFlyingConfig --------------------------------------------------------------------------

TGAnimation* TFlyingConfig::StartAnimation(TGResourceLibrary& Library, TGObject* AOwner, TGGraphic* AGfx,
                                           TFlyingConfigKeys AKeySet, TGFlatVector AStartPos,
                                           TGFlatVector AScale, std::uint32_t AColor, float AAngle) const {
    TGResource* Resource = Library.GetResource(FAniURL);
    auto* Template = dynamic_cast<TGAnimation*>(Resource);
    // The message names the class of the resource that was actually found.
    if (!Template)
        throw EInvalidCast(Format("Invalid class typecast: %s to %s", Resource->ClassName(),
                                  TGAnimation::StaticClassName()));
    // Only the clone is changed; the template in the library stays as loaded for later flights.
    TGPtr<TGAnimation> Result(static_cast<TGAnimation*>(Template->Clone(nullptr)));
    // With CorrectPosition off or AKeySet 0, even the "GameObject" picture is left as stored.
    if (FCorrectPosition && AKeySet != 0)
        for (int I = 0; I < Result->GetCount(); ++I) {
            auto* Movie = dynamic_cast<TGMovie*>(Result->GetChannel(I));
            if (Movie && !Movie->GetLocked())
                FitChannel(*Movie, AGfx, AKeySet, AStartPos, AScale, AColor, AAngle);
        }
    // Owned only once it is whole: a failure above frees it here.
    Result->SetOwner(AOwner);
    // From here AOwner holds the animation; the smart pointer gives it up.
    return Result.release();
}

// --- TFlyingConfigurations ------------------------------------------------------------------

void TFlyingConfigurations::Load(TGResourceLibrary* Library) {
    // Clearing first means a missing library or document leaves an empty list, not the previous
    // one.
    Clear();
    if (!Library || Library->IndexOf(CDocumentURL) < 0) return;
    auto* Config = dynamic_cast<TGConfig*>(Library->GetResource(CDocumentURL));
    if (!Config) return;
    // The scope lasts while LoadFromXML runs, so data errors raised there name this document.
    const TGDataDocumentScope Document(URLToFileName(CDocumentURL));
    LoadFromXML(Config->GetXML());
}

void TFlyingConfigurations::LoadFromXML(const TGXMLNode& Root) {
    // Cleared again here for callers that pass XML directly.
    Clear();
    for (const TGXMLNode* Fly : Root.GetChilds("Fly")) {
        if (!Fly->HasAttr("Name") || !Fly->HasAttr("URL")) {
            // The message names the missing attribute; when both are missing it names "Name".
            ReportDataError(Format("Flight configuration without \"%s\" left out",
                                   Fly->HasAttr("Name") ? "URL" : "Name"));
            continue;
        }
        // Owned by the list; Clear frees it.
        auto* Config = new TFlyingConfig(this);
        Config->SetName(Fly->GetStrAttr("Name"));
        Config->SetAniURL(Fly->GetStrAttr("URL"));
        Config->SetCorrectPosition(Fly->GetBoolAttrDef("CorrectPosition", true));
        FList.push_back(Config);
    }
}

void TFlyingConfigurations::Clear() {
    // FList is emptied before any configuration is freed, so it never holds a freed pointer while
    // Free runs. Entries are freed last-made first.
    const std::vector<TFlyingConfig*> Old = std::move(FList);
    // A moved-from vector is valid but unspecified; clear makes it surely empty.
    FList.clear();
    for (auto It = Old.rbegin(); It != Old.rend(); ++It)
        TGObject::Free(*It);
}

TFlyingConfig* TFlyingConfigurations::GetConfig(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FList[std::size_t(Index)];
}

TFlyingConfig* TFlyingConfigurations::FindConfig(std::string_view Name) const {
    // With duplicate names, the earliest in file order wins.
    for (TFlyingConfig* Config : FList)
        if (SameText(Config->GetName(), Name)) return Config;
    return nullptr;
}

TFlyingConfig* TFlyingConfigurations::GetConfigByName(std::string_view Name) const {
    if (TFlyingConfig* Config = FindConfig(Name)) return Config;
    // %.*s is used because a string_view need not end in a null character.
    throw Error(Format("Unknown flying configuration: %.*s", int(Name.size()), Name.data()));
}
