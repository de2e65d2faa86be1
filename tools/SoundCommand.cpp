// gloamwick-tool sound: renders a sound or a module through the engine's own mixer into a WAV
// file, so that content authors hear what the game will play.
#include "ToolCommand.h"

#include "UGError.h"
#include "UGMixerOffline.h"
#include "UGNumbers.h"
#include "UGStream.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Printed by AnswerHelp; the --seconds, --volume and --pan ranges are the ones ParseOptions
// enforces, while --freq is checked against MixerMinFreq and MixerMaxFreq.
const char* const Help =
    "Usage: gloamwick-tool sound FILE --out OUT.wav [--seconds S] [--volume V] [--pan P] [--freq F]\n"
    "\n"
    "  Renders FILE (wav, ogg, mp3, or module music: xm, it, mo3, mod) through the game's mixer\n"
    "  into a 16-bit stereo WAV at 44100 Hz.\n"
    "  --seconds  length of the rendering (default: the sound once through)\n"
    "  --volume   0..100 (default 100)   --pan  -100..100 (default 0)\n"
    "  --freq     playback rate in Hz, 100..100000 (default: the file's own rate)\n";

// Seconds below 0 means not given, and Render then derives the once-through length; Freq 0 means
// not given, and Render passes MixerKeepFreq.
struct TOptions {
    std::string File, Out;
    double Seconds = -1;
    int Volume = 100, Pan = 0, Freq = 0;
};

// Throws EToolUsage, hence exit code 2, when Text is not a number, is infinite or NaN, or lies
// outside Min..Max; the bounds themselves are accepted.
double NumberOption(const std::string& Name, const std::string& Text, double Min, double Max) {
    double Value = 0;
    if (!SafeTryStrToFloat(Text, Value) || !std::isfinite(Value) || Value < Min || Value > Max)
        throw EToolUsage(Format("%s wants a number from %s to %s, not \"%s\"", Name.c_str(),
                                FloatToStr(Min).c_str(), FloatToStr(Max).c_str(), Text.c_str()));
    return Value;
}

// Any argument not starting with "--" is the file, a second one being an error; each option takes
// the next argument as its value whatever it looks like, so "--out --pan" sets Out to "--pan".
TOptions ParseOptions(const std::vector<std::string>& Args) {
    TOptions Options;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        if (Arg.rfind("--", 0) != 0) {
            if (!Options.File.empty()) throw EToolUsage(Format("unexpected argument \"%s\"", Arg.c_str()));
            Options.File = Arg;
            continue;
        }
        if (I + 1 >= Args.size()) throw EToolUsage(Format("%s wants a value", Arg.c_str()));
        const std::string& Value = Args[++I];
        if (Arg == "--out")
            Options.Out = Value;
        else if (Arg == "--seconds")
            Options.Seconds = NumberOption(Arg, Value, 0, 3600);
        else if (Arg == "--volume")
            Options.Volume = static_cast<int>(Round(NumberOption(Arg, Value, 0, 100)));
        else if (Arg == "--pan")
            Options.Pan = static_cast<int>(Round(NumberOption(Arg, Value, -100, 100)));
        else if (Arg == "--freq")
            Options.Freq = static_cast<int>(Round(NumberOption(Arg, Value, MixerMinFreq, MixerMaxFreq)));
        else
            throw EToolUsage(Format("unknown option \"%s\"", Arg.c_str()));
    }
    if (Options.File.empty()) throw EToolUsage("no sound file given");
    if (Options.Out.empty()) throw EToolUsage("no --out file given");
    return Options;
}

void WriteWav(const std::string& FileName, const std::vector<float>& Stereo) {
    SF_INFO Info{};
    Info.samplerate = MixerRate;
    Info.channels = MixerChannels;
    Info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* File = sf_open(FileName.c_str(), SFM_WRITE, &Info);
    // sf_strerror with a null handle gives the error of the failed sf_open.
    if (!File) throw std::runtime_error(Format("%s: %s", FileName.c_str(), sf_strerror(nullptr)));
    // A loud mix clips at full scale instead of wrapping around.
    sf_command(File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Stereo holds interleaved left and right samples, so half its size is the frame count.
    const auto Frames = static_cast<sf_count_t>(Stereo.size() / 2);
    const sf_count_t Written = sf_writef_float(File, Stereo.data(), Frames);
    // Taken before sf_close, after which the handle may not be used; on a short write the partial
    // file is closed before the error is raised.
    const std::string Error = sf_strerror(File);
    sf_close(File);
    if (Written != Frames) throw std::runtime_error(Format("%s: %s", FileName.c_str(), Error.c_str()));
}

int Render(const TOptions& Options) {
    const std::string Data = ReadFile(Options.File);
    TGMixerOffline Mixer;
    TGMixerHandle Channel = Mixer.StreamCreate(Data.data(), Data.size());
    // Sampled formats open as a stream; only when that fails is the data tried as module music,
    // and the error reported is the mixer's last one.
    if (!Channel) Channel = Mixer.MusicLoad(Data.data(), Data.size());
    if (!Channel) {
        const int Code = TGMixer::GetLastError();
        throw std::runtime_error(
            Format("%s: Bass error #%d: %s", Options.File.c_str(), Code, MixerErrorName(Code)));
    }
    Mixer.ChannelSetAttributes(Channel, Options.Freq > 0 ? Options.Freq : MixerKeepFreq, Options.Volume,
                               Options.Pan);
    TGChannelAttributes Attributes;
    // Read back so that the default length uses the frequency in effect, whether from --freq or
    // the file's own.
    Mixer.ChannelGetAttributes(Channel, Attributes);
    double Seconds = Options.Seconds;
    if (Seconds < 0) {
        // Once through at the chosen rate: a sound of rate R played at F lasts R / F times as long.
        const double Rate = static_cast<double>(Mixer.ChannelSeconds2Bytes(Channel, 1.0) / 4);
        Seconds =
            Mixer.ChannelBytes2Seconds(Channel, Mixer.ChannelGetLength(Channel)) * Rate / Attributes.Freq;
    }
    Mixer.ChannelPlay(Channel, true);
    // Seconds become a rounded frame count at MixerRate: 2.5 s at 44100 Hz asks for 110250 frames.
    WriteWav(Options.Out, Mixer.Render(static_cast<int>(Round(Seconds * MixerRate))));
    return 0;
}

} // namespace

// Help is answered before any parsing, so "--help" among other arguments never fails on them.
int RunSoundCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors("gloamwick-tool sound: ", [&] { return Render(ParseOptions(Args)); });
}
