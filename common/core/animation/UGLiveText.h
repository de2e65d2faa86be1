#pragma once
// Text channels: a movie that lays out the text its Data sequence holds in the font, alignment
// and box its other sequences name at the time. Without a font at the time the channel is empty.

#include "UGMovie.h"
#include "UGResourceSeq.h"
#include "UGText.h"

class TGLiveText : public TGMovie {
    TG_CLONABLE_CLASS(TGLiveText, TGMovie)
    explicit TGLiveText(TGObject* AOwner = nullptr);

    TGResourceSeq* GetFontURLSeq() const { return FFontURL; }
    TGTextAlignSeq* GetAlignSeq() const { return FAlign; }
    TGTextVAlignSeq* GetVAlignSeq() const { return FVAlign; }
    TGWideStringSeq* GetDataSeq() const { return FData; }
    TGRealSeq* GetWidthSeq() const { return FWidth; }
    TGRealSeq* GetHeightSeq() const { return FHeight; }
    TGText* GetText() const { return FText; }

    // Width and Height at Time when a font is set, else none.
    TGVector GetExtent(std::int32_t Time) const override;
    // Advances the text and hands it whatever changed; without a font the text is emptied.
    void Update() override;
    // The text placed and tinted as the sequences say (not while only overlays are drawn), then
    // the overlays.
    void Draw() override;

private:
    TGFont* FontAt(std::int32_t Time) const;

    TGResourceSeq* FFontURL;
    TGTextAlignSeq* FAlign;
    TGTextVAlignSeq* FVAlign;
    TGWideStringSeq* FData;
    TGRealSeq* FWidth;
    TGRealSeq* FHeight;

    TGText* FText;
    std::int32_t FOldElapsedTime = 0;
};
