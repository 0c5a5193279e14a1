// The framework runtime: objects, the class registry, exceptions, variants, delegates and the
// event loop. Objects are reference counted through std::shared_ptr; a nil object is nullptr.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class Application;

// ---------------------------------------------------------------------------------------------
// Objects and the class registry

class Object : public std::enable_shared_from_this<Object> {
public:
    static constexpr const char* kClassName = "Object";
    virtual ~Object() = default;
    // The full name under which the object's class is registered ("RecTextWin.RecTextWin").
    virtual const char* _ClassName() const { return kClassName; }
};
using ObjectRef = std::shared_ptr<Object>;

// Declares a class's registered full name; every class of the framework and of the program
// names itself with it, so that RuntimeObjectIsa and RuntimeCheckCast can consult the registry.
#define FRAMEWORK_CLASS(fullName)                                          \
public:                                                                    \
    static constexpr const char* kClassName = fullName;                    \
    const char* _ClassName() const override { return kClassName; }        \
                                                                           \
private:

struct AttributeDescription {
    std::string name;
    std::string value;  // empty for an attribute without a value ("Hidden")
};

struct MemberDescription {
    enum class Kind { Method, Property, Event };
    Kind kind = Kind::Method;
    std::string name;
    std::string signature;  // "%%", "( Toolbar1, ToolItem )", a property's type name, ...
    std::vector<AttributeDescription> attributes;
};

struct ClassDescription {
    std::string name;  // full name
    std::string base;  // full name of the base class, empty for a root class
    std::vector<MemberDescription> members;
    std::vector<AttributeDescription> attributes;
};

// The description of a public method or property: the scope attribute that every registered member
// of the program bears. A hidden method also bears the attribute "Hidden".
inline MemberDescription _PublicMethod(std::string name, std::string signature = "%%") {
    return {MemberDescription::Kind::Method, std::move(name), std::move(signature),
            {{"__Scope", "Public"}}};
}
inline MemberDescription _HiddenMethod(std::string name, std::string signature = "%%") {
    auto method = _PublicMethod(std::move(name), std::move(signature));
    method.attributes.push_back({"Hidden", ""});
    return method;
}
inline MemberDescription _PublicProperty(std::string name, std::string type) {
    return {MemberDescription::Kind::Property, std::move(name), std::move(type),
            {{"__Scope", "Public"}}};
}

// Registers a class; registering a name again replaces its description.
void RuntimeRegisterClass(ClassDescription description);
// The registered description, or nullptr.
const ClassDescription* RuntimeLookupClass(std::string_view fullName);
// Registers the framework's own classes (Object, Window, Toolbar, MenuItem, ...). Idempotent.
void _RegisterFrameworkClasses();
// Whether a class, by full name, is the given class or derives from it; follows registered bases.
bool RuntimeClassIsa(std::string_view className, std::string_view ancestorName);
// Whether the object belongs to the class or to one derived from it. A nil object belongs to none.
bool RuntimeObjectIsa(const ObjectRef& object, std::string_view className);

// ---------------------------------------------------------------------------------------------
// Exceptions

class RuntimeException : public Object, public std::exception {
    FRAMEWORK_CLASS("RuntimeException")
public:
    explicit RuntimeException(std::string message = "RuntimeException") : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

class NilObjectException : public RuntimeException {
    FRAMEWORK_CLASS("NilObjectException")
public:
    explicit NilObjectException(std::string message = "NilObjectException: a nil object was used")
        : RuntimeException(std::move(message)) {}
};

class IllegalCastException : public RuntimeException {
    FRAMEWORK_CLASS("IllegalCastException")
public:
    explicit IllegalCastException(std::string message) : RuntimeException(std::move(message)) {}
};

// A malformed argument handed to the framework: a property list it cannot read, a delegate
// signature that does not fit, an unknown event.
class InvalidArgumentException : public RuntimeException {
    FRAMEWORK_CLASS("InvalidArgumentException")
public:
    explicit InvalidArgumentException(std::string message) : RuntimeException(std::move(message)) {}
};

// The object itself, or NilObjectException when it is nil.
template <class T>
T& Need(const std::shared_ptr<T>& object) {
    if (!object) throw NilObjectException();
    return *object;
}

// The object as T. A nil object stays nil; an object of another class raises IllegalCastException.
template <class T>
std::shared_ptr<T> RuntimeCheckCast(const ObjectRef& object) {
    if (!object) return nullptr;
    if (!RuntimeObjectIsa(object, T::kClassName))
        throw IllegalCastException(std::string("IllegalCastException: ") + object->_ClassName() +
                                   " is no " + T::kClassName);
    auto cast = std::dynamic_pointer_cast<T>(object);
    if (!cast)
        throw IllegalCastException(std::string("IllegalCastException: ") + object->_ClassName() +
                                   " is no " + T::kClassName);
    return cast;
}

// ---------------------------------------------------------------------------------------------
// Variants

using Variant = std::variant<std::monostate, bool, std::int32_t, double, std::string, ObjectRef, void*>;

Variant StringToVariant(std::string text);
// The text a variant holds; a number or a Boolean as its text; nil and objects give "".
std::string VariantToString(const Variant& value);

// ---------------------------------------------------------------------------------------------
// Delegates: a routine bound to a target, with a signature text such as "( Toolbar1, ToolItem )",
// "(  ) as Boolean" or "( Ptr, Ptr ) as Object". The target is held weakly: a delegate never keeps
// its window alive, and calling one whose target is gone does nothing and gives nil.

class Delegate : public Object {
    FRAMEWORK_CLASS("Delegate")
public:
    using Invoker = std::function<Variant(const std::vector<Variant>&)>;
    Delegate(std::string signature, Invoker invoker);

    const std::string& Signature() const { return signature_; }
    // The parameter type names of the signature, in order ("Toolbar1", "ToolItem").
    const std::vector<std::string>& ParameterTypes() const { return parameterTypes_; }
    // The result type after "as", empty when there is none.
    const std::string& ResultType() const { return resultType_; }
    // Calls the routine. Arguments are converted to the routine's parameter types; an object of
    // the wrong class raises IllegalCastException.
    Variant Invoke(const std::vector<Variant>& arguments) const;

private:
    std::string signature_;
    std::vector<std::string> parameterTypes_;
    std::string resultType_;
    Invoker invoker_;
};
using DelegateRef = std::shared_ptr<Delegate>;

// Splits a signature text into its parameter type names and result type; malformed text raises
// InvalidArgumentException.
void _ParseSignature(std::string_view signature, std::vector<std::string>& parameterTypes,
                     std::string& resultType);

namespace runtime_detail {

template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type { using Element = T; };

template <class T>
T FromVariant(const Variant& value) {
    using P = std::remove_cvref_t<T>;
    if constexpr (IsSharedPtr<P>::value) {
        if (auto object = std::get_if<ObjectRef>(&value))
            return RuntimeCheckCast<typename IsSharedPtr<P>::Element>(*object);
        if (std::holds_alternative<std::monostate>(value)) return nullptr;
        throw IllegalCastException("IllegalCastException: an argument is no object");
    } else if constexpr (std::is_same_v<P, std::string>) {
        return VariantToString(value);
    } else if constexpr (std::is_same_v<P, bool>) {
        if (auto flag = std::get_if<bool>(&value)) return *flag;
        throw IllegalCastException("IllegalCastException: an argument is no Boolean");
    } else if constexpr (std::is_integral_v<P>) {
        if (auto number = std::get_if<std::int32_t>(&value)) return static_cast<P>(*number);
        throw IllegalCastException("IllegalCastException: an argument is no integer");
    } else if constexpr (std::is_floating_point_v<P>) {
        if (auto number = std::get_if<double>(&value)) return static_cast<P>(*number);
        if (auto number = std::get_if<std::int32_t>(&value)) return static_cast<P>(*number);
        throw IllegalCastException("IllegalCastException: an argument is no number");
    } else if constexpr (std::is_pointer_v<P>) {
        if (auto pointer = std::get_if<void*>(&value)) return static_cast<P>(*pointer);
        return nullptr;
    } else {
        static_assert(sizeof(P) == 0, "unsupported delegate parameter type");
    }
}

template <class R>
Variant ToVariant(R&& result) {
    using P = std::remove_cvref_t<R>;
    if constexpr (IsSharedPtr<P>::value) {
        return ObjectRef(std::forward<R>(result));
    } else if constexpr (std::is_same_v<P, bool> || std::is_same_v<P, std::string> ||
                         std::is_same_v<P, double>) {
        return Variant(std::forward<R>(result));
    } else if constexpr (std::is_integral_v<P>) {
        return Variant(static_cast<std::int32_t>(result));
    } else {
        return Variant(static_cast<void*>(result));
    }
}

// The signature's type name that a C++ parameter type must carry ("" when any name is accepted).
template <class T>
std::string TypeName() {
    using P = std::remove_cvref_t<T>;
    if constexpr (IsSharedPtr<P>::value) return IsSharedPtr<P>::Element::kClassName;
    else if constexpr (std::is_same_v<P, std::string>) return "String";
    else if constexpr (std::is_same_v<P, bool>) return "Boolean";
    else if constexpr (std::is_integral_v<P>) return "Integer";
    else if constexpr (std::is_floating_point_v<P>) return "Double";
    else return "Ptr";
}

// Checks that the signature text names the routine's parameter and result types.
void CheckSignature(const std::string& signature, const std::vector<std::string>& parameterTypes,
                    const std::string& resultType);

template <class R, class... Args, class Call>
DelegateRef MakeDelegate(std::string signature, Call call) {
    CheckSignature(signature, {TypeName<Args>()...}, std::is_void_v<R> ? std::string() : TypeName<R>());
    auto invoker = [call](const std::vector<Variant>& arguments) -> Variant {
        if (arguments.size() != sizeof...(Args))
            throw InvalidArgumentException("a delegate was called with the wrong number of arguments");
        return [&]<std::size_t... I>(std::index_sequence<I...>) -> Variant {
            if constexpr (std::is_void_v<R>) {
                call(FromVariant<Args>(arguments[I])...);
                return std::monostate{};
            } else {
                return ToVariant(call(FromVariant<Args>(arguments[I])...));
            }
        }(std::index_sequence_for<Args...>{});
    };
    return std::make_shared<Delegate>(std::move(signature), std::move(invoker));
}

}  // namespace runtime_detail

// A delegate of a method bound to its target object.
template <class Target, class Class, class R, class... Args>
DelegateRef RuntimeCreateDelegate(R (Class::*routine)(Args...), const std::shared_ptr<Target>& target,
                                  std::string signature) {
    static_assert(std::is_base_of_v<Class, Target>);
    std::weak_ptr<Target> weakTarget = target;
    auto call = [routine, weakTarget](Args... arguments) -> R {
        auto strong = weakTarget.lock();
        if (!strong) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return ((*strong).*routine)(std::forward<Args>(arguments)...);
    };
    return runtime_detail::MakeDelegate<R, Args...>(std::move(signature), std::move(call));
}

// A delegate of a free routine (no target).
template <class R, class... Args>
DelegateRef RuntimeCreateDelegate(R (*routine)(Args...), std::nullptr_t, std::string signature) {
    return runtime_detail::MakeDelegate<R, Args...>(std::move(signature), routine);
}

// ---------------------------------------------------------------------------------------------
// Run-time and event loop

// Who the program is; every name that the framework and the speech library show or leave behind
// is made from it. displayName: the application's name and the prefix of its messages on stderr.
// fileStem: the single-instance socket, private folders, temporary files and translation files.
// openCommandItem: the menu item that a second start asks the running program to choose, and that
// activating the tray icon chooses; without one, every start runs on its own.
struct ProgramIdentity {
    std::string displayName = "Application";
    std::string fileStem = "application";
    std::string openCommandItem;
};

// Starts the runtime for the program. Call once, before anything else of the framework and before
// any of its threads run; the identity is then read from any thread.
void RuntimeInit(ProgramIdentity identity);
// Starts the runtime again, keeping the identity last given (the default one when none was).
void RuntimeInit();
const ProgramIdentity& RuntimeProgramIdentity();
// Ends the runtime; the result is the process's exit status (0, or 1 after an unhandled exception).
std::int32_t RuntimeExit();

// The framework's routine through which the runtime runs code: calls routine(argument), where
// routine is a `void (*)(void*)`, and gives back the exception it raised as an object, nil when
// none. Signature "( Ptr, Ptr ) as Object".
ObjectRef _CallFunctionWithExceptionHandling(void* routine, void* argument);
// Installs the exception routine through which every event and menu handler is dispatched.
void _RuntimeSetExceptionHelper(DelegateRef helper);
// Creates the application's event machinery (QApplication), runs the start-up routine (signature
// "(  )"), then raises the application's Open event before any user input is handled.
void _RunFrameworkInitialization(DelegateRef startup);
// The event loop; returns when the application quits (Quit, SIGINT, SIGTERM, SIGHUP, SIGQUIT, or an
// exception that escaped a handler). Of the quit signals, those ignored when the program started
// stay ignored, and a second one takes the signal's default action.
void _RuntimeRun();
// Leaves the event loop.
void _RuntimeQuit();
// Whether the program has begun to quit: _RuntimeQuit was called, or a quit signal came that the
// event loop may not have seen yet.
bool _RuntimeQuitting();
// Single instance per user: when the program already runs, asks it to choose the menu item of that
// name and gives true (the caller then exits) once it has taken the request, waiting while it is
// busy; otherwise, or when it is stopped or does not answer in time, gives false, listening for
// such requests when no program holds the socket.
bool _HandOverToRunningInstance(std::string_view commandItemName);
// Reports an exception that reached the program's main routine on stderr; the exit status becomes 1.
void _UnhandledException(const std::exception& exception);

// Runs an event or menu handler through the exception routine. An exception that escapes it never
// unwinds through Qt: it is reported on stderr and the event loop is left, so shut-down follows.
// Gives the handler's result, or nil after an exception.
Variant _RuntimeDispatch(const std::function<Variant()>& handler);

void _RuntimeRegisterAppObject(std::shared_ptr<Application> application);
std::shared_ptr<Application> _GetAppObject();

// 0 when the two texts are equal: exact, case-sensitive, byte for byte; otherwise -1 or 1.
std::int32_t RuntimeStringCompare(std::string_view left, std::string_view right);
// A yield point for long loops: handles pending events without waiting.
void RuntimeBackgroundTask();

// A new object of the class with the framework's defaults; its Constructor is run by the caller.
template <class T>
std::shared_ptr<T> RuntimeNewObject() {
    return std::make_shared<T>();
}
