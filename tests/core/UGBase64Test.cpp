/*
 * Checks the StrToBase64 and Base64ToStr pair in three ways. It checks known text for short byte
 * strings, a round trip over every byte value and every length remainder modulo three, and refusal
 * of damaged text with an Exception whose message names the fault.
 */
#include "UGBase64.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <string>

TEST(UGBase64Test, EncodesAndDecodesTheStandardVectors) {
    const struct {
        const char* Bytes;
        const char* Text;
    } Cases[] = {
        {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},      {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}, {"\x00\x00\x00", "AAAA"},
    };
    for (const auto& Case : Cases) {
        // A C string that starts with a NUL byte reads as empty, so the all-zero case is rebuilt
        // here as three zero bytes.
        const std::string Bytes =
            std::string(Case.Bytes) == "" ? std::string(3, '\0') : std::string(Case.Bytes);
        SCOPED_TRACE(Case.Text);
        EXPECT_EQ(StrToBase64(Bytes), Case.Text);
        EXPECT_EQ(Base64ToStr(Case.Text), Bytes);
    }
    // Encoding nothing gives nothing, while decoding an empty text is refused in
    // RefusesDamagedText.
    EXPECT_EQ(StrToBase64(""), "");
}

TEST(UGBase64Test, RoundTripsEveryByteValueAtEveryLengthModulo) {
    std::string All;
    for (int I = 0; I < 256; ++I)
        All += static_cast<char>(I);
    // Taking tails of growing length means lengths 1, 2 and 3 end with one, two and zero padding
    // characters. The longest tail holds all 256 byte values.
    for (std::size_t Length = 1; Length <= All.size(); Length += 1) {
        const std::string Bytes = All.substr(All.size() - Length);
        const std::string Text = StrToBase64(Bytes);
        ASSERT_EQ(Text.size() % 4, 0u);
        // The encoder must not break lines, since text with a line break inside is refused by the
        // decoder as a wrong length.
        ASSERT_EQ(Text.find_first_of("\r\n"), std::string::npos);
        ASSERT_EQ(Base64ToStr(Text), Bytes) << Length;
    }
}

TEST(UGBase64Test, RefusesDamagedText) {
    const struct {
        const char* Text;
        const char* Message;
    } Cases[] = {
        {"", "Illegal input length"},
        {"Zm9", "Illegal input length"},
        {"Zm9vY", "Illegal input length"},
        {"Zm9vYg=", "Illegal input length"},
        {"Zm9v\r\nYg==", "Illegal input length"},
        {"Zm-v", "Illegal Base64 character"},
        {"Zm v", "Illegal Base64 character"},
        {"Zm9\x80", "Illegal Base64 character"},
        {"Zg=a", "Illegal Base64 character"},
        {"=m9v", "Illegal Base64 character"},
        {"Zm==Zm9v", "Illegal Base64 character"},
        {"Z===", "Illegal Base64 character"},
        {"====", "Illegal Base64 character"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        try {
            Base64ToStr(Case.Text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& E) {
            // Messages are matched as substrings, so extra detail around the expected words is
            // allowed.
            EXPECT_NE(E.Message().find(Case.Message), std::string::npos) << E.what();
        }
    }
}
