/*
 * Answers the profile code's requests from the running application, so profiles can work before
 * the application or its devices exist. Most methods first check that App, GD, AD or the current
 * player is there and otherwise give a neutral answer, such as false, empty text or doing nothing.
 * ReadLocationDocument instead raises when there is no resource library. Configuration reads catch
 * the library's Exception and answer the same default. The object GetPlayerServices returns lives
 * in one slot whose default type is TDefaultPlayerServices, and SetPlayerServices replaces what
 * that slot holds.
 */
#include "UPlayerServices.h"
#include "UServiceSlot.h"

#include "UBriefPlayerInfo.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGGraphicsDevice.h"
#include "UGResourceLibrary.h"
#include "UGStream.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UPlayList.h"
#include "UPlayer.h"

#include <utility>

std::string TDefaultPlayerServices::GetProfilesFolder() {
    // Without an application the folder is "./Profiles", relative to the working directory.
    // ForceDirectories runs on every call, so a caller can write into the returned folder at once.
    const std::string Folder = (App ? App->GetInfo().GetDataFolder() : std::string(".")) + "/Profiles";
    ForceDirectories(Folder);
    return Folder;
}

bool TDefaultPlayerServices::IsFullScreen() {
    return GD && GD->GetFullScreen();
}

void TDefaultPlayerServices::SetWindowed() {
    if (GD && GD->GetFullScreen()) GD->SetFullScreen(false);
}

void TDefaultPlayerServices::ApplyProfileOptions(const TBriefPlayerInfo& Brief) {
    // The screen mode is switched only when it differs, which avoids a needless mode change. The
    // volumes are set every time.
    if (GD && GD->GetFullScreen() != Brief.FullScreenMode) GD->SetFullScreen(Brief.FullScreenMode);
    if (AD) {
        AD->SetSoundVolume(Brief.SoundVolume);
        AD->SetMusicVolume(Brief.MusicVolume);
    }
}

void TDefaultPlayerServices::StopPlayList(int Milliseconds) {
    // The current player and its play list may both be absent; then nothing fades.
    if (CurrentPlayer && CurrentPlayer->GetPlayList()) CurrentPlayer->GetPlayList()->Stop(Milliseconds);
}

std::string TDefaultPlayerServices::ReadCommonScript() {
    // Without a resource library the configuration is not read at all. An Exception while reading
    // it gives empty text, as the interface promises.
    if (!App || !GetResourceLibrary()) return {};
    try {
        return App->GetCfg("CommonScript.cfg")->GetXML().GetText();
    } catch (const Exception&) {
        return {};
    }
}

TGResourceLibrary* TDefaultPlayerServices::GetResourceLibrary() {
    return App ? App->GetResourceLibrary() : nullptr;
}

TGPtr<TGXMLNode> TDefaultPlayerServices::ReadLocationDocument(const std::string& URL) {
    TGResourceLibrary* Library = GetResourceLibrary();
    if (!Library) throw Error(Format("There is no location with URL \"%s\"", URL.c_str()));
    // The current depository is asked before the common one, so a location in both comes from the
    // current one. A null depository, or one that lacks URL, is skipped.
    for (TGResourceDepository* Depository :
         {Library->GetCurrentDepository(), Library->GetCommonDepository()}) {
        if (!Depository || !Depository->HasResource(URL)) continue;
        std::unique_ptr<TGStream> Stream = Depository->OpenResourceFile(URL, fmOpenRead);
        TGPtr<TGXMLNode> Root(new TGXMLNode());
        // The second argument is a file name derived from URL, and Stream is closed when it leaves
        // scope.
        Root->LoadFromStream(*Stream, URLToFileName(URL));
        return Root;
    }
    // The message is the same as in the no-library case, so a caller sees one error for any
    // location it cannot get.
    throw Error(Format("There is no location with URL \"%s\"", URL.c_str()));
}

std::vector<std::string> TDefaultPlayerServices::ListLocationDocuments() {
    std::vector<std::string> Names;
    TGResourceLibrary* Library = GetResourceLibrary();
    if (!Library || !Library->GetFileSystem()) return Names;
    TGFileSystem* Files = Library->GetFileSystem();
    TGSearchRec Found;
    // FindFirst and FindNext answer 0 while they find a match. The pattern uses a backslash
    // separator, and hidden and read-only files are listed too.
    for (int Result = Files->FindFirst("loc\\*.loc", faArchive | faReadOnly | faHidden, Found); Result == 0;
         Result = Files->FindNext(Found))
        Names.push_back(Found.Name);
    // Runs whether or not anything was found.
    Files->FindClose(Found);
    return Names;
}

void TDefaultPlayerServices::ShowProfileProblem(const std::string& Message) {
    // The message reaches the debug output even when there is no application to show it.
    ODS(Message);
    if (App) App->ShowNotice(Message);
}

bool TDefaultPlayerServices::GetConfiguredFullScreen() {
    if (!App) return false;
    try {
        // A missing attribute answers false through its default, and a failed read answers false
        // as well.
        return App->GetCfg("Misc.cfg")->GetXML().GetBoolAttrDef("Fullscreen", false);
    } catch (const Exception&) {
        return false;
    }
}

namespace {

// The two functions below read and replace what this slot holds.
TServiceSlot<TPlayerServices, TDefaultPlayerServices> Services;

} // namespace

TPlayerServices& GetPlayerServices() {
    return Services.Get();
}

TPlayerServices* SetPlayerServices(TPlayerServices* Installed) {
    return Services.Set(Installed);
}
