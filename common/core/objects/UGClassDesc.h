#pragma once
// Class descriptions: one per published class, naming the class, its parent's description, its
// factory, and the properties and methods that scripts (and tools) may reach by name. A
// description is built where the class is implemented, from member pointers through
// TGClassBuilder, which deduces every type, so the description cannot drift from the code:
//
//   class TFoo : public TGObject {
//       TG_CLASS(TFoo, TGObject)
//       TG_CLASS_DESC()
//       ...
//   };
//   // UFoo.cpp
//   TG_DEFINE_CLASS_DESC(TFoo, B.Property("Size", &TFoo::GetSize, &TFoo::SetSize)
//                                .Method("Open", &TFoo::Open))
//
// Descriptions are registered by class name when they are built (TG_DEFINE_CLASS_DESC builds
// them when the program starts) and live until the program ends.

#include "UGError.h"
#include "UGMath.h"
#include "UGObject.h"
#include "UGVariant.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class TGClassDesc;
const TGClassDesc& RegisterClassDesc(std::unique_ptr<TGClassDesc> Desc);

// The most parameters a published method may declare.
inline constexpr int MaxMethodParams = 9;

enum TGMemberKind {
    mkVoid,    // no value (a method without result)
    mkBoolean, //
    mkInteger, // an integer; the width is the member type's VarType
    mkEnum,    // an enumeration, published as its ordinal
    mkFloat,   // single or double, as VarType says
    mkString,  //
    mkClass,   // a pointer to an engine object of ClassName (or a descendant)
    mkVariant  // any automation value
};

struct TGMemberType {
    TGMemberKind Kind = mkVoid;
    TGOleVarType VarType = varEmpty; // the automation kind of the value (varEmpty for classes)
    const char* ClassName = "";      // mkClass only
};

// A value crossing a published member: an automation value, or for members of class type the
// engine object.
struct TGMemberValue {
    TGOleVariant Variant;
    TGObject* Object = nullptr;

    static TGMemberValue Of(TGOleVariant Value) { return {std::move(Value), nullptr}; }
    static TGMemberValue OfObject(TGObject* Value) { return {TGOleVariant(), Value}; }
};

struct TGPropertyDesc {
    std::string Name;
    TGMemberType Type;
    std::function<TGMemberValue(TGObject* Self)> Getter;
    // Empty for a read-only property.
    std::function<void(TGObject* Self, const TGMemberValue& Value)> Setter;
    const TGClassDesc* Owner = nullptr; // the class that declares it
};

struct TGMethodDesc {
    std::string Name;
    TGMemberType Result;
    std::vector<TGMemberType> Params;
    // Args holds exactly Params.size() values; the result is Empty for methods without result.
    std::function<TGMemberValue(TGObject* Self, const TGMemberValue* Args)> Invoke;
    const TGClassDesc* Owner = nullptr;
};

class TGClassDesc {
public:
    using TFactory = std::function<TGObject*(TGObject* AOwner)>;

    const std::string& GetName() const { return FName; }
    const TGClassDesc* GetParent() const { return FParent; }
    bool HasFactory() const { return bool(FFactory); }
    // A new object of the class, owned by AOwner; raises when the class has no factory.
    TGObject* Create(TGObject* AOwner) const;

    // Members, the class's own first, then each ancestor's (each in its declaration order).
    const std::vector<const TGPropertyDesc*>& GetProperties() const { return FAllProperties; }
    const std::vector<const TGMethodDesc*>& GetMethods() const { return FAllMethods; }
    // The first member of that name in the order above, or null; names compare exactly unless
    // IgnoreCase.
    const TGPropertyDesc* FindProperty(std::string_view Name, bool IgnoreCase = false) const;
    const TGMethodDesc* FindMethod(std::string_view Name, bool IgnoreCase = false) const;

    // This class or one of its ancestors is Other.
    bool InheritsFrom(const TGClassDesc* Other) const;
    // Object is an instance of the described class (or of a descendant).
    bool IsInstance(const TGObject* Object) const { return Object && FIsInstance(Object); }

private:
    template <typename T> friend class TGClassBuilder;
    friend const TGClassDesc& TGObjectClassDesc();
    friend const TGClassDesc& RegisterClassDesc(std::unique_ptr<TGClassDesc> Desc);
    TGClassDesc() = default;

    std::string FName;
    const TGClassDesc* FParent = nullptr;
    TFactory FFactory;
    bool (*FIsInstance)(const TGObject*) = nullptr;
    std::vector<std::unique_ptr<TGPropertyDesc>> FProperties;
    std::vector<std::unique_ptr<TGMethodDesc>> FMethods;
    std::vector<const TGPropertyDesc*> FAllProperties;
    std::vector<const TGMethodDesc*> FAllMethods;
};

// The root description: TGObject, with no published members.
const TGClassDesc& TGObjectClassDesc();

// Registered descriptions. Thread-safe.
// The description registered under Name, ignoring letter case; null when there is none.
const TGClassDesc* FindClassDesc(std::string_view Name);
// The description of Object's class: the one registered under its class name, else that of its
// nearest described ancestor; TGObjectClassDesc for an object of no described class. Null for
// a null Object.
const TGClassDesc* ClassDescOf(const TGObject* Object);
// The names of every registered description, in order of registration.
std::vector<std::string> ClassDescNames();

// Declares, inside a class body, the function that answers the class's description.
#define TG_CLASS_DESC() static const TGClassDesc& StaticClassDesc();
// Defines it in the class's unit: Members is an expression over the builder B. The description
// is built and registered when the program starts.
#define TG_DEFINE_CLASS_DESC(Class, Members)                                                                 \
    const TGClassDesc& Class::StaticClassDesc() {                                                            \
        static const TGClassDesc& Desc = []() -> const TGClassDesc& {                                        \
            TGClassBuilder<Class> B;                                                                         \
            (void)(Members);                                                                                 \
            return B.Build();                                                                                \
        }();                                                                                                 \
        return Desc;                                                                                         \
    }                                                                                                        \
    [[maybe_unused]] static const TGClassDesc& GWClassDescOf##Class = Class::StaticClassDesc();

// --- The binder ---------------------------------------------------------------------------------

namespace GWClassDescDetail {

template <typename X>
inline constexpr bool IsObjectPointer =
    std::is_pointer_v<X>&& std::is_base_of_v<TGObject, std::remove_cv_t<std::remove_pointer_t<X>>>;

template <typename X> inline constexpr bool AlwaysFalse = false;

[[noreturn]] void WrongClass(const TGObject* Object, const char* Expected);
[[noreturn]] void OutOfRange(std::int64_t Value, TGOleVarType Type);

// How a C++ type crosses a published member: its description, its conversion from a member
// value (into Storage, which lives while the call runs) and to one.
template <typename X> struct Traits {
    using D = std::remove_cvref_t<X>;
    using Storage = std::conditional_t<std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*>,
                                       std::string, D>;

    static constexpr TGOleVarType IntegerVarType() {
        if constexpr (std::is_same_v<D, std::int8_t> || std::is_same_v<D, char>)
            return varShortInt;
        else if constexpr (std::is_same_v<D, std::uint8_t>)
            return varByte;
        else if constexpr (std::is_same_v<D, std::int16_t>)
            return varSmallint;
        else if constexpr (std::is_same_v<D, std::uint16_t>)
            return varWord;
        else if constexpr (std::is_same_v<D, std::int32_t>)
            return varInteger;
        else if constexpr (std::is_same_v<D, std::uint32_t>)
            return varLongWord;
        else
            return varInt64;
    }

    static TGMemberType Type() {
        if constexpr (std::is_void_v<D>)
            return {mkVoid, varEmpty, ""};
        else if constexpr (std::is_same_v<D, bool>)
            return {mkBoolean, varBoolean, ""};
        else if constexpr (std::is_same_v<D, TGColor>)
            return {mkInteger, varLongWord, ""};
        else if constexpr (std::is_enum_v<D>)
            return {mkEnum, varInteger, ""};
        else if constexpr (std::is_integral_v<D>)
            return {mkInteger, IntegerVarType(), ""};
        else if constexpr (std::is_same_v<D, float>)
            return {mkFloat, varSingle, ""};
        else if constexpr (std::is_same_v<D, double>)
            return {mkFloat, varDouble, ""};
        else if constexpr (std::is_same_v<Storage, std::string>)
            return {mkString, varOleStr, ""};
        else if constexpr (std::is_same_v<D, TGOleVariant>)
            return {mkVariant, varEmpty, ""};
        else if constexpr (IsObjectPointer<D>)
            return {mkClass, varEmpty, std::remove_cv_t<std::remove_pointer_t<D>>::StaticClassName()};
        else
            static_assert(AlwaysFalse<X>, "this type cannot be published");
    }

    static Storage From(const TGMemberValue& Value) {
        if constexpr (std::is_same_v<D, bool>)
            return Value.Variant.AsBoolean();
        else if constexpr (std::is_same_v<D, TGColor>) {
            // A colour crosses as its 32-bit value 0xAARRGGBB.
            const std::int64_t Number = Value.Variant.AsInt64();
            if (Number < 0 || Number > std::int64_t(UINT32_MAX)) OutOfRange(Number, varLongWord);
            return TGColor(std::uint32_t(Number));
        } else if constexpr (std::is_enum_v<D>)
            return D(Value.Variant.AsInteger());
        else if constexpr (std::is_integral_v<D>) {
            const std::int64_t Number = Value.Variant.AsInt64();
            if constexpr (sizeof(D) < sizeof(std::int64_t)) {
                if (Number < std::int64_t(std::numeric_limits<D>::min()) ||
                    Number > std::int64_t(std::numeric_limits<D>::max()))
                    OutOfRange(Number, IntegerVarType());
            } else if constexpr (std::is_unsigned_v<D>) {
                if (Number < 0) OutOfRange(Number, IntegerVarType());
            }
            return D(Number);
        } else if constexpr (std::is_floating_point_v<D>)
            return D(Value.Variant.AsDouble());
        else if constexpr (std::is_same_v<Storage, std::string>)
            return Value.Variant.AsString();
        else if constexpr (std::is_same_v<D, TGOleVariant>)
            return Value.Variant;
        else if constexpr (IsObjectPointer<D>) {
            using C = std::remove_pointer_t<D>;
            if (!Value.Object) return nullptr;
            auto* Cast = dynamic_cast<C*>(Value.Object);
            if (!Cast) WrongClass(Value.Object, std::remove_cv_t<C>::StaticClassName());
            return Cast;
        } else
            static_assert(AlwaysFalse<X>, "this type cannot be published");
    }

    static TGMemberValue To(const D& Value) {
        if constexpr (std::is_same_v<D, bool>)
            return TGMemberValue::Of(TGOleVariant::Boolean(Value));
        else if constexpr (std::is_same_v<D, TGColor>)
            return TGMemberValue::Of(TGOleVariant::Integer(std::int64_t(Value.Value()), varLongWord));
        else if constexpr (std::is_enum_v<D>)
            return TGMemberValue::Of(TGOleVariant::Integer(std::int64_t(Value)));
        else if constexpr (std::is_integral_v<D>) {
            if constexpr (std::is_same_v<D, std::uint64_t>)
                if (Value > std::uint64_t(INT64_MAX)) OutOfRange(std::int64_t(Value), varInt64);
            return TGMemberValue::Of(TGOleVariant::Integer(std::int64_t(Value), IntegerVarType()));
        } else if constexpr (std::is_same_v<D, float>)
            return TGMemberValue::Of(TGOleVariant::Single(Value));
        else if constexpr (std::is_same_v<D, double>)
            return TGMemberValue::Of(TGOleVariant::Double(Value));
        else if constexpr (std::is_same_v<D, const char*>)
            return TGMemberValue::Of(TGOleVariant::String(Value ? Value : ""));
        else if constexpr (std::is_same_v<Storage, std::string>)
            return TGMemberValue::Of(TGOleVariant::String(Value));
        else if constexpr (std::is_same_v<D, TGOleVariant>)
            return TGMemberValue::Of(Value);
        else if constexpr (IsObjectPointer<D>)
            return TGMemberValue::OfObject(const_cast<TGObject*>(static_cast<const TGObject*>(Value)));
        else
            static_assert(AlwaysFalse<X>, "this type cannot be published");
    }

    // The argument as the parameter takes it.
    static decltype(auto) Pass(Storage& Stored) {
        if constexpr (std::is_same_v<D, std::string_view>)
            return std::string_view(Stored);
        else if constexpr (std::is_same_v<D, const char*>)
            return Stored.c_str();
        else
            return (Stored);
    }
};

template <> struct Traits<void> {
    static TGMemberType Type() { return {mkVoid, varEmpty, ""}; }
};

// Self as the class the member belongs to; raises when it is not one.
template <typename C> C* SelfAs(TGObject* Self) {
    auto* Cast = dynamic_cast<C*>(Self);
    if (!Cast) WrongClass(Self, C::StaticClassName());
    return Cast;
}

template <typename C, typename M, typename R, typename... A, std::size_t... I>
TGMemberValue Call(M Method, TGObject* Self, const TGMemberValue* Args, std::index_sequence<I...>) {
    C* Object = SelfAs<C>(Self);
    (void)Args;
    // Braced initialisation converts the arguments left to right.
    std::tuple<typename Traits<A>::Storage...> Values{Traits<A>::From(Args[I])...};
    if constexpr (std::is_void_v<R>) {
        (Object->*Method)(Traits<A>::Pass(std::get<I>(Values))...);
        return {};
    } else {
        return Traits<R>::To((Object->*Method)(Traits<A>::Pass(std::get<I>(Values))...));
    }
}

} // namespace GWClassDescDetail

// Builds the description of T. The parent is the description of T's nearest ancestor that has
// one (TGObjectClassDesc when none has); the factory is T's constructor taking the owner, when T
// has one.
template <typename T> class TGClassBuilder {
public:
    TGClassBuilder() : FDesc(new TGClassDesc) {
        FDesc->FName = T::StaticClassName();
        if constexpr (requires { T::inherited::StaticClassDesc(); })
            FDesc->FParent = &T::inherited::StaticClassDesc();
        else
            FDesc->FParent = &TGObjectClassDesc();
        if constexpr (std::is_constructible_v<T, TGObject*> && !std::is_abstract_v<T>)
            FDesc->FFactory = [](TGObject* AOwner) -> TGObject* { return new T(AOwner); };
        FDesc->FIsInstance = [](const TGObject* Object) { return dynamic_cast<const T*>(Object) != nullptr; };
    }

    // A read-only property.
    template <typename C, typename R>
    TGClassBuilder& Property(std::string_view Name, R (C::*Getter)() const) {
        return AddProperty<C, R>(Name, Getter);
    }
    // A read-write property; the setter takes the getter's type (or a reference to it).
    template <typename C, typename R, typename S, typename A>
    TGClassBuilder& Property(std::string_view Name, R (C::*Getter)() const, void (S::*Setter)(A)) {
        static_assert(std::is_base_of_v<S, T>, "the setter must be a member of the class or of an ancestor");
        // A text may be read as a string and written as a view of one.
        static_assert(std::is_same_v<std::remove_cvref_t<R>, std::remove_cvref_t<A>> ||
                          (std::is_same_v<typename GWClassDescDetail::Traits<R>::Storage, std::string> &&
                           std::is_same_v<typename GWClassDescDetail::Traits<A>::Storage, std::string>),
                      "getter and setter must have the same type");
        AddProperty<C, R>(Name, Getter);
        FDesc->FProperties.back()->Setter = [Setter](TGObject* Self, const TGMemberValue& Value) {
            using X = GWClassDescDetail::Traits<A>;
            typename X::Storage Stored = X::From(Value);
            (GWClassDescDetail::SelfAs<S>(Self)->*Setter)(X::Pass(Stored));
        };
        return *this;
    }

    // A method; at most MaxMethodParams parameters, else the build raises "Too many methods".
    template <typename C, typename R, typename... A>
    TGClassBuilder& Method(std::string_view Name, R (C::*M)(A...)) {
        return AddMethod<C, R, A...>(Name, M);
    }
    template <typename C, typename R, typename... A>
    TGClassBuilder& Method(std::string_view Name, R (C::*M)(A...) const) {
        return AddMethod<C, R, A...>(Name, M);
    }

    // Registers the description and answers it; it lives until the program ends.
    const TGClassDesc& Build();

private:
    template <typename C, typename R, typename G>
    TGClassBuilder& AddProperty(std::string_view Name, G Getter) {
        static_assert(std::is_base_of_v<C, T>, "the getter must be a member of the class or of an ancestor");
        auto Prop = std::make_unique<TGPropertyDesc>();
        Prop->Name = Name;
        Prop->Type = GWClassDescDetail::Traits<R>::Type();
        Prop->Owner = FDesc.get();
        Prop->Getter = [Getter](TGObject* Self) -> TGMemberValue {
            return GWClassDescDetail::Traits<R>::To((GWClassDescDetail::SelfAs<C>(Self)->*Getter)());
        };
        FDesc->FProperties.push_back(std::move(Prop));
        return *this;
    }

    template <typename C, typename R, typename... A, typename M>
    TGClassBuilder& AddMethod(std::string_view Name, M Method) {
        static_assert(std::is_base_of_v<C, T>, "the method must be a member of the class or of an ancestor");
        if (sizeof...(A) > std::size_t(MaxMethodParams)) throw Error("Too many methods");
        auto Desc = std::make_unique<TGMethodDesc>();
        Desc->Name = Name;
        Desc->Result = GWClassDescDetail::Traits<R>::Type();
        Desc->Params = {GWClassDescDetail::Traits<A>::Type()...};
        Desc->Owner = FDesc.get();
        Desc->Invoke = [Method](TGObject* Self, const TGMemberValue* Args) {
            return GWClassDescDetail::Call<C, M, R, A...>(Method, Self, Args,
                                                          std::index_sequence_for<A...>());
        };
        FDesc->FMethods.push_back(std::move(Desc));
        return *this;
    }

    std::unique_ptr<TGClassDesc> FDesc;
};

// Takes the built description into the registry (which owns every description) and fills the
// member lists with the ancestors' members.
const TGClassDesc& RegisterClassDesc(std::unique_ptr<TGClassDesc> Desc);

template <typename T> const TGClassDesc& TGClassBuilder<T>::Build() {
    return RegisterClassDesc(std::move(FDesc));
}
