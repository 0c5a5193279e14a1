/*
 * Parses delegate signatures of the form "( Type, Type ) as Result" into parameter and result type
 * names, checks such a signature against a routine's types, and turns Variants into text.
 * SignatureReader is a cursor that skips blanks before each token, and _ParseSignature drives it,
 * throwing InvalidArgumentException through Malformed at the first unexpected token.
 * CheckSignature parses the signature, then compares arity, result and each parameter in turn.
 * Delegate's constructor parses its own signature, so an ill-formed one throws at construction.
 */
#include <charconv>

#include "Runtime.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Letters, digits, '_', '.' and any byte of a multi-byte UTF-8 character (names such as Japanese
// class names).
bool IsNameChar(char c) {
    // The cast keeps bytes of 0x80 and above from going negative where char is signed, which would
    // reject UTF-8 names.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           byte == '_' || byte == '.' || byte >= 0x80;
}

class SignatureReader {
public:
    explicit SignatureReader(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
    }
    bool Take(char expected) {
        SkipBlanks();
        if (position_ < text_.size() && text_[position_] == expected) {
            ++position_;
            return true;
        }
        return false;
    }
    // Gives "" when no name character stands at the cursor; callers treat that as malformed.
    std::string Name() {
        SkipBlanks();
        const auto start = position_;
        while (position_ < text_.size() && IsNameChar(text_[position_])) ++position_;
        return std::string(text_.substr(start, position_ - start));
    }
    bool AtEnd() {
        SkipBlanks();
        return position_ == text_.size();
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

[[noreturn]] void Malformed(std::string_view signature) {
    throw InvalidArgumentException("malformed delegate signature \"" + std::string(signature) + "\"");
}

std::string LastComponent(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool IsObjectType(const std::string& typeName) {
    // An empty name is not an object type either, so "Object" never matches an absent result.
    for (auto plain : {"String", "Boolean", "Integer", "Double", "Ptr"})
        if (typeName == plain) return false;
    return !typeName.empty();
}

bool TypeNameFits(const std::string& signatureName, const std::string& routineName) {
    // An empty routine name accepts anything; "ToolItem" fits "Framework.ToolItem" through its
    // last component.
    return routineName.empty() || signatureName == routineName || signatureName == LastComponent(routineName);
}

bool ResultFits(const std::string& signatureName, const std::string& routineName) {
    // If either side has no result, both must lack one: a signature without "as" fits only a
    // routine that returns nothing.
    if (signatureName.empty() || routineName.empty()) return signatureName == routineName;
    // A declared "Object" result also accepts any non-plain routine result, so "Picture" fits but
    // "Integer" does not.
    return TypeNameFits(signatureName, routineName) || (signatureName == "Object" && IsObjectType(routineName));
}

std::string Describe(const std::vector<std::string>& types, const std::string& result) {
    std::string text = "(";
    // {"Toolbar", "ToolItem"} with result "Boolean" gives "( Toolbar, ToolItem ) as Boolean".
    for (std::size_t i = 0; i < types.size(); ++i) text += (i ? ", " : " ") + types[i];
    text += " )";
    if (!result.empty()) text += " as " + result;
    return text;
}

}  // namespace

void _ParseSignature(std::string_view signature, std::vector<std::string>& parameterTypes,
                     std::string& resultType) {
    SignatureReader reader(signature);
    std::vector<std::string> types;
    std::string result;
    if (!reader.Take('(')) Malformed(signature);
    // "()" gives no parameters; otherwise each comma needs a name after it, so "(A,)" is
    // malformed.
    if (!reader.Take(')')) {
        do {
            auto name = reader.Name();
            if (name.empty()) Malformed(signature);
            types.push_back(std::move(name));
        } while (reader.Take(','));
        if (!reader.Take(')')) Malformed(signature);
    }
    if (!reader.AtEnd()) {
        // "as" is read as a name token, so "( ) asX" fails here and "( ) as" fails on the empty
        // result.
        if (reader.Name() != "as") Malformed(signature);
        result = reader.Name();
        if (result.empty() || !reader.AtEnd()) Malformed(signature);
    }
    // The outputs are assigned only after the whole parse succeeds, so a throw leaves the caller's
    // values unchanged.
    parameterTypes = std::move(types);
    resultType = std::move(result);
}

namespace runtime_detail {

void CheckSignature(const std::string& signature, const std::vector<std::string>& parameterTypes,
                    const std::string& resultType) {
    std::vector<std::string> declared;
    std::string declaredResult;
    _ParseSignature(signature, declared, declaredResult);
    bool fits = declared.size() == parameterTypes.size() && ResultFits(declaredResult, resultType);
    for (std::size_t i = 0; fits && i < declared.size(); ++i) fits = TypeNameFits(declared[i], parameterTypes[i]);
    if (!fits)
        throw InvalidArgumentException("delegate signature \"" + signature + "\" does not fit the routine " +
                                       Describe(parameterTypes, resultType));
}

}  // namespace runtime_detail

Delegate::Delegate(std::string signature, Invoker invoker)
    : signature_(std::move(signature)), invoker_(std::move(invoker)) {
    _ParseSignature(signature_, parameterTypes_, resultType_);
}

Variant Delegate::Invoke(const std::vector<Variant>& arguments) const {
    // Without an invoker the call gives nil.
    if (!invoker_) return std::monostate{};
    return invoker_(arguments);
}

Variant StringToVariant(std::string text) {
    return Variant(std::move(text));
}

std::string VariantToString(const Variant& value) {
    if (auto text = std::get_if<std::string>(&value)) return *text;
    if (auto flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
    if (auto number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
    if (auto number = std::get_if<double>(&value)) {
        char buffer[32];
        // to_chars writes the shortest text that reads back as the same double; 32 bytes hold any
        // such text.
        auto end = std::to_chars(buffer, buffer + sizeof buffer, *number).ptr;
        return std::string(buffer, end);
    }
    // Any other alternative, nil included, gives "".
    return "";
}
