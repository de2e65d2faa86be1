#pragma once
// What a profile asks of the rest of the program: the graphics device's screen mode, the
// options a profile brings, the game screen (whether it exists, its flying objects, the music play
// list), the background loader, the common script and the resources, and where a failed save is
// shown. Profiles reach all of it through this one interface, so that tests can watch every
// request and need no application.
//
// The program installs nothing: the default implementation answers from the application (App,
// GD) when there is one. Tests install their own (SetPlayerServices). Main thread only.

#include "UGObject.h"

#include <string>
#include <vector>

class TBriefPlayerInfo;
class TGResourceLibrary;
class TGXMLNode;

class TPlayerServices {
public:
    virtual ~TPlayerServices() = default;

    // The folder the profiles live in (created when missing).
    virtual std::string GetProfilesFolder() = 0;
    // The graphics device's screen mode now, and going back to a window at the end.
    virtual bool IsFullScreen() = 0;
    virtual void SetWindowed() = 0;
    // Makes the profile's options current: its screen mode and its volumes.
    virtual void ApplyProfileOptions(const TBriefPlayerInfo& Brief) = 0;
    // Whether a game screen exists (the current profile cannot change then).
    virtual bool GameScreenExists() = 0;
    // Every object flying to the inventory lands at once.
    virtual void FinishFlyingObjects() = 0;
    // The music play list fades out over Milliseconds and stops.
    virtual void StopPlayList(int Milliseconds) = 0;
    // Starts loading resources in the background.
    virtual void StartBackgroundLoading() = 0;
    // The text of "CommonScript.cfg" (empty when there is none).
    virtual std::string ReadCommonScript() = 0;
    // The resources locations load with.
    virtual TGResourceLibrary* GetResourceLibrary() = 0;
    // The location document of URL from the resources; raises naming it when there is none.
    virtual TGPtr<TGXMLNode> ReadLocationDocument(const std::string& URL) = 0;
    // The names of the location documents the resources hold ("Location_01_01.loc", ...).
    virtual std::vector<std::string> ListLocationDocuments() = 0;
    // A profile could not be saved or read, or was restored from its backup: Message (already
    // translated) goes to the debug output and on the screen.
    virtual void ShowProfileProblem(const std::string& Message) = 0;
    // "Misc.cfg"'s "Fullscreen" attribute.
    virtual bool GetConfiguredFullScreen() = 0;
};

class TDefaultPlayerServices : public TPlayerServices {
public:
    std::string GetProfilesFolder() override;
    bool IsFullScreen() override;
    void SetWindowed() override;
    void ApplyProfileOptions(const TBriefPlayerInfo& Brief) override;
    bool GameScreenExists() override { return false; }
    void FinishFlyingObjects() override {}
    // The current profile's play list.
    void StopPlayList(int Milliseconds) override;
    void StartBackgroundLoading() override {}
    std::string ReadCommonScript() override;
    TGResourceLibrary* GetResourceLibrary() override;
    TGPtr<TGXMLNode> ReadLocationDocument(const std::string& URL) override;
    std::vector<std::string> ListLocationDocuments() override;
    void ShowProfileProblem(const std::string& Message) override;
    bool GetConfiguredFullScreen() override;
};

TPlayerServices& GetPlayerServices();
// Installs Services (not owned; null puts the default back); answers the ones before (null for the
// default).
TPlayerServices* SetPlayerServices(TPlayerServices* Services);
