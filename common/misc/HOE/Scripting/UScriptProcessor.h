#pragma once
// The script processor: the one JavaScript engine of the program (Duktape), the engine objects
// published to it, and the way background threads use it.
//
// Scripts are sloppy-mode JavaScript: undeclared assignments make globals, and functions and
// variables of code added in separate pieces share one global scope. Engine objects appear as
// named globals (AddObject with Global) or under the root object "O" by identifier.
//
// Threads: the engine runs on the main thread (the thread that made the processor). AddCode,
// AddObject and Eval called on another thread post a command and wait until the main thread runs
// it in ProcessPendingCommand (which every entry and the loading screens call); the result or the
// failure is handed back to the posting thread. Everything else is for the main thread only.
//
// No C++ exception crosses the script engine, and the script engine's errors never unwind C++
// frames: every call from a script into C++ runs inside one boundary that turns a C++ exception
// into a script error.

#include "UDynProperties.h"
#include "UGError.h"
#include "UGObject.h"
#include "UGVariant.h"
#include "UObjectWrapper.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct duk_hthread;
class TScriptProcessor;

// A script that failed to compile or run where the caller is told (AddCode). The text is
// "<message> (<script>, line <n>)".
class EScriptError : public Exception {
public:
    EScriptError(const std::string& AMessage, const std::string& AScript, int ALine);
    const std::string& GetScript() const { return FScript; }
    int GetLine() const { return FLine; } // 0: not known

private:
    std::string FScript;
    int FLine;
};

// The one place script errors that play survives are reported: the script (the location or
// object and its event), the line (0: not known) and the message, as a data error of the game
// (the debug output and stderr; with strict data errors the program ends there) and, while App
// exists, as a notice line on the screen: "Script error: <message> (<script>, line <n>)".
void ReportScriptError(std::string_view Script, int Line, std::string_view Message);

// A call posted by a background thread, run by the main thread on the processor it was posted to.
class TScriptProcessorCommand : public TGObject {
    TG_CLASS(TScriptProcessorCommand, TGObject)
    explicit TScriptProcessorCommand(TScriptProcessor* AProcessor) : FProcessor(AProcessor) {}
    virtual TGOleVariant Execute() = 0;

protected:
    TScriptProcessor* FProcessor;
};

class TAddCodeCommand : public TScriptProcessorCommand {
    TG_CLASS(TAddCodeCommand, TScriptProcessorCommand)
    TAddCodeCommand(TScriptProcessor* AProcessor, std::string_view ACode, std::string_view AScriptName)
        : TScriptProcessorCommand(AProcessor), FCode(ACode), FScriptName(AScriptName) {}
    // Integer 0.
    TGOleVariant Execute() override;

private:
    std::string FCode;
    std::string FScriptName;
};

class TAddObjectCommand : public TScriptProcessorCommand {
    TG_CLASS(TAddObjectCommand, TScriptProcessorCommand)
    TAddObjectCommand(TScriptProcessor* AProcessor, std::string_view AName, TGObject* AObject, bool AGlobal,
                      TDynProperties* APropList)
        : TScriptProcessorCommand(AProcessor), FName(AName), FObject(AObject), FGlobal(AGlobal),
          FPropList(APropList) {}
    // The wrapper, as a dispatch value.
    TGOleVariant Execute() override;

private:
    std::string FName;
    TGObject* FObject;
    bool FGlobal;
    TDynProperties* FPropList;
};

class TEvalCommand : public TScriptProcessorCommand {
    TG_CLASS(TEvalCommand, TScriptProcessorCommand)
    TEvalCommand(TScriptProcessor* AProcessor, std::string_view AExpression, std::string_view AScriptName)
        : TScriptProcessorCommand(AProcessor), FExpression(AExpression), FScriptName(AScriptName) {}
    TGOleVariant Execute() override;

private:
    std::string FExpression;
    std::string FScriptName;
};

class TScriptProcessor : public TGObject {
    TG_CLASS(TScriptProcessor, TGObject)
    // The calling thread becomes the processor's main thread. AScriptObjects (taken over; null: a
    // plain TScriptObjects) is the root object "O".
    explicit TScriptProcessor(TGObject* AOwner = nullptr, TScriptObjects* AScriptObjects = nullptr);
    ~TScriptProcessor() override;

    // Publishes Obj. Global: a named global of the scripts; registering a name again re-binds
    // its wrapper (which is then not added to the engine again); an empty name makes a wrapper
    // that no script reaches by name. Otherwise: O.<Name>. APropList becomes the wrapper's
    // attributes (not owned; it replaces the previous list without freeing it). Off the main
    // thread the call is posted (and the answer is the wrapper made there).
    TObjectWrapper* AddObject(std::string_view Name, TGObject* Obj, bool Global,
                              TDynProperties* APropList = nullptr);
    // Runs Code (declarations, statements) in the global scope. A syntax or run-time error raises
    // EScriptError, naming ScriptName and the line.
    void AddCode(std::string_view Code, std::string_view ScriptName = {});
    // The completion value of Expression (a statement or an expression); Empty for an empty
    // Expression. A script error is reported (ReportScriptError, naming ScriptName, else the
    // text) and gives Empty: play goes on.
    TGOleVariant Eval(std::string_view Expression, std::string_view ScriptName = {});
    TGOleVariant EvalF(const char* Fmt, ...) __attribute__((format(printf, 2, 3)));
    // Drops all code, globals and wrappers and makes the root "O" again. Main thread only (the
    // generic error elsewhere).
    void Clear();

    // The first global wrapper bound to Obj, else the first under O, else a new unnamed global
    // wrapper. Null for null. Main thread only.
    TObjectWrapper* FindWrapper(TGObject* Obj);
    // The global or root wrapper that Dispatch is, or null.
    TObjectWrapper* GetWrapper(const TGDispatch* Dispatch) const;
    // Runs the command a background thread posted, if any. Does nothing off the main thread.
    void ProcessPendingCommand();

    TScriptObjects* GetScriptObjects() const { return FScriptObjects.get(); }
    TGObject* GetUndefinedGameObject() const { return FScriptObjects->GetUndefinedObject(); }
    // The global wrappers, in order of registration.
    int GetWrapperCount() const { return int(FWrappers.size()); }
    TObjectWrapper* GetGlobalWrapper(int Index) const { return FWrappers.at(std::size_t(Index)).get(); }
    bool IsMainThread() const { return std::this_thread::get_id() == FMainThreadID; }

private:
    friend struct TScriptBridge;
    friend class TAddCodeCommand;
    friend class TAddObjectCommand;
    friend class TEvalCommand;
    friend class TJSArrayWrapper;
    friend class TObjectWrapper;

    void CheckMainThread(const char* What) const;
    TGOleVariant ExecuteCommand(TGPtr<TScriptProcessorCommand> Command);
    TObjectWrapper* DoAddObject(std::string_view Name, TGObject* Obj, bool Global, TDynProperties* APropList);
    void DoAddCode(std::string_view Code, std::string_view ScriptName);
    TGOleVariant DoEval(std::string_view Expression, std::string_view ScriptName);

    // The script engine: a new heap with the proxy handlers and "O"; the old one goes, and every
    // script object held outside keeps its JSON text.
    void CreateHeap();
    void DestroyHeap();
    // Keeps Value (on top of the stack) alive in the heap; answers its slot.
    std::uint32_t Retain();
    void Release(std::uint32_t Slot);
    // Slots of script objects released on other threads, freed by the main thread.
    void ReleaseDeferredSlots();

    std::thread::id FMainThreadID;
    duk_hthread* FContext = nullptr;
    std::uint64_t FHeapNumber = 0; // counts heaps; a proxy belongs to the heap of its number
    std::uint32_t FNextSlot = 1;
    int FRunDepth = 0; // scripts running now (nested through calls into the engine)
    TGPtr<TScriptObjects> FScriptObjects;
    std::vector<TObjectWrapperPtr> FWrappers;
    // Every wrapper with an object in the current heap, by that object; owns them until Clear.
    std::unordered_map<void*, TObjectWrapperPtr> FProxies;
    std::unordered_map<const TGMethodDesc*, std::uint32_t> FMethodFunctions; // slots of method functions

    // Script objects held outside the heap, and slots released off the main thread (guarded by
    // one lock shared by every processor, see TJSArrayWrapper).
    std::unordered_set<TJSArrayWrapper*> FArrays;
    std::vector<std::uint32_t> FDeferredSlots;

    // The pending command: at most one; posting threads wait on FCommandChanged.
    std::mutex FCommandLock;
    std::condition_variable FCommandChanged;
    TGPtr<TScriptProcessorCommand> FPendingCommand;
    bool FCommandBusy = false; // a posted command has not been collected yet
    bool FCommandDone = false;
    TGOleVariant FPendingCommandResult;
    std::exception_ptr FPendingCommandError;
};

// The program's processor, made and freed by the owner of the program's globals; null until then.
extern TScriptProcessor* ScriptProcessor;

// Makes ScriptProcessor on the calling thread, which becomes its main thread, with AScriptObjects
// (taken over; null: a plain TScriptObjects) as its root "O", and hands it to App's globals
// owner: it is freed (and ScriptProcessor cleared) on App's Finalize, before the engine's own
// globals. Call it once App is initialised. Raises the generic error without App or when
// ScriptProcessor exists already.
void CreateGlobalScriptProcessor(TScriptObjects* AScriptObjects = nullptr);
