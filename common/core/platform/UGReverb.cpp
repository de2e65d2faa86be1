/*
 * Builds a stereo reverb from eight parallel damped comb filters feeding four series all-pass
 * filters per side, with delay lengths scaled from 44100 Hz tunings to the given rate.
 * SetParameters turns the dB gains into linear factors and the decay time into per-comb feedback.
 * It reads the comb buffer sizes, so the constructor sizes the buffers before calling it. Process
 * mixes each frame to mono, runs it through both sides and adds the wet result in place.
 */
#include "UGReverb.h"

#include <algorithm>
#include <cmath>

namespace {

// Freeverb's tunings at 44100 Hz; the right side is spread by 23 samples to decorrelate it.
const int CombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int AllPassTuning[4] = {556, 441, 341, 225};
const int StereoSpread = 23;
const float FixedGain = 0.015f;

} // namespace

TGReverb::TGReverb(int Rate) : FRate(Rate) {
    const double Scale = static_cast<double>(Rate) / 44100.0;
    for (int Side = 0; Side < 2; ++Side) {
        for (int I = 0; I < 8; ++I)
            FCombs[Side][I].Buffer.assign(
                static_cast<std::size_t>((CombTuning[I] + Side * StereoSpread) * Scale) + 1, 0.0f);
        for (int I = 0; I < 4; ++I)
            FAllPasses[Side][I].Buffer.assign(
                static_cast<std::size_t>((AllPassTuning[I] + Side * StereoSpread) * Scale) + 1, 0.0f);
    }
    SetParameters(TGReverbParams{});
}

void TGReverb::SetParameters(const TGReverbParams& Params) {
    FInGain = std::pow(10.0f, std::clamp(Params.InGain, -96.0f, 0.0f) / 20.0f);
    const float MixDB = std::clamp(Params.ReverbMix, -96.0f, 0.0f);
    // A mix of -96 dB or below gives zero wet, and Process then returns without touching the
    // buffer.
    FWet = MixDB <= -96.0f ? 0.0f : std::pow(10.0f, MixDB / 20.0f);
    const double TimeS = std::clamp(static_cast<double>(Params.ReverbTime), 0.001, 3000.0) / 1000.0;
    // Each comb loses 60 dB over the reverb time: g^(T*rate/delay) = 10^-3.
    FFeedback.resize(8);
    for (int I = 0; I < 8; ++I) {
        // Left-side lengths serve both sides; the right combs are only 23 scaled samples longer.
        const double Delay = static_cast<double>(FCombs[0][I].Buffer.size());
        // At 44100 Hz with a 1 s time, comb 0 (1117 samples) gets 10^(-3*1117/44100) ≈ 0.84.
        FFeedback[I] = static_cast<float>(std::pow(10.0, -3.0 * Delay / (TimeS * FRate)));
    }
    // A low high-frequency ratio means the highs die first: more damping in the combs.
    FDamp = 0.2f + 0.4f * (1.0f - std::clamp(Params.HighFreqRTRatio, 0.001f, 0.999f));
}

void TGReverb::Clear() {
    for (auto& Side : FCombs)
        for (auto& Comb : Side) {
            std::fill(Comb.Buffer.begin(), Comb.Buffer.end(), 0.0f);
            Comb.Store = 0;
        }
    for (auto& Side : FAllPasses)
        for (auto& AllPass : Side)
            std::fill(AllPass.Buffer.begin(), AllPass.Buffer.end(), 0.0f);
}

void TGReverb::Process(float* Stereo, int Frames) {
    if (FWet <= 0.0f) return;
    for (int F = 0; F < Frames; ++F) {
        const float Input = (Stereo[2 * F] + Stereo[2 * F + 1]) * FixedGain * FInGain;
        for (int Side = 0; Side < 2; ++Side) {
            float Out = 0;
            for (int I = 0; I < 8; ++I) {
                TComb& Comb = FCombs[Side][I];
                const float Delayed = Comb.Buffer[Comb.Pos];
                // A one-pole low-pass on the fed-back signal; a larger FDamp keeps more of the old
                // value, so highs decay faster.
                Comb.Store = Delayed * (1.0f - FDamp) + Comb.Store * FDamp;
                Comb.Buffer[Comb.Pos] = Input + Comb.Store * FFeedback[I];
                Comb.Pos = (Comb.Pos + 1) % Comb.Buffer.size();
                Out += Delayed;
            }
            for (TAllPass& AllPass : FAllPasses[Side]) {
                const float Delayed = AllPass.Buffer[AllPass.Pos];
                AllPass.Buffer[AllPass.Pos] = Out + Delayed * 0.5f;
                // The all-pass has a fixed feedback of 0.5.
                Out = Delayed - Out;
                AllPass.Pos = (AllPass.Pos + 1) % AllPass.Buffer.size();
            }
            Stereo[2 * F + Side] += Out * FWet;
        }
    }
}
