/*
 * Builds the title screen on its first update: a fixed list of pictures, each placed by pivot and
 * scale, two centred text lines and the title music, each taken from the resource library only
 * when it is there. UpdateTree does this loading once, marks the window ready to draw and runs the
 * exit handling. DrawTree then draws every placement that found its graphic, followed by the text
 * lines at their stored tops. Nothing is drawn before the first update, because readiness is set
 * only there.
 */
#include "UTitlePicture.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGFont.h"
#include "UGGraphic.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGText.h"
#include "UMainForm.h"

void TTitlePicture::LoadPictures() {
    // Set before anything can fail, so a run without a library is not retried on each update; its
    // placements keep null graphics and draw nothing.
    FLoaded = true;
    // Each entry is URL, X, Y, pivot X, pivot Y and scale; for example, the moon's pivot (0.5,
    // 0.5) goes to (610, 120) at 0.62 of its size.
    FPictures = {
        {"Backgrounds\\Hollowmere.jpg", 0, 0, 0, 0, 1},
        {"Backgrounds\\Moon.jp2", 610, 120, 0.5f, 0.5f, 0.62f},
        {"UI\\StoneTile.png", 272, 536, 0, 0, 1},
        {"UI\\StoneTile.png", 336, 536, 0, 0, 1},
        {"UI\\StoneTile.png", 400, 536, 0, 0, 1},
        {"UI\\StoneTile.png", 464, 536, 0, 0, 1},
        {"Objects\\Lantern.png", 300, 540, 0.5f, 1, 1},
        {"Objects\\Book.png", 370, 540, 0.5f, 1, 1},
        {"Objects\\Teacup.png", 440, 540, 0.5f, 1, 1},
        {"Objects\\Coin.png", 492, 560, 0.5f, 0.5f, 0.8f},
        {"Objects\\Key.png", 360, 570, 0.5f, 0.5f, 1},
        {"Objects\\Feather.png", 520, 530, 0.5f, 1, 0.8f},
    };
    TGResourceLibrary* Library = App ? App->GetResourceLibrary() : nullptr;
    if (!Library) return;
    // Another game's data may not have these pictures or the music: what is missing is simply
    // not drawn or played.
    for (TPlacement& P : FPictures)
        P.Graphic = dynamic_cast<TGGraphic*>(Library->GetResourceEx(P.URL, false));
    NewLine("Title.fnt", "Gloamwick - Tarrow Affair", 24, 60);
    NewLine("Text.fnt", "A mystery in the marsh village of Hollowmere", 84, 30);
    auto* Music = dynamic_cast<TGAudio*>(Library->GetResourceEx("Music\\TitleTrack.ogg", false));
    if (Music && AD) AD->PlayMusic(Music, true);
}

TGText* TTitlePicture::NewLine(const char* Font, const char* Text, float Y, float Height) {
    auto* TheFont = dynamic_cast<TGFont*>(App->GetResourceLibrary()->GetResourceEx(Font, false));
    if (!TheFont) return nullptr;
    auto* Line = new TGText(this);
    Line->SetResources(App->GetResourceLibrary());
    Line->SetFont(TheFont);
    // The line spans the 800-wide screen and is centred vertically within Height, so the title
    // fills 24 to 84 and the subtitle 84 to 114.
    Line->SetExtent({800, Height, 0});
    Line->SetAlign(aCenter);
    Line->SetVAlign(vaMiddle);
    Line->SetData(Text);
    FLines.push_back({Line, Y});
    return Line;
}

void TTitlePicture::UpdateTree(float Interval) {
    if (!FLoaded) LoadPictures();
    (void)Interval;
    FReadyToDraw = true;
    HandleAppClosing();
}

void TTitlePicture::DrawTree() {
    // List order is drawing order: the background first, then the tiles under the objects set on
    // them.
    for (const TPlacement& P : FPictures) {
        if (!P.Graphic) continue;
        P.Graphic->Draw(P.X, P.Y, P.PivotX, P.PivotY, 0, P.Scale, P.Scale);
    }
    for (const auto& [Line, Y] : FLines)
        Line->TGGraphic::Draw(0, Y, 0, 0, 0, 1, 1);
}
