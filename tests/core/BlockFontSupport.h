#pragma once
// A bitmap font for pixel tests of text: every printable character but the space is a 6 x 10
// white block, so that a drawn line is a white bar whose length counts its characters.

#include "AppTestSupport.h"
#include "UGBitmap.h"

#include <filesystem>
#include <string>

// The font document: 10 pixels high, each glyph the whole of the 8 x 12 white page.
inline std::string BlockFontXML() {
    std::string XML = "<Font Height=\"10\" SpriteURL=\"Fonts\\Block.png\">\r\n";
    for (char C = '!'; C <= '~'; ++C) {
        std::string Text(1, C);
        if (C == '<') Text = "&lt;";
        if (C == '>') Text = "&gt;";
        if (C == '&') Text = "&amp;";
        XML += "  <Char X=\"0\" Y=\"0\" W=\"6\" H=\"10\" L=\"0\" T=\"0\" R=\"0\" B=\"0\">" + Text +
               "</Char>\r\n";
    }
    return XML + "</Font>\r\n";
}

// Writes the font as fnt\<FontURL> and its white page as gfx\Fonts\Block.png into Env's data.
inline void PutBlockFont(TAppEnvironment& Env, const std::string& FontURL) {
    Env.Root.Put("data/Resources/fnt/" + FontURL, BlockFontXML());
    TGBitmap Page;
    Page.SetSize(8, 12);
    for (int Y = 0; Y < 12; ++Y)
        for (int X = 0; X < 8; ++X)
            Page.SetPixel(X, Y, TGColor(0xFFFFFFFF));
    std::filesystem::create_directories(Env.Data + "/Resources/gfx/Fonts");
    Page.SaveToFile(Env.Data + "/Resources/gfx/Fonts/Block.png");
}
