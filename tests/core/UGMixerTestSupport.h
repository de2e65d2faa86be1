#pragma once
// Sound data made in memory for the mixer's tests and fuzz seeds: a WAV of a sine tone and a
// tiny four-channel module.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace mixertest {

inline void PutLE(std::string& Out, std::uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I)
        Out += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

// A 16-bit PCM WAV of a sine of Hz at Rate, Seconds long, Amplitude 0..1, mono or stereo.
inline std::string SineWav(double Hz, double Seconds, int Rate = 44100, double Amplitude = 0.5,
                           int Channels = 1) {
    const auto Frames = static_cast<std::uint32_t>(Seconds * Rate);
    const std::uint32_t DataBytes = Frames * 2 * static_cast<std::uint32_t>(Channels);
    std::string Out = "RIFF";
    PutLE(Out, 36 + DataBytes, 4);
    Out += "WAVEfmt ";
    PutLE(Out, 16, 4);
    PutLE(Out, 1, 2);
    PutLE(Out, static_cast<std::uint32_t>(Channels), 2);
    PutLE(Out, static_cast<std::uint32_t>(Rate), 4);
    PutLE(Out, static_cast<std::uint32_t>(Rate * Channels * 2), 4);
    PutLE(Out, static_cast<std::uint32_t>(Channels * 2), 2);
    PutLE(Out, 16, 2);
    Out += "data";
    PutLE(Out, DataBytes, 4);
    for (std::uint32_t F = 0; F < Frames; ++F) {
        const double V = Amplitude * std::sin(2 * std::numbers::pi * Hz * F / Rate);
        const auto S = static_cast<std::int16_t>(std::lround(V * 32767));
        for (int C = 0; C < Channels; ++C)
            PutLE(Out, static_cast<std::uint16_t>(S), 2);
    }
    return Out;
}

// A ProTracker module ("M.K.", 31 instruments): one looped square-wave instrument played as a
// note on channel 1 in row 0 of each of Orders patterns; the others are empty. At the default
// speed one pattern lasts 64 rows × 6 ticks × 20 ms = 7.68 s, so a short one ends early with a
// pattern break in row RowsPerPattern - 1.
inline std::string TinyMod(int Orders = 2, int RowsPerPattern = 4) {
    std::string Out(20, '\0');
    Out.replace(0, 4, "tiny");
    const int SampleWords = 16;
    for (int I = 0; I < 31; ++I) {
        std::string Header(30, '\0');
        if (I == 0) {
            Header.replace(0, 6, "square");
            Header[22] = 0;
            Header[23] = static_cast<char>(SampleWords); // length in words, big-endian
            Header[25] = 64;                             // volume
            Header[26] = 0;
            Header[27] = 0; // loop start
            Header[28] = 0;
            Header[29] = static_cast<char>(SampleWords); // loop length
        }
        Out += Header;
    }
    Out += static_cast<char>(Orders);
    Out += static_cast<char>(127);
    std::string Table(128, '\0');
    for (int I = 0; I < Orders; ++I)
        Table[static_cast<std::size_t>(I)] = static_cast<char>(I);
    Out += Table;
    Out += "M.K.";
    for (int P = 0; P < Orders; ++P) {
        std::string Pattern(64 * 4 * 4, '\0');
        const int Period = 428; // C-2 in ProTracker's table
        Pattern[0] = static_cast<char>((Period >> 8) & 0x0F);
        Pattern[1] = static_cast<char>(Period & 0xFF);
        Pattern[2] = static_cast<char>(0x10); // instrument 1, no effect
        const std::size_t Break = static_cast<std::size_t>(RowsPerPattern - 1) * 16;
        Pattern[Break + 2] = 0x0D; // pattern break to row 0 of the next order
        Out += Pattern;
    }
    for (int I = 0; I < SampleWords * 2; ++I)
        Out += static_cast<char>(I < SampleWords ? 100 : -100);
    return Out;
}

// Root mean square of one side (0 left, 1 right) of stereo frames from frame First on.
inline double Rms(const std::vector<float>& Stereo, int Side, std::size_t First = 0) {
    double Sum = 0;
    std::size_t N = 0;
    for (std::size_t F = First; F < Stereo.size() / 2; ++F, ++N)
        Sum += Stereo[2 * F + Side] * Stereo[2 * F + Side];
    return N ? std::sqrt(Sum / N) : 0.0;
}

// The frequency of one side measured by its rising zero crossings, from frame First on.
inline double Frequency(const std::vector<float>& Stereo, int Side, std::size_t First, int Rate = 44100) {
    int Crossings = 0;
    std::size_t FirstCross = 0, LastCross = 0;
    for (std::size_t F = First + 1; F < Stereo.size() / 2; ++F)
        if (Stereo[2 * (F - 1) + Side] < 0 && Stereo[2 * F + Side] >= 0) {
            if (Crossings == 0) FirstCross = F;
            LastCross = F;
            ++Crossings;
        }
    if (Crossings < 2) return 0;
    return (Crossings - 1) * static_cast<double>(Rate) / static_cast<double>(LastCross - FirstCross);
}

} // namespace mixertest
