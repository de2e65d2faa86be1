/*
 * Connects engine objects to a Duktape heap. Each TObjectWrapper is shown to scripts as a Proxy,
 * whose get, set and has traps (one shared handler kept in the global stash) reach its published
 * properties, methods and attributes. The global "O" is a proxy over the TScriptObjects root that
 * resolves names. Values cross the boundary through ToVariant and PushVariant. Script objects
 * handed out become TJSArrayWrappers kept alive in numbered stash slots, and they are turned into
 * JSON text when the heap is destroyed. Every C function called by scripts passes through
 * Boundary, and calls from other threads are posted as commands that ProcessPendingCommand runs on
 * the main thread.
 */
#include "UScriptProcessor.h"

#include "UGApp.h"

#include <duktape.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The single global processor. CreateGlobalScriptProcessor sets it, and the release callback it
// hands to the app's globals clears it.
TScriptProcessor* ScriptProcessor = nullptr;

namespace {

// Hidden properties: of a proxy's target (its wrapper, or the root and its processor), of a
// method function (its method and processor), and of the global stash (retained values, the
// handler of wrapper proxies).
constexpr const char* WrapperKey = DUK_HIDDEN_SYMBOL("w");
constexpr const char* RootKey = DUK_HIDDEN_SYMBOL("r");
constexpr const char* MethodKey = DUK_HIDDEN_SYMBOL("m");
constexpr const char* ProcessorKey = DUK_HIDDEN_SYMBOL("p");
// SlotsKey names a stash object whose integer-keyed properties keep values reachable for the
// garbage collector; Retain picks the index.
constexpr const char* SlotsKey = DUK_HIDDEN_SYMBOL("s");
constexpr const char* HandlerKey = DUK_HIDDEN_SYMBOL("h");

// Guards the attachment of every TJSArrayWrapper to its processor (FProcessor, FSlot) and the
// processors' lists of them; recursive because encoding an array may run scripts that drop
// other arrays.
std::recursive_mutex& ScriptObjectsLock() {
    // A function-local static, so the mutex is built on first use whatever the order of static
    // initialisation.
    static std::recursive_mutex Lock;
    return Lock;
}

// What a C++ failure leaves for the script error: a plain buffer, so that the frame that raises
// the script error holds nothing with a destructor.
struct TScriptFault {
    // Messages longer than 1023 characters are cut by SetFault.
    char Text[1024];
};

void SetFault(TScriptFault& Fault, std::string_view Text) {
    // For example, a 2000-character message keeps its first 1023 characters plus the terminating
    // zero.
    const std::size_t Length = std::min(Text.size(), sizeof Fault.Text - 1);
    std::memcpy(Fault.Text, Text.data(), Length);
    Fault.Text[Length] = 0;
}

// The bodies return 0 or 1 on success, so -1 is unambiguous as the failure mark. The noexcept
// together with the catch-all keeps every C++ exception inside this frame.
duk_ret_t GuardedBody(duk_context* Ctx, duk_ret_t (*Body)(duk_context*), TScriptFault& Fault) noexcept {
    try {
        return Body(Ctx);
    } catch (const std::exception& E) {
        SetFault(Fault, ReportText(E));
    } catch (...) {
        SetFault(Fault, "Unknown failure");
    }
    return -1;
}

// The one exception boundary of every function that scripts call: Body runs inside a C++ try
// block; its failure becomes a script error raised from here, where only plain data is alive.
template <duk_ret_t (*Body)(duk_context*)> duk_ret_t Boundary(duk_context* Ctx) {
    TScriptFault Fault;
    Fault.Text[0] = 0;
    // The Fault buffer is filled only on failure, and Text[0] was zeroed in case a body fails
    // without setting it.
    const duk_ret_t Result = GuardedBody(Ctx, Body, Fault);
    // Without a C++ file and line, so that the error names the line of the script that called.
    if (Result < 0) duk_error_raw(Ctx, DUK_ERR_ERROR, nullptr, 0, "%s", Fault.Text);
    // duk_error_raw does not return, so this line only passes on a successful body's result.
    return Result;
}

// Filled by ErrorInfoCall; DoAddCode and DoEval read it after a failed run.
struct TErrorInfo {
    char Message[1024];
    int Line;
};

// Safe call: the message and line of the error value on the stack.
duk_ret_t ErrorInfoCall(duk_context* Ctx, void* UData) {
    auto* Info = static_cast<TErrorInfo*>(UData);
    // Line stays 0 for values that are not Error objects, such as a thrown string, and
    // EScriptError then leaves out the line part.
    Info->Line = 0;
    if (duk_is_error(Ctx, -1)) {
        duk_get_prop_string(Ctx, -1, "lineNumber");
        if (duk_is_number(Ctx, -1)) Info->Line = int(duk_get_int(Ctx, -1));
        duk_pop(Ctx);
    }
    // Replaces the value with its text in place. The safe variant still yields text when the
    // value's own toString throws.
    const char* Text = duk_safe_to_string(Ctx, -1);
    std::snprintf(Info->Message, sizeof Info->Message, "%s", Text ? Text : "");
    return 0;
}

// Safe calls: JSON text to a value and a value to JSON text, in place.
duk_ret_t JSONDecodeCall(duk_context* Ctx, void*) {
    // A decode error (bad JSON text) is caught by duk_safe_call and shows up in its return code
    // instead of escaping.
    duk_json_decode(Ctx, -1);
    return 1;
}

duk_ret_t JSONEncodeCall(duk_context* Ctx, void*) {
    // Encoding can leave undefined rather than a string, for example for a function; EncodeHeld
    // checks for this.
    duk_json_encode(Ctx, -1);
    return 1;
}

void FatalHandler(void*, const char* Message) {
    // Duktape cannot continue after a fatal error, so the process aborts after printing the
    // message.
    std::fprintf(stderr, "Script engine failure: %s\n", Message ? Message : "");
    std::abort();
}

// Counts a script that runs, so that the heap is not reset under it.
struct TRunScope {
    // Bound to FRunDepth. Clear refuses to run while the depth is above zero.
    int& Depth;
    explicit TRunScope(int& ADepth) : Depth(ADepth) { ++Depth; }
    ~TRunScope() { --Depth; }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
};

// A 100-character expression becomes its first 60 characters followed by "...". Line breaks and
// tabs become spaces, so the name stays on one line.
std::string ShortScriptName(std::string_view Text) {
    std::string Result;
    for (const char C : Text) {
        if (Result.size() >= 60) {
            Result += "...";
            break;
        }
        Result += C == '\r' || C == '\n' || C == '\t' ? ' ' : C;
    }
    return Result;
}

// The elements of the top level of a JSON array text.
int CountJSONElements(std::string_view JSON) {
    int Depth = 0, Count = 0;
    bool InString = false, Escaped = false, Any = false;
    for (const char C : JSON) {
        if (InString) {
            if (Escaped)
                Escaped = false;
            else if (C == '\\')
                Escaped = true;
            else if (C == '"')
                InString = false;
            continue;
        }
        if (C == ' ' || C == '\t' || C == '\r' || C == '\n') continue;
        // The check runs before the bracket is handled, so the opening '[' at depth 0 never counts
        // as an element.
        if (Depth == 1 && C != ']' && !Any) {
            Any = true;
            Count = 1;
        }
        if (C == '"')
            InString = true;
        else if (C == '[' || C == '{')
            ++Depth;
        else if (C == ']' || C == '}')
            --Depth;
        else if (C == ',' && Depth == 1)
            ++Count;
    }
    return Count;
}

} // namespace

// --- Errors -----------------------------------------------------------------------------------

EScriptError::EScriptError(const std::string& AMessage, const std::string& AScript, int ALine)
    : Exception(ALine > 0 ? Format("%s (%s, line %d)", AMessage.c_str(), AScript.c_str(), ALine)
                          : Format("%s (%s)", AMessage.c_str(), AScript.c_str()),
                AMessage),
      FScript(AScript), FLine(ALine) {}

void ReportScriptError(std::string_view Script, int Line, std::string_view Message) {
    // The game's data-error report (debug output and stderr, and the end of the run under strict
    // data errors), then the line on the screen.
    {
        // The scope only wraps the data-error report, so the script name and line apply to that
        // report alone.
        TGDataDocumentScope Scope{std::string(Script)};
        TGDataDocumentScope::NoteLine(Line);
        ReportDataError(Format("Script error: %.*s", int(Message.size()), Message.data()));
    }
    // Without an app, only the data-error report is made.
    if (App) {
        const std::string Where =
            Line > 0 ? Format("%.*s, line %d", int(Script.size()), Script.data(), Line) : std::string(Script);
        App->ShowNotice(
            Format("Script error: %.*s (%s)", int(Message.size()), Message.data(), Where.c_str()));
    }
}

void CreateGlobalScriptProcessor(TScriptObjects* AScriptObjects) {
    // The root is owned from here on, so it is freed if the check below throws.
    TGPtr<TScriptObjects> Root(AScriptObjects);
    // Fails when there is no app, or when a global processor already exists.
    if (!App || ScriptProcessor) throw Error();
    // The processor is made with no owner; the app's globals free it through the callback below.
    ScriptProcessor = new TScriptProcessor(nullptr, Root.release());
    App->GetGlobals().Adopt("ScriptProcessor", [] {
        // The global is cleared before the processor is freed, so code running during its
        // destruction finds no processor.
        TScriptProcessor* Processor = std::exchange(ScriptProcessor, nullptr);
        TGObject::Free(Processor);
    });
}

// --- The bridge -------------------------------------------------------------------------------

struct TScriptBridge {
    static TObjectWrapper* WrapperOfTarget(duk_context* Ctx, duk_idx_t Target) {
        // The pointer was put on the proxy target by PushWrapper; index Target is the proxy's
        // target object.
        duk_get_prop_string(Ctx, Target, WrapperKey);
        auto* Wrapper = static_cast<TObjectWrapper*>(duk_get_pointer(Ctx, -1));
        duk_pop(Ctx);
        if (!Wrapper) throw Error("Damaged script object");
        return Wrapper;
    }

    // The wrapper whose script object is at Index, or null.
    static TObjectWrapper* WrapperOfValue(TScriptProcessor& P, duk_context* Ctx, duk_idx_t Index) {
        // Only the heap pointers of wrapper proxies are keys of FProxies, so a plain script object
        // gives null.
        if (!duk_is_object(Ctx, Index)) return nullptr;
        const auto Found = P.FProxies.find(duk_get_heapptr(Ctx, Index));
        return Found == P.FProxies.end() ? nullptr : Found->second.get();
    }

    static void CheckBound(const TObjectWrapper& W) {
        if (!W.IsBound()) throw Error(Format("Object \"%s\" no longer exists", W.Describe().c_str()));
    }

    // Pushes stash.slots[Slot]. The two removes drop first the slots object, then the stash,
    // leaving only the value.
    static void PushSlot(TScriptProcessor& P, std::uint32_t Slot) {
        duk_context* Ctx = P.FContext;
        duk_push_global_stash(Ctx);
        duk_get_prop_string(Ctx, -1, SlotsKey);
        duk_get_prop_index(Ctx, -1, Slot);
        duk_remove(Ctx, -2);
        duk_remove(Ctx, -2);
    }

    static void PushWrapper(TScriptProcessor& P, TObjectWrapper& W) {
        duk_context* Ctx = P.FContext;
        // FHeapNumber rises with each CreateHeap, so a proxy from an earlier heap is never pushed
        // into the current one.
        if (W.FProxy && W.FProxyHeap == P.FHeapNumber) {
            duk_push_heapptr(Ctx, W.FProxy);
            return;
        }
        duk_push_object(Ctx);
        duk_push_pointer(Ctx, &W);
        duk_put_prop_string(Ctx, -2, WrapperKey);
        duk_push_global_stash(Ctx);
        duk_get_prop_string(Ctx, -1, HandlerKey);
        duk_remove(Ctx, -2);
        // duk_push_proxy takes the target (carrying the wrapper pointer) and the shared handler,
        // and leaves the proxy on the stack.
        duk_push_proxy(Ctx, 0);
        W.FProxy = duk_get_heapptr(Ctx, -1);
        W.FProxyHeap = P.FHeapNumber;
        // FProxies holds only a raw heap pointer, which the garbage collector does not see, so the
        // proxy is kept alive by a slot.
        W.FProxySlot = P.Retain();
        // This keeps the wrapper alive as long as the heap. shared_from_this needs the wrapper to
        // be owned by a shared_ptr already, as both AddObject paths do.
        P.FProxies[W.FProxy] = W.shared_from_this();
    }

    // A script object (no wrapper) at Index, held for the engine.
    static std::shared_ptr<TJSArrayWrapper> HoldScriptObject(TScriptProcessor& P, duk_idx_t Index) {
        duk_context* Ctx = P.FContext;
        std::shared_ptr<TJSArrayWrapper> Held(new TJSArrayWrapper);
        Held->FIsArray = duk_is_array(Ctx, Index);
        // Retain stores the value on top of the stack, so the object is duplicated there and
        // popped afterwards.
        duk_dup(Ctx, Index);
        std::lock_guard Guard(ScriptObjectsLock());
        Held->FSlot = P.Retain();
        duk_pop(Ctx);
        Held->FProcessor = &P;
        // Listed, so that DestroyHeap can turn each held object into JSON text.
        P.FArrays.insert(Held.get());
        return Held;
    }

    static void PushScriptObject(TScriptProcessor& P, TJSArrayWrapper& Held) {
        duk_context* Ctx = P.FContext;
        std::lock_guard Guard(ScriptObjectsLock());
        // An object held by this processor is pushed as itself, so the script sees the same
        // object.
        if (Held.FProcessor == &P) {
            PushSlot(P, Held.FSlot);
            return;
        }
        // An object held by another processor is copied through its JSON text. It stays attached
        // to that processor, so changes made here do not reach it.
        const std::string JSON = Held.FProcessor ? Held.GetText() : Held.FJSON;
        duk_push_lstring(Ctx, JSON.data(), JSON.size());
        if (duk_safe_call(Ctx, JSONDecodeCall, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
            // Pops the decode error value before raising the error.
            duk_pop(Ctx);
            throw Error(Format("Damaged script array: %s", ShortScriptName(JSON).c_str()));
        }
        if (!Held.FProcessor) {
            // From now on the object itself, so that scripts see their changes.
            Held.FSlot = P.Retain();
            Held.FProcessor = &P;
            Held.FJSON.clear();
            P.FArrays.insert(&Held);
        }
    }

    // The JSON text of a held object; main thread of its processor, lock held.
    static std::string EncodeHeld(TScriptProcessor& P, const TJSArrayWrapper& Held) {
        duk_context* Ctx = P.FContext;
        PushSlot(P, Held.FSlot);
        // Stays "null" when encoding fails or gives anything other than a string.
        std::string Result = "null";
        if (duk_safe_call(Ctx, JSONEncodeCall, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_string(Ctx, -1)) {
            duk_size_t Length = 0;
            const char* Text = duk_get_lstring(Ctx, -1, &Length);
            Result.assign(Text, Length);
        }
        // Pops the encoded text, or the error value, that took the held value's place.
        duk_pop(Ctx);
        return Result;
    }

    static TGOleVariant ToVariant(TScriptProcessor& P, duk_idx_t Index) {
        duk_context* Ctx = P.FContext;
        switch (duk_get_type(Ctx, Index)) {
        case DUK_TYPE_NULL:
            return TGOleVariant::Null();
        case DUK_TYPE_BOOLEAN:
            return TGOleVariant::Boolean(duk_get_boolean(Ctx, Index));
        case DUK_TYPE_NUMBER: {
            const double Value = duk_get_number(Ctx, Index);
            // 3.0 becomes Integer 3, while 3.5, 2147483648 and -0 stay Double, so the sign of
            // negative zero is kept.
            if (Value >= INT32_MIN && Value <= INT32_MAX && Value == std::floor(Value) &&
                !(Value == 0 && std::signbit(Value)))
                return TGOleVariant::Integer(std::int64_t(Value));
            return TGOleVariant::Double(Value);
        }
        case DUK_TYPE_STRING: {
            duk_size_t Length = 0;
            const char* Text = duk_get_lstring(Ctx, Index, &Length);
            return TGOleVariant::String(std::string_view(Text, Length));
        }
        case DUK_TYPE_OBJECT:
            // A wrapper proxy becomes its wrapper. Any other object (array, plain object,
            // function) is held as a TJSArrayWrapper.
            if (TObjectWrapper* W = WrapperOfValue(P, Ctx, Index))
                return TGOleVariant::Dispatch(W->shared_from_this());
            return TGOleVariant::Dispatch(HoldScriptObject(P, Index));
        default:
            // Undefined, and any type not listed above, becomes an empty variant.
            return {};
        }
    }

    static void PushVariant(TScriptProcessor& P, const TGOleVariant& Value) {
        duk_context* Ctx = P.FContext;
        switch (Value.GetType()) {
        case varEmpty:
            duk_push_undefined(Ctx);
            return;
        case varNull:
            duk_push_null(Ctx);
            return;
        case varBoolean:
            duk_push_boolean(Ctx, Value.AsBoolean());
            return;
        case varOleStr:
        case varString: {
            const std::string Text = Value.AsString();
            duk_push_lstring(Ctx, Text.data(), Text.size());
            return;
        }
        case varDispatch:
            // Dispatch values other than wrappers and held script objects reach scripts as
            // undefined.
            if (auto* W = dynamic_cast<TObjectWrapper*>(Value.AsDispatch().get()))
                PushWrapper(P, *W);
            else if (auto* Held = dynamic_cast<TJSArrayWrapper*>(Value.AsDispatch().get()))
                PushScriptObject(P, *Held);
            else
                duk_push_undefined(Ctx);
            return;
        default:
            // The remaining numeric variant types are all pushed as doubles.
            duk_push_number(Ctx, Value.AsDouble());
            return;
        }
    }

    static void PushMemberValue(TScriptProcessor& P, const TGMemberType& Type, const TGMemberValue& Value) {
        // Only class-typed members carry an engine object; all other kinds carry a variant.
        if (Type.Kind != mkClass) return PushVariant(P, Value.Variant);
        if (!Value.Object) return duk_push_null(P.FContext);
        // FindWrapper creates an unnamed global wrapper when Obj has none yet.
        PushWrapper(P, *P.FindWrapper(Value.Object));
    }

    // The script value at Index for a member of Type. Ignore is set when the value is a script
    // array that a property write takes without storing.
    static TGMemberValue ArgumentValue(TScriptProcessor& P, duk_idx_t Index, const TGMemberType& Type,
                                       bool ForProperty, bool& Ignore, const std::string& What) {
        // Class-typed members accept null or undefined (giving a null object), or a bound wrapper
        // (giving its object). Other members reject wrappers and accept script objects only as
        // variants. In both cases, an array in a property write is ignored instead of rejected.
        duk_context* Ctx = P.FContext;
        TObjectWrapper* W = WrapperOfValue(P, Ctx, Index);
        Ignore = false;
        if (Type.Kind == mkClass) {
            if (duk_is_null_or_undefined(Ctx, Index)) return TGMemberValue::OfObject(nullptr);
            if (W) {
                // A wrapper whose object is gone raises an error here instead of passing a null
                // object.
                CheckBound(*W);
                return TGMemberValue::OfObject(W->GetRefObject());
            }
            if (ForProperty && duk_is_array(Ctx, Index)) {
                Ignore = true;
                return {};
            }
            throw Error(Format("%s: an object of class %s is required", What.c_str(), Type.ClassName));
        }
        if (W) throw Error(Format("%s: an engine object is not accepted here", What.c_str()));
        if (duk_is_object(Ctx, Index)) {
            if (Type.Kind == mkVariant) return TGMemberValue::Of(ToVariant(P, Index));
            if (ForProperty && duk_is_array(Ctx, Index)) {
                Ignore = true;
                return {};
            }
            throw Error(Format("%s: a script object is not accepted here", What.c_str()));
        }
        return TGMemberValue::Of(ToVariant(P, Index));
    }

    static void PushMethodFunction(TScriptProcessor& P, const TGMethodDesc* Method) {
        duk_context* Ctx = P.FContext;
        if (const auto Found = P.FMethodFunctions.find(Method); Found != P.FMethodFunctions.end())
            return PushSlot(P, Found->second);
        // DUK_VARARGS lets MethodCall check the argument count itself and report it by name.
        duk_push_c_function(Ctx, Boundary<MethodCall>, DUK_VARARGS);
        duk_push_pointer(Ctx, const_cast<TGMethodDesc*>(Method));
        duk_put_prop_string(Ctx, -2, MethodKey);
        duk_push_pointer(Ctx, &P);
        duk_put_prop_string(Ctx, -2, ProcessorKey);
        // Cached per method description, so all wrappers share one function per method; MethodCall
        // finds the object through this.
        P.FMethodFunctions[Method] = P.Retain();
    }

    // --- Traps of wrappers: [target, key, (value,) receiver] ---

    // The trap's key as a member name; false for symbols and other keys that name no member.
    static bool MemberKey(duk_context* Ctx, std::string_view& Name) {
        // Symbol keys, such as the ones conversions ask for, and non-string keys give false.
        if (duk_is_symbol(Ctx, 1) || !duk_is_string(Ctx, 1)) return false;
        duk_size_t Length = 0;
        const char* Key = duk_get_lstring(Ctx, 1, &Length);
        Name = std::string_view(Key, Length);
        return true;
    }

    static duk_ret_t WrapperGet(duk_context* Ctx) {
        std::string_view Name;
        if (!MemberKey(Ctx, Name)) {
            duk_push_undefined(Ctx);
            return 1;
        }
        // Trap stack: index 0 is the target, 1 the key, and 2 the value (for set) or the receiver.
        TObjectWrapper& W = *WrapperOfTarget(Ctx, 0);
        TScriptProcessor& P = *W.FScriptProcessor;
        // Reading any member of a wrapper whose object is gone raises an error.
        CheckBound(W);
        const TObjectWrapper::TMember Member = W.FindMember(Name);
        switch (Member.Kind) {
        case TObjectWrapper::TMember::mProperty:
            PushMemberValue(P, Member.Property->Type, Member.Property->Getter(W.GetRefObject()));
            return 1;
        case TObjectWrapper::TMember::mMethod:
            PushMethodFunction(P, Member.Method);
            return 1;
        case TObjectWrapper::TMember::mAttribute:
            // The attribute's index was checked against MaxAttributes by FindMember.
            PushVariant(P, W.GetMetaPropList()->GetPropByIndex(Member.Attribute));
            return 1;
        default:
            // Conversions and JSON ask for these; an object without them is still an object.
            if (Name == "toJSON" || Name == "valueOf" || Name == "toString") {
                duk_push_undefined(Ctx);
                return 1;
            }
            throw Error(Format("Object \"%s\" has no member \"%.*s\"", W.Describe().c_str(), int(Name.size()),
                               Name.data()));
        }
    }

    static duk_ret_t WrapperSet(duk_context* Ctx) {
        std::string_view Name;
        if (!MemberKey(Ctx, Name)) {
            duk_push_false(Ctx);
            return 1;
        }
        TObjectWrapper& W = *WrapperOfTarget(Ctx, 0);
        TScriptProcessor& P = *W.FScriptProcessor;
        CheckBound(W);
        const TObjectWrapper::TMember Member = W.FindMember(Name);
        if (Member.Kind == TObjectWrapper::TMember::mProperty) {
            const TGPropertyDesc& Prop = *Member.Property;
            const std::string What =
                Format("Property \"%s\" of \"%s\"", Prop.Name.c_str(), W.Describe().c_str());
            // A property without a setter is read-only, and writing it raises an error.
            if (!Prop.Setter) throw Error(What + " is read-only");
            bool Ignore = false;
            const TGMemberValue Value = ArgumentValue(P, 2, Prop.Type, true, Ignore, What);
            if (!Ignore) Prop.Setter(W.GetRefObject(), Value);
        } else if (Member.Kind == TObjectWrapper::TMember::mAttribute) {
            // Attribute writes take primitives and plain arrays (held through ToVariant), and
            // reject wrappers and non-array objects.
            if (duk_is_object(Ctx, 2) && (WrapperOfValue(P, Ctx, 2) || !duk_is_array(Ctx, 2)))
                throw Error("Not implemented");
            W.GetMetaPropList()->SetPropByIndex(Member.Attribute, ToVariant(P, 2));
        } else {
            throw Error(Format("Object \"%s\" has no property \"%.*s\"", W.Describe().c_str(),
                               int(Name.size()), Name.data()));
        }
        // Returns true so that the proxy reports the write as done.
        duk_push_true(Ctx);
        return 1;
    }

    static duk_ret_t WrapperHas(duk_context* Ctx) {
        bool Found = false;
        if (std::string_view Name; MemberKey(Ctx, Name)) {
            TObjectWrapper& W = *WrapperOfTarget(Ctx, 0);
            // Never raises: a wrapper whose object is gone simply has no members.
            Found = W.IsBound() && W.FindMember(Name).Kind != TObjectWrapper::TMember::mNone;
        }
        duk_push_boolean(Ctx, Found);
        return 1;
    }

    // A published method called as O.X.Method(...): [args...], this = the wrapper's object.
    static duk_ret_t MethodCall(duk_context* Ctx) {
        duk_push_current_function(Ctx);
        duk_get_prop_string(Ctx, -1, MethodKey);
        const auto* Method = static_cast<const TGMethodDesc*>(duk_get_pointer(Ctx, -1));
        duk_get_prop_string(Ctx, -2, ProcessorKey);
        auto* Processor = static_cast<TScriptProcessor*>(duk_get_pointer(Ctx, -1));
        // Pops the function, the method pointer and the processor pointer.
        duk_pop_3(Ctx);
        if (!Method || !Processor) throw Error("Damaged method object");
        TScriptProcessor& P = *Processor;
        // Read before `this` is pushed, so the count covers only the script's arguments.
        const int Count = duk_get_top(Ctx);
        duk_push_this(Ctx);
        TObjectWrapper* W = WrapperOfValue(P, Ctx, -1);
        duk_pop(Ctx);
        if (!W) throw Error(Format("Method \"%s\" was called without its object", Method->Name.c_str()));
        CheckBound(*W);
        const int Expected = int(Method->Params.size());
        // The count must match exactly; a two-parameter method called with three arguments raises.
        if (Count != Expected)
            throw Error(Format("Method \"%s\" of \"%s\" takes %d arguments, not %d", Method->Name.c_str(),
                               W->Describe().c_str(), Expected, Count));
        // MaxMethodParams bounds the argument array, whose first Expected entries are filled.
        TGMemberValue Args[MaxMethodParams];
        for (int I = 0; I < Expected; ++I) {
            bool Ignore = false;
            Args[I] = ArgumentValue(P, I, Method->Params[std::size_t(I)], false, Ignore,
                                    Format("Argument %d of \"%s\"", I + 1, Method->Name.c_str()));
        }
        TGMemberValue Result;
        try {
            Result = Method->Invoke(W->GetRefObject(), Args);
        } catch (const std::exception& E) {
            // The failure is logged with the object and method names, then rethrown so Boundary
            // turns it into a script error.
            ODS(Format("%s.%s: %s", W->Describe().c_str(), Method->Name.c_str(), ReportText(E).c_str()));
            throw;
        }
        // A void method returns nothing, so the script gets undefined.
        if (Method->Result.Kind == mkVoid) return 0;
        PushMemberValue(P, Method->Result, Result);
        return 1;
    }

    // --- Traps of the root "O" ---

    static TScriptProcessor& RootProcessor(duk_context* Ctx) {
        // Index 0 is the root proxy's target, which CreateHeap gave the processor pointer.
        duk_get_prop_string(Ctx, 0, ProcessorKey);
        auto* P = static_cast<TScriptProcessor*>(duk_get_pointer(Ctx, -1));
        duk_pop(Ctx);
        if (!P) throw Error("Damaged root object");
        return *P;
    }

    static duk_ret_t RootGet(duk_context* Ctx) {
        std::string_view Name;
        if (!MemberKey(Ctx, Name)) {
            duk_push_undefined(Ctx);
            return 1;
        }
        TScriptProcessor& P = RootProcessor(Ctx);
        // Resolve returns null only when the undefined object's wrapper is not listed.
        TObjectWrapper* W = P.FScriptObjects->Resolve(Name);
        if (!W) throw Error("The root object has no undefined object");
        PushWrapper(P, *W);
        return 1;
    }

    // Writing a name under O changes nothing.
    static duk_ret_t RootSet(duk_context* Ctx) {
        // Answering true means even strict-mode scripts see the write succeed, though nothing is
        // stored.
        duk_push_true(Ctx);
        return 1;
    }
};

// --- TJSArrayWrapper --------------------------------------------------------------------------

std::shared_ptr<TJSArrayWrapper> TJSArrayWrapper::FromJSON(std::string_view JSON) {
    std::shared_ptr<TJSArrayWrapper> Result(new TJSArrayWrapper);
    // With a null FProcessor, FJSON is the value itself until a script first reads it.
    Result->FJSON = JSON;
    return Result;
}

TJSArrayWrapper::~TJSArrayWrapper() {
    // May run on any thread. The main thread releases the slot at once; other threads queue it for
    // ReleaseDeferredSlots.
    std::lock_guard Guard(ScriptObjectsLock());
    if (!FProcessor) return;
    FProcessor->FArrays.erase(this);
    if (FProcessor->IsMainThread())
        FProcessor->Release(FSlot);
    else
        FProcessor->FDeferredSlots.push_back(FSlot);
}

std::string TJSArrayWrapper::GetText() const {
    std::lock_guard Guard(ScriptObjectsLock());
    // A detached object answers with its stored text on any thread.
    if (!FProcessor) return FJSON;
    if (!FProcessor->IsMainThread()) throw Error("A script object can be read on the main thread only");
    return TScriptBridge::EncodeHeld(*FProcessor, *this);
}

int TJSArrayWrapper::Length() const {
    // Checked before taking the lock, because FIsArray never changes after the object is made.
    if (!FIsArray) throw Error("The script object is no array");
    std::lock_guard Guard(ScriptObjectsLock());
    // A detached array is counted from its text, using CountJSONElements.
    if (!FProcessor) return CountJSONElements(FJSON);
    if (!FProcessor->IsMainThread()) throw Error("A script object can be read on the main thread only");
    TScriptBridge::PushSlot(*FProcessor, FSlot);
    const int Result = int(duk_get_length(FProcessor->FContext, -1));
    duk_pop(FProcessor->FContext);
    return Result;
}

// --- Commands ---------------------------------------------------------------------------------

TGOleVariant TAddCodeCommand::Execute() {
    // Commands are run by ProcessPendingCommand on the main thread.
    FProcessor->DoAddCode(FCode, FScriptName);
    return TGOleVariant::Integer(0);
}

TGOleVariant TAddObjectCommand::Execute() {
    TObjectWrapper* Wrapper = FProcessor->DoAddObject(FName, FObject, FGlobal, FPropList);
    // The wrapper is owned by a shared_ptr in both DoAddObject paths, so shared_from_this is
    // valid.
    return TGOleVariant::Dispatch(Wrapper->shared_from_this());
}

TGOleVariant TEvalCommand::Execute() {
    return FProcessor->DoEval(FExpression, FScriptName);
}

// --- TScriptProcessor -------------------------------------------------------------------------

TScriptProcessor::TScriptProcessor(TGObject* AOwner, TScriptObjects* AScriptObjects)
    : TGObject(AOwner), FMainThreadID(std::this_thread::get_id()),
      FScriptObjects(AScriptObjects ? AScriptObjects : new TScriptObjects(this)) {
    // A root made with a null or different processor is taken over, and Clear lists its undefined
    // object again under this processor.
    if (FScriptObjects->FScriptProcessor != this) {
        FScriptObjects->FScriptProcessor = this;
        FScriptObjects->Clear();
    }
    CreateHeap();
}

TScriptProcessor::~TScriptProcessor() {
    // The heap is destroyed first, while the wrappers that FProxies refers to still exist. The
    // root, which owns the undefined object, goes last.
    DestroyHeap();
    FWrappers.clear();
    FScriptObjects.reset();
}

void TScriptProcessor::CheckMainThread(const char* What) const {
    if (!IsMainThread()) throw Error(Format("%s must be called on the main thread", What));
}

std::uint32_t TScriptProcessor::Retain() {
    // The value on top of the stack stays there and is stored under a new index; each call takes
    // the next index.
    const std::uint32_t Slot = FNextSlot++;
    duk_push_global_stash(FContext);
    duk_get_prop_string(FContext, -1, SlotsKey);
    // The stack holds value, stash, slots, so -3 is the value.
    duk_dup(FContext, -3);
    duk_put_prop_index(FContext, -2, Slot);
    duk_pop_2(FContext);
    return Slot;
}

void TScriptProcessor::Release(std::uint32_t Slot) {
    // Without a heap there is nothing to release, for example after DestroyHeap.
    if (!FContext) return;
    duk_push_global_stash(FContext);
    duk_get_prop_string(FContext, -1, SlotsKey);
    duk_del_prop_index(FContext, -1, Slot);
    duk_pop_2(FContext);
}

void TScriptProcessor::ReleaseDeferredSlots() {
    std::lock_guard Guard(ScriptObjectsLock());
    for (const std::uint32_t Slot : FDeferredSlots)
        Release(Slot);
    FDeferredSlots.clear();
}

void TScriptProcessor::CreateHeap() {
    FContext = duk_create_heap(nullptr, nullptr, nullptr, nullptr, FatalHandler);
    if (!FContext) throw Error("The script engine cannot start");
    // Numbers each heap, so PushWrapper can tell a wrapper's proxy from an earlier heap.
    ++FHeapNumber;
    duk_context* Ctx = FContext;
    duk_push_global_stash(Ctx);
    duk_push_object(Ctx);
    duk_put_prop_string(Ctx, -2, SlotsKey);
    duk_push_object(Ctx);
    // Argument counts follow the traps: get takes target, key and receiver; set also takes the
    // value; has takes target and key.
    duk_push_c_function(Ctx, Boundary<TScriptBridge::WrapperGet>, 3);
    duk_put_prop_string(Ctx, -2, "get");
    duk_push_c_function(Ctx, Boundary<TScriptBridge::WrapperSet>, 4);
    duk_put_prop_string(Ctx, -2, "set");
    duk_push_c_function(Ctx, Boundary<TScriptBridge::WrapperHas>, 2);
    duk_put_prop_string(Ctx, -2, "has");
    // The handler is kept in the stash, where PushWrapper takes it for each new proxy.
    duk_put_prop_string(Ctx, -2, HandlerKey);
    duk_pop(Ctx);

    // The root "O".
    duk_push_object(Ctx);
    duk_push_pointer(Ctx, FScriptObjects.get());
    duk_put_prop_string(Ctx, -2, RootKey);
    duk_push_pointer(Ctx, this);
    duk_put_prop_string(Ctx, -2, ProcessorKey);
    duk_push_object(Ctx);
    duk_push_c_function(Ctx, Boundary<TScriptBridge::RootGet>, 3);
    duk_put_prop_string(Ctx, -2, "get");
    duk_push_c_function(Ctx, Boundary<TScriptBridge::RootSet>, 4);
    duk_put_prop_string(Ctx, -2, "set");
    // Only get and set are trapped, so other operations on O act on the plain target.
    duk_push_proxy(Ctx, 0);
    duk_put_global_string(Ctx, "O");
}

void TScriptProcessor::DestroyHeap() {
    if (!FContext) return;
    {
        // Script objects held outside keep their text.
        std::lock_guard Guard(ScriptObjectsLock());
        // Each held object is encoded while the heap still exists, then detached so it lives on as
        // text.
        for (TJSArrayWrapper* Held : FArrays) {
            Held->FJSON = TScriptBridge::EncodeHeld(*this, *Held);
            Held->FProcessor = nullptr;
        }
        FArrays.clear();
        // Queued slots belong to the heap being destroyed, so they are dropped rather than
        // released.
        FDeferredSlots.clear();
    }
    // Wrappers lose their proxy pointers, so the next PushWrapper builds a new proxy.
    for (auto& Entry : FProxies)
        Entry.second->FProxy = nullptr;
    FMethodFunctions.clear();
    duk_destroy_heap(FContext);
    FContext = nullptr;
    // Cleared after the heap is gone; this lets go of the processor's shares of the wrappers.
    FProxies.clear();
}

TGOleVariant TScriptProcessor::ExecuteCommand(TGPtr<TScriptProcessorCommand> Command) {
    std::unique_lock Lock(FCommandLock);
    // Waits until no other command is in progress, so only one command is pending at a time.
    FCommandChanged.wait(Lock, [this] { return !FCommandBusy; });
    FCommandBusy = true;
    FCommandDone = false;
    FPendingCommand = std::move(Command);
    // Blocks until the main thread has run the command in ProcessPendingCommand.
    FCommandChanged.wait(Lock, [this] { return FCommandDone; });
    TGOleVariant Result = std::move(FPendingCommandResult);
    FPendingCommandResult = TGOleVariant();
    const std::exception_ptr Failure = std::exchange(FPendingCommandError, nullptr);
    // Resetting the busy flag and notifying afterwards lets the next waiting thread post its
    // command.
    FCommandBusy = false;
    FCommandDone = false;
    Lock.unlock();
    FCommandChanged.notify_all();
    // A failure of Execute on the main thread is rethrown on the posting thread.
    if (Failure) std::rethrow_exception(Failure);
    return Result;
}

void TScriptProcessor::ProcessPendingCommand() {
    // Only the main thread runs commands. Other threads return here without doing anything.
    if (!IsMainThread()) return;
    // Slots queued by other threads are released at each pass.
    ReleaseDeferredSlots();
    TGPtr<TScriptProcessorCommand> Command;
    {
        std::lock_guard Guard(FCommandLock);
        // The command is taken under the lock but run without it, so other threads can wait
        // meanwhile.
        Command = std::move(FPendingCommand);
    }
    if (!Command) return;
    TGOleVariant Result;
    std::exception_ptr Failure;
    try {
        Result = Command->Execute();
    } catch (...) {
        Failure = std::current_exception();
    }
    // The command is freed on the main thread before the poster is woken.
    Command.reset();
    {
        std::lock_guard Guard(FCommandLock);
        FPendingCommandResult = std::move(Result);
        // Moved, so that the posting thread alone holds the exception from now on.
        FPendingCommandError = std::move(Failure);
        FCommandDone = true;
    }
    FCommandChanged.notify_all();
}

TObjectWrapper* TScriptProcessor::AddObject(std::string_view Name, TGObject* Obj, bool Global,
                                            TDynProperties* APropList) {
    // A pending command from another thread is run first, so it is not kept waiting behind this
    // call.
    ProcessPendingCommand();
    if (IsMainThread()) return DoAddObject(Name, Obj, Global, APropList);
    const TGOleVariant Result = ExecuteCommand(
        TGPtr<TScriptProcessorCommand>(new TAddObjectCommand(this, Name, Obj, Global, APropList)));
    return dynamic_cast<TObjectWrapper*>(Result.AsDispatch().get());
}

TObjectWrapper* TScriptProcessor::DoAddObject(std::string_view Name, TGObject* Obj, bool Global,
                                              TDynProperties* APropList) {
    // A non-global object is listed under O and is not a script global.
    if (!Global) return FScriptObjects->AddObject(Name, Obj, APropList);
    // A global with a name already in use (case counting) rebinds that wrapper, so scripts holding
    // it see the new object.
    if (!Name.empty())
        for (const TObjectWrapperPtr& Existing : FWrappers)
            if (Existing->GetName() == Name) {
                // The previous attribute list belongs to its object: it is only let go of.
                Existing->SetRefObject(Obj);
                Existing->SetMetaPropList(APropList);
                return Existing.get();
            }
    TObjectWrapperPtr Wrapper(new TObjectWrapper(this, Name), TGObjectDeleter());
    Wrapper->SetRefObject(Obj);
    Wrapper->SetMetaPropList(APropList);
    FWrappers.push_back(Wrapper);
    // Unnamed wrappers stay in FWrappers only, where FindWrapper and GetWrapper find them.
    if (!Name.empty()) {
        TScriptBridge::PushWrapper(*this, *Wrapper);
        // PushWrapper leaves the proxy on the stack, and this call pops it into the global.
        duk_put_global_lstring(FContext, Name.data(), Name.size());
    }
    return Wrapper.get();
}

void TScriptProcessor::AddCode(std::string_view Code, std::string_view ScriptName) {
    ProcessPendingCommand();
    if (IsMainThread()) return DoAddCode(Code, ScriptName);
    ExecuteCommand(TGPtr<TScriptProcessorCommand>(new TAddCodeCommand(this, Code, ScriptName)));
}

void TScriptProcessor::DoAddCode(std::string_view Code, std::string_view ScriptName) {
    // An empty script name becomes "code" in the error text.
    const std::string Name = ScriptName.empty() ? std::string("code") : std::string(ScriptName);
    duk_context* Ctx = FContext;
    const TRunScope Running(FRunDepth);
    duk_push_lstring(Ctx, Name.data(), Name.size());
    // Takes the file name from the stack and leaves either the compiled function or the error.
    bool Failed = duk_pcompile_lstring_filename(Ctx, 0, Code.data(), Code.size()) != 0;
    // The result of the run, or its error, replaces the function on the stack.
    if (!Failed) Failed = duk_pcall(Ctx, 0) != DUK_EXEC_SUCCESS;
    if (!Failed) {
        duk_pop(Ctx);
        return;
    }
    TErrorInfo Info;
    // Replaces the error value with its message text, which is popped next.
    duk_safe_call(Ctx, ErrorInfoCall, &Info, 1, 1);
    duk_pop(Ctx);
    // Unlike DoEval, a failure here raises EScriptError instead of being reported.
    throw EScriptError(Info.Message, Name, Info.Line);
}

TGOleVariant TScriptProcessor::Eval(std::string_view Expression, std::string_view ScriptName) {
    ProcessPendingCommand();
    if (IsMainThread()) return DoEval(Expression, ScriptName);
    return ExecuteCommand(TGPtr<TScriptProcessorCommand>(new TEvalCommand(this, Expression, ScriptName)));
}

TGOleVariant TScriptProcessor::EvalF(const char* Fmt, ...) {
    std::va_list Args;
    va_start(Args, Fmt);
    const std::string Text = FormatV(Fmt, Args);
    va_end(Args);
    return Eval(Text);
}

TGOleVariant TScriptProcessor::DoEval(std::string_view Expression, std::string_view ScriptName) {
    // An empty expression gives an empty variant without running anything.
    if (Expression.empty()) return {};
    const std::string Name = ScriptName.empty() ? ShortScriptName(Expression) : std::string(ScriptName);
    duk_context* Ctx = FContext;
    const TRunScope Running(FRunDepth);
    duk_push_lstring(Ctx, Name.data(), Name.size());
    bool Failed =
        duk_pcompile_lstring_filename(Ctx, DUK_COMPILE_EVAL, Expression.data(), Expression.size()) != 0;
    if (!Failed) Failed = duk_pcall(Ctx, 0) != DUK_EXEC_SUCCESS;
    if (!Failed) {
        TGOleVariant Result;
        try {
            // If the conversion throws, the result is still popped, so the stack stays balanced.
            Result = TScriptBridge::ToVariant(*this, -1);
        } catch (...) {
            duk_pop(Ctx);
            throw;
        }
        duk_pop(Ctx);
        return Result;
    }
    TErrorInfo Info;
    duk_safe_call(Ctx, ErrorInfoCall, &Info, 1, 1);
    duk_pop(Ctx);
    // The error is reported and the caller gets an empty variant, so a failing expression does not
    // raise.
    ReportScriptError(Name, Info.Line, Info.Message);
    return {};
}

void TScriptProcessor::Clear() {
    CheckMainThread("TScriptProcessor.Clear");
    // Destroying the heap while a script runs would pull it out from under that script.
    if (FRunDepth > 0) throw Error("The script processor cannot be cleared while a script runs");
    DestroyHeap();
    // The heap goes first, which detaches proxies and held arrays; then the lists are emptied and
    // a fresh heap is built. Wrappers still held elsewhere get a new proxy when next pushed.
    FScriptObjects->Clear();
    FWrappers.clear();
    CreateHeap();
}

// Searches the global wrappers first, then the root's. When neither has Obj, an unnamed global
// wrapper is made, so the result is null only for a null Obj.
TObjectWrapper* TScriptProcessor::FindWrapper(TGObject* Obj) {
    if (!Obj) return nullptr;
    CheckMainThread("TScriptProcessor.FindWrapper");
    for (const TObjectWrapperPtr& Wrapper : FWrappers)
        if (Wrapper->GetRefObject() == Obj) return Wrapper.get();
    if (TObjectWrapper* Wrapper = FScriptObjects->FindByObject(Obj)) return Wrapper;
    return DoAddObject({}, Obj, true, nullptr);
}

// Compares the TGDispatch part's address. Unlike FindWrapper, it never creates a wrapper and has
// no main-thread check.
TObjectWrapper* TScriptProcessor::GetWrapper(const TGDispatch* Dispatch) const {
    if (!Dispatch) return nullptr;
    for (const TObjectWrapperPtr& Wrapper : FWrappers)
        if (static_cast<const TGDispatch*>(Wrapper.get()) == Dispatch) return Wrapper.get();
    for (int I = 0; I < FScriptObjects->GetCount(); ++I) {
        TObjectWrapper* Wrapper = FScriptObjects->GetWrapper(I);
        if (static_cast<const TGDispatch*>(Wrapper) == Dispatch) return Wrapper;
    }
    return nullptr;
}
