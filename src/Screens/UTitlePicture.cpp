#include "UTitlePicture.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGGraphic.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UMainForm.h"

void TTitlePicture::LoadPictures() {
    FLoaded = true;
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
    auto* Music = dynamic_cast<TGAudio*>(Library->GetResourceEx("Music\\TitleTrack.ogg", false));
    if (Music && AD) AD->PlayMusic(Music, true);
}

void TTitlePicture::UpdateTree(float Interval) {
    if (!FLoaded) LoadPictures();
    (void)Interval;
    FReadyToDraw = true;
    HandleAppClosing();
}

void TTitlePicture::DrawTree() {
    for (const TPlacement& P : FPictures) {
        if (!P.Graphic) continue;
        P.Graphic->Draw(P.X, P.Y, P.PivotX, P.PivotY, 0, P.Scale, P.Scale);
    }
}
