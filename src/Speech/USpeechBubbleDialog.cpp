#include "USpeechBubbleDialog.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGFormat.h"
#include "UGGraphicsDevice.h"
#include "UGLabel.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGText.h"
#include "UGTexture.h"
#include "UGVertexBuffer.h"
#include "UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Texture coordinates of a quad's corners (top-left, top-right, bottom-right, bottom-left) that
// turn or mirror a picture.
struct TQuadUV {
    float U[4];
    float V[4];
};
constexpr TQuadUV CRotation[7] = {
    {{0, 1, 1, 0}, {0, 0, 1, 1}}, // as drawn
    {{0, 0, 1, 1}, {1, 0, 0, 1}}, // turned a quarter
    {{1, 0, 0, 1}, {1, 1, 0, 0}}, // turned a half
    {{1, 1, 0, 0}, {0, 1, 1, 0}}, // turned three quarters
    {{0, 1, 1, 0}, {1, 1, 0, 0}}, // upside down
    {{1, 0, 0, 1}, {0, 0, 1, 1}}, // mirrored left to right
    {{0, 0, 1, 1}, {0, 1, 1, 0}}, // mirrored along the diagonal
};

// The pieces' quads are given with their corners on half pixels; the device puts pixel centres
// on whole coordinates, so one more half pixel lets a quad from -0.5 cover exactly from pixel 0,
// as sprites do.
constexpr float CPixelShift = -1.0f;

// Queues quads of one picture and draws them as one triangle list.
class TQuadList {
public:
    explicit TQuadList(TGSprite* Sprite) : FSprite(Sprite) {}
    void Add(float X, float Y, float W, float H, const TQuadUV& UV) {
        const float Xs[4] = {X, X + W, X + W, X};
        const float Ys[4] = {Y, Y, Y + H, Y + H};
        // (top-left, top-right, bottom-left) and (top-right, bottom-left, bottom-right).
        for (const int C : {0, 1, 3, 1, 3, 2})
            FCorners.push_back({Xs[C] + CPixelShift, Ys[C] + CPixelShift, UV.U[C], UV.V[C]});
    }
    void Draw(TGColor Constant) const {
        if (!FSprite || FCorners.empty() || !FSprite->GetTexture()) return;
        TGTexture* Texture = FSprite->GetTexture();
        const float TW = float(Texture->GetWidth()), TH = float(Texture->GetHeight());
        if (TW <= 0 || TH <= 0) return;
        const TGRectFloat& R = FSprite->GetRect();
        const int Count = int(FCorners.size());
        TGVertexBuffer* Buffer = GD->CommonVertexBuffer(CFVFDiffuseTex, Count, sizeof(TGDiffuseTexVertex));
        {
            auto* Vertices = static_cast<TGDiffuseTexVertex*>(Buffer->Lock(Count, lmWriteOnly));
            TGBufferUnlockGuard Unlock(Buffer);
            // The sprite's part of its texture.
            for (const TCorner& C : FCorners)
                *Vertices++ = {
                    C.X, C.Y, 0, clWhite, (R.Left + C.U * R.Width()) / TW, (R.Top + C.V * R.Height()) / TH};
        }
        GD->SetConstantColor(Constant);
        GD->SetTexture(0, Texture);
        GD->SetTextureState(0, tsModulateConstant);
        GD->SetTextureFilter(0, tfPoint);
        GD->SetTextureState(1, tsDisable);
        GD->SetVertexBuffer(Buffer);
        GD->DrawTriangleList(Count / 3);
    }

private:
    struct TCorner {
        float X, Y, U, V;
    };
    TGSprite* FSprite;
    std::vector<TCorner> FCorners;
};

// The first widget of that name and class in Root's subtree, depth first; null when none: the
// template may nest the name in its plate or leave any of them out.
template <typename T> T* Optional(const TGWidget* Root, std::string_view Name) {
    for (TGWidget* Child : Root->GetItems()) {
        if (Child->GetName() == Name)
            if (auto* Found = dynamic_cast<T*>(Child)) return Found;
        if (T* Found = Optional<T>(Child, Name)) return Found;
    }
    return nullptr;
}

} // namespace

TSpeechBubbleDialog::TSpeechBubbleDialog(TGObject* AOwner) : TFadeWindow(AOwner) {
    SetUpdateWhenInvisible(false);
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("SpeechBubbleDialog.win"));
    if (!Template) throw Error("\"SpeechBubbleDialog.win\" is not a window");
    LoadFromTemplate(Template);
    FTextLabel = Optional<TGLabel>(this, "TextLabel");
    if (!FTextLabel) {
        // The copied widgets go while the window is still whole.
        Clear();
        throw Error("\"SpeechBubbleDialog.win\" has no label \"TextLabel\"");
    }
    SetAllowMouse(true);
    SetVisible(false);
    FWinState = gwsShowing;
    FCurrentAlphaSingle = 0;
    FCurrentAlpha = 0;
    // The timing of the lines, read once; a configuration without it is reported and the bubble
    // keeps the usual timing.
    const TGXMLNode& Misc = App->GetCfg("Misc.cfg")->GetXML();
    for (auto [Name, Value] : {std::pair{"SecondsPerSpeechLine", &FSecondsPerLine},
                               std::pair{"SpeechTimeInSecondsMin", &FMaxSeconds}}) {
        if (Misc.HasAttr(Name))
            *Value = Misc.GetIntAttr(Name);
        else
            ReportDataError(Format("cfg\\Misc.cfg: Attribute \"%s\" not found", Name));
    }
}

void TSpeechBubbleDialog::Show(TGShowOptions) {
    // The data may come without the sound: the bubble shows silently then.
    if (AD && App && App->GetResourceLibrary())
        if (auto* Sfx = dynamic_cast<TGAudio*>(App->GetResourceLibrary()->GetResourceEx(CShowSfxURL, false)))
            AD->PlaySfx(Sfx);
    FCurrentAlphaSingle = 0;
    FCurrentAlpha = 0;
    FCurrentTime = 0;
    FWinState = gwsShowing;
    SetVisible(true);
}

void TSpeechBubbleDialog::Hide(TGHideOptions) {
    FWinState = gwsNone;
    SetVisible(false);
    FCurrentAlphaSingle = 0;
    FCurrentAlpha = 0;
    if (OnHide) OnHide(this);
}

void TSpeechBubbleDialog::SetRootPosition(TGFlatVector Value) {
    FRootPosition = Value;
    Update(0);
}

void TSpeechBubbleDialog::SetOrientation(TGDirection Value) {
    FOrientation = Value;
    Update(0);
}

void TSpeechBubbleDialog::SetText(const std::string& Value) {
    FText = Value;
    Update(0);
}

void TSpeechBubbleDialog::SetAvatarName(const std::string& Value) {
    FAvatarName = Value;
    Update(0);
}

void TSpeechBubbleDialog::SetAvatarURL(const std::string& Value) {
    FAvatarURL = Value;
    FAvatarGfx = nullptr;
    if (!Value.empty()) {
        // A speaker whose picture the data lacks still speaks, without a picture.
        FAvatarGfx = dynamic_cast<TGGraphic*>(App->GetResourceLibrary()->GetResourceEx(Value, false));
        if (!FAvatarGfx) ReportDataError(Format("Avatar picture \"%s\" not found", Value.c_str()));
    }
    Update(0);
}

bool TSpeechBubbleDialog::InternalHit(TGFlatVector V) {
    return V.X >= 0 && V.X <= GetWidth() && V.Y >= 0 && V.Y <= GetHeight();
}

void TSpeechBubbleDialog::Update(float Interval) {
    TFadeWindow::Update(Interval);
    const float Step = Interval * CAppearSpeed * 1000;
    switch (FWinState) {
    case gwsShowing:
        if (FCurrentAlpha == 255) {
            FWinState = gwsNone;
            FCurrentTime = 0;
        } else {
            FCurrentAlphaSingle = std::min(FCurrentAlphaSingle + Step, 255.0f);
            FCurrentAlpha = std::uint8_t(FCurrentAlphaSingle);
        }
        break;
    case gwsHidding:
        if (FCurrentAlpha != 0) {
            FCurrentAlphaSingle = std::max(FCurrentAlphaSingle - Step, 0.0f);
            FCurrentAlpha = std::uint8_t(FCurrentAlphaSingle);
        } else {
            Hide(TGHideOptions(0));
            return;
        }
        break;
    case gwsNone:
        // Counted only while shown: a hidden bubble must not start fading out by itself.
        if (!GetVisible()) break;
        FCurrentTime += Interval;
        if (float(FDisappearTime) <= FCurrentTime) {
            FWinState = gwsHidding;
            FCurrentAlphaSingle = 255;
            FCurrentAlpha = 255;
        }
        break;
    }
    Layout();
}

void TSpeechBubbleDialog::Layout() {
    TGColor Color = FTextLabel->GetColor();
    Color.A = FCurrentAlpha;
    FTextLabel->SetColor(Color);
    if (FTextLabel->GetData() != FText) FTextLabel->SetData(FText);
    TGText* Text = FTextLabel->GetText();
    float W = 0, H = 0;
    Text->GetDefaultExtent(W, H, 250);
    FTextLabel->SetWidth(W);
    FTextLabel->SetHeight(H);
    TGFormattedText Lines;
    Text->FormatText(250, 10000, Text->GetAlign(), Text->GetVAlign(), Lines);
    // A text that lays out into no line (no font, no text) still stays for one line's time, so
    // that the bubble does not vanish the moment it has faded in.
    const std::int32_t LineCount = std::max<std::int32_t>(1, std::int32_t(Lines.size()));
    Text->FreeTags(Lines);

    // The smaller: "SpeechTimeInSecondsMin" caps the time a long text stays.
    FDisappearTime = std::min(LineCount * FSecondsPerLine, FMaxSeconds);

    FXSegs = std::int32_t(std::ceil(std::ceil(W) / CSegment));
    FYSegs = std::int32_t(std::ceil(std::ceil(H) / CSegment));
    const float WW = float(FXSegs * CSegment), HH = float(FYSegs * CSegment);
    FTextLabel->SetWidth(WW);
    FTextLabel->SetHeight(HH);
    SetWidth(WW);
    SetHeight(HH);

    // The tail's tip comes to the root point: the rows above and to the west mirror those below
    // and to the east (the tail and the border stand out of the window).
    const float X = FRootPosition.X, Y = FRootPosition.Y;
    const float Tail = float(CCornerSize.Y), Border = float(CSegment);
    float L = 0, T = 0;
    switch (FOrientation) {
    case dN:
        L = X - WW / 2, T = Y - HH - Tail - Border;
        break;
    case dNE:
        L = X - 8, T = Y - HH - Tail - Border;
        break;
    case dE:
        L = X + float(CCornerSize.X), T = Y - HH / 2;
        break;
    case dSE:
        L = X - 8, T = Y + Tail + Border;
        break;
    case dS:
        L = X - WW / 2, T = Y + Tail + Border;
        break;
    case dSW:
        L = X - WW + 32, T = Y + Tail + Border;
        break;
    case dW:
        L = X - WW - float(CCornerSize.X), T = Y - HH / 2;
        break;
    case dNW:
        L = X - WW + 32, T = Y - HH - Tail - Border;
        break;
    }
    SetLeft(L);
    SetTop(T);
    KeepOnScreen();
    PlaceAvatar();
}

void TSpeechBubbleDialog::KeepOnScreen() {
    // A speaker at the edge of the screen must not push the text out of it: the bubble with its
    // border moves inside, even though its tail then misses the root point a little.
    float ScreenW = 0, ScreenH = 0;
    if (TGWidget* Parent = GetParent()) {
        ScreenW = Parent->GetWidth();
        ScreenH = Parent->GetHeight();
    } else if (GD) {
        ScreenW = float(GD->GetWidth());
        ScreenH = float(GD->GetHeight());
    }
    if (ScreenW <= 0 || ScreenH <= 0) return;
    const float Border = float(CSegment);
    const float MaxLeft = ScreenW - GetWidth() - Border, MaxTop = ScreenH - GetHeight() - Border;
    // A bubble wider than the screen keeps its left side on it.
    SetLeft(std::max(Border, std::min(GetLeft(), MaxLeft)));
    SetTop(std::max(Border, std::min(GetTop(), MaxTop)));
}

void TSpeechBubbleDialog::PlaceAvatar() {
    if (auto* Avatar = Optional<TGPicture>(this, "Avatar")) {
        TGGraphic* Gfx = FAvatarGfx;
        if (Avatar->GetGfx() != Gfx) Avatar->SetGfx(Gfx);
        if (Gfx && Gfx->GetWidth() > 0) {
            const float Bottom = Avatar->GetTop() + Avatar->GetHeight();
            Avatar->SetHeight(Avatar->GetWidth() * Gfx->GetHeight() / Gfx->GetWidth());
            Avatar->SetTop(Bottom - Avatar->GetHeight());
        }
    }
    if (auto* NameBack = Optional<TGWidget>(this, "NameBack")) NameBack->SetVisible(!FAvatarName.empty());
    if (auto* Name = Optional<TGLabel>(this, "Name"))
        if (Name->GetData() != FAvatarName) Name->SetData(FAvatarName);
}

TGSprite* TSpeechBubbleDialog::Piece(const char* URL) const {
    return dynamic_cast<TGSprite*>(App->GetResource(URL));
}

void TSpeechBubbleDialog::Draw() {
    if (!GD || FXSegs <= 0 || FYSegs <= 0) return;
    const float S = float(CSegment);
    const float W = float(FXSegs) * S, H = float(FYSegs) * S;
    TQuadList Middle(Piece("UI\\Dialogs\\Middle.png"));
    // The inside and the four edge strips, one picture per cell.
    for (int Y = -1; Y <= FYSegs; ++Y)
        for (int X = -1; X <= FXSegs; ++X) {
            const bool CornerCell = (X < 0 || X == FXSegs) && (Y < 0 || Y == FYSegs);
            if (!CornerCell) Middle.Add(float(X) * S + 0.5f, float(Y) * S + 0.5f, S, S, CRotation[0]);
        }
    TQuadList Corners(Piece("UI\\Dialogs\\Corner.png"));
    Corners.Add(-S + 0.5f, -S + 0.5f, S, S, CRotation[0]);
    Corners.Add(W + 0.5f, -S + 0.5f, S, S, CRotation[1]);
    Corners.Add(W + 0.5f, H + 0.5f, S, S, CRotation[2]);
    Corners.Add(-S + 0.5f, H + 0.5f, S, S, CRotation[3]);

    const bool Side = FOrientation == dN || FOrientation == dE || FOrientation == dS || FOrientation == dW;
    TGSprite* TailSprite = Piece(Side ? "UI\\Dialogs\\SideRoot.png" : "UI\\Dialogs\\CornerRoot.png");
    TQuadList Tail(TailSprite);
    if (TailSprite) {
        const float w = TailSprite->GetWidth(), h = TailSprite->GetHeight();
        const float MidX = float(FXSegs / 2) * S, MidY = float(FYSegs / 2) * S;
        const float Below = float(FYSegs + 1) * S - 0.5f;
        switch (FOrientation) {
        case dN:
            Tail.Add(MidX - w / 2 + 0.5f, Below, w, h, CRotation[0]);
            break;
        case dNE:
            Tail.Add(48 - w + 0.5f, Below, w, h, CRotation[5]);
            break;
        case dE:
            Tail.Add(-h - 16 + 0.5f, MidY - w / 2 + 0.5f, h, w, CRotation[1]);
            break;
        case dSE:
            Tail.Add(48 - w + 0.5f, -h - 16 + 1.5f, w, h, CRotation[2]);
            break;
        case dS:
            Tail.Add(MidX - w / 2 + 0.5f, -2 * h + 1.5f, w, h, CRotation[4]);
            break;
        case dSW:
            Tail.Add(W - 48 + 0.5f, -h - 16 + 1.5f, w, h, CRotation[4]);
            break;
        case dW:
            Tail.Add(float(FXSegs + 1) * S - 0.5f, MidY - w / 2 + 0.5f, h, w, CRotation[6]);
            break;
        case dNW:
            Tail.Add(W - 48 + 0.5f, Below, w, h, CRotation[0]);
            break;
        }
    }

    TGStateGuard Guard(GD, StateBit(bTexture0) | StateBit(bTextures) | StateBit(bBlending) |
                               StateBit(bVertexBuffer) | StateBit(bOther));
    // Sprites queued by widgets drawn before must not land over the bubble.
    if (TGSprite::GetBatch()) TGSprite::GetBatch()->Flush();
    GD->SetLighting(false);
    GD->SetBlending(bDefault);
    const TGColor Constant = TGColor::Create(0xFFFFFF, FCurrentAlpha);
    Middle.Draw(Constant);
    Corners.Draw(Constant);
    Tail.Draw(Constant);
}
