#pragma once
// What the location events ask of the rest of the game: a piece of event music through the game
// screen's music manager, and sound effects. The event steps reach both through this one
// interface, so that they need neither the game screen nor the music manager, and tests can
// watch every request.
//
// The game screen installs its implementation while a profile is played
// (SetLocationEventServices); until then, and whenever it is gone, the default implementation
// answers. Main thread only.

#include <string>

class TLocationEventServices {
public:
    virtual ~TLocationEventServices() = default;

    // Plays URL as the location's event music, cross-fading from the current piece over FadeTime
    // milliseconds.
    virtual void PlayEventMusic(const std::string& URL, int FadeTime) = 0;
    // Plays the sound resource URL once, as a sound effect.
    virtual void PlaySound(const std::string& URL) = 0;
};

// Without a game screen there is no music manager, so event music goes nowhere. Sound effects are
// played through the audio device AD from the application's resources (nothing without a
// device); a sound that cannot be found or played is reported as a data error and nothing more,
// so that a broken sound never stops the event that names it.
class TDefaultLocationEventServices final : public TLocationEventServices {
public:
    void PlayEventMusic(const std::string& URL, int FadeTime) override;
    void PlaySound(const std::string& URL) override;
};

// The services the event steps use now: the installed ones, else the default implementation.
// Never dangling as long as whoever installs services uninstalls them before they go.
TLocationEventServices& GetLocationEventServices();
// Installs Services (not owned; null puts the default implementation back) and answers the ones
// installed before (null when it was the default implementation).
TLocationEventServices* SetLocationEventServices(TLocationEventServices* Services);
