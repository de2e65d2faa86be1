// Lays out and draws arbitrary text with markup: tags may be unterminated, unknown or without
// values, quotes may never close, and none of it may crash, hang or leave fonts on the stack.
// The first two bytes choose the page size and the alignments; the rest is the text. Drawing
// goes to the recording backend, so the whole path to the sprite batch is covered.
#include "UGBitmap.h"
#include "UGClock.h"
#include "UGGraphicsDevice.h"
#include "UGRecordingRenderBackend.h"
#include "UGResourceLibrary.h"
#include "UGText.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// Letters 'a' to 'z' and a few separators, 8 x 12 each, on one page.
TGFont* NewFont(TGObject* Owner, std::string_view URL) {
    auto* Font = new TGFont(Owner);
    Font->SetURL(URL);
    Font->SetHeight(12);
    const std::u16string Codes = u"abcdefghijklmnopqrstuvwxyz ,.<>\"=";
    TGBitmap Page;
    Page.SetSize(int(Codes.size()) * 8, 12);
    auto* Sprite = new TGSprite(Font);
    Sprite->LoadFromBitmap(Page);
    Font->SetSprite(Sprite);
    for (std::size_t I = 0; I < Codes.size(); ++I)
        Font->AddCharacter({Codes[I], {float(I * 8), 0, float(I * 8 + 8), 12}, {1, 0, 1, 0}});
    Font->SetKernAmount(u'a', u'v', -1);
    return Font;
}

struct TWorld {
    TGFakeClock Clock;
    TGPtr<TGGraphicsDevice> Device{new TGGraphicsDevice()};
    TGPtr<TGResourceLibrary> Library{new TGResourceLibrary()};
    TGRecordingRenderBackend* Backend;
    TGFont* Font;
    TWorld() {
        SetClock(&Clock);
        auto Recording = std::make_unique<TGRecordingRenderBackend>();
        Backend = Recording.get();
        Device->InitializeWithBackend(800, 600, std::move(Recording));
        Font = NewFont(Library.get(), "Own.fnt");
        Library->Add(NewFont(Library.get(), "F.fnt"));
        TGBitmap Picture;
        Picture.SetSize(5, 7);
        auto* Sprite = new TGSprite(Library.get());
        Sprite->LoadFromBitmap(Picture);
        Sprite->SetURL("I.png");
        Library->Add(Sprite);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TWorld World;
    if (Size < 2) return 0;
    World.Backend->ClearLog();
    TGText Text;
    Text.SetResources(World.Library.get());
    Text.SetFont(World.Font);
    Text.SetExtent({float(Data[0] % 64) * 4, float(Data[0] / 64) * 50, 0});
    Text.SetAlign(TGAlign(Data[1] % 4));
    Text.SetVAlign(TGVAlign(Data[1] / 4 % 3));
    Text.SetLineSpacing(Data[1] & 0x80 ? 0.5f : 1.0f);
    Text.SetData(std::string_view(reinterpret_cast<const char*>(Data) + 2, Size - 2));

    std::vector<TGWord> Words;
    Text.GenerateWordList(Words);
    for (const TGWord& Word : Words)
        if (Word.IsTag && (Word.S.size() < 2 || Word.S.front() != u'<' || Word.S.back() != u'>'))
            std::abort();
    Text.GetFormattedText();
    Text.Draw();
    Text.Update(0.01f);
    if (Text.GetFontStackSize() != 0 || GD->GetStateStackSize() != 0) std::abort();
    float Width = 0, Height = 0;
    Text.GetDefaultExtent(Width, Height, float(Data[0]));
    return 0;
}
