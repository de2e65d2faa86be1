#pragma once
// Labels: a laid-out text (with markup) inside the widget's rectangle. With Clipping the label
// shows one page of lines at a time, as many as fit in its height, and DrawingPage picks the
// page.

#include "UGText.h"
#include "UGWidget.h"

class TGLabel : public TGWidget {
    TG_CLONABLE_CLASS(TGLabel, TGWidget)
    TG_CLASS_DESC()
    explicit TGLabel(TGObject* AOwner = nullptr);

    TGText* GetText() const { return FText; }
    TGFont* GetFont() const { return FText->GetFont(); }
    void SetFont(TGFont* Font) { FText->SetFont(Font); }
    const std::string& GetFontURL() const { return FText->GetFontURL(); }
    void SetFontURL(std::string_view URL) { FText->SetFontURL(URL); }
    const std::string& GetData() const { return FText->GetData(); }
    void SetData(std::string_view Text) { FText->SetData(Text); }
    TGAlign GetAlign() const { return FText->GetAlign(); }
    void SetAlign(TGAlign Value) { FText->SetAlign(Value); }
    TGVAlign GetVAlign() const { return FText->GetVAlign(); }
    void SetVAlign(TGVAlign Value) { FText->SetVAlign(Value); }
    float GetLineSpacing() const { return FText->GetLineSpacing(); }
    void SetLineSpacing(float Value) { FText->SetLineSpacing(Value); }
    bool GetClipping() const { return FClipping; }
    void SetClipping(bool Value) { FClipping = Value; }
    std::int32_t GetDrawingPage() const { return FDrawingPage; }
    void SetDrawingPage(std::int32_t Value) { FDrawingPage = Value; }
    // The size the data needs when no line may be wider than the screen.
    void FitToText();

    void SetWidth(float Value) override;
    void SetHeight(float Value) override;
    void Draw() override;
    void Update(float Interval) override;
    bool InternalHit(TGFlatVector V) override;
    void AssignTo(TGObject* Dest) const override;

protected:
    void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    void SaveClassItems(TGXMLNode& XML) const override;

private:
    void DrawPage();

    TGText* FText;
    bool FClipping = false;
    std::int32_t FDrawingPage = 0;
};
