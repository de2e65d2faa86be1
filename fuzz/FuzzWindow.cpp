// Reads arbitrary bytes as a ".win" document: a damaged window may be refused with a message,
// but loading what parses must never crash or hang, and what the window writes must read back
// into the same document. The loaded tree is also walked the way a frame walks it.
#include "UGWindow.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const bool Registered = (TGWindow::Register(), true);
    (void)Registered;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TGXMLNode XML;
    try {
        XML.LoadFromString(Bytes);
    } catch (const Exception&) {
        return 0;
    }
    TGPtr<TGWindow> Window(new TGWindow());
    try {
        Window->LoadFromXML(nullptr, XML);
    } catch (const Exception&) {
        return 0;
    }
    const std::string Saved = Window->SaveToXML()->SaveToString();
    TGXMLNode Again;
    Again.LoadFromString(Saved); // raises, and so crashes here, if unreadable
    TGPtr<TGWindow> Reloaded(new TGWindow());
    Reloaded->LoadFromXML(nullptr, Again);
    if (Reloaded->SaveToXML()->SaveToString() != Saved) std::abort();

    // A frame's walk: the show effects, input at a few points, focus, updates and the hide of
    // the whole tree with its effects.
    Window->Show();
    Window->UpdateTree(0.3f);
    for (TGPoint P : {TGPoint{0, 0}, TGPoint{10, 10}, TGPoint{400, 300}, TGPoint{-5, 700}}) {
        SetWindowMousePos(P, MouseButtonBit(mbLeft));
        Window->MouseMove();
        Window->MouseDown(mbLeft);
        Window->UpdateTree(0.01f);
        Window->MouseUp(mbLeft);
        Window->KeyDown(CVkTab);
        (void)Window->GetCursorAt(P);
        (void)Window->HitAbsolute(P, true, false);
    }
    Window->UpdateTree(5.0f);
    Window->Hide(HideOptionBit(hoDestroyAfterHide));
    Window->UpdateTree(0.2f);
    Window->UpdateTree(5.0f);
    return 0;
}
