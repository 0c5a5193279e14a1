// Any bytes given to the property-list decoder: a list of entries or InvalidArgumentException,
// never a crash or a read past the end; what it decodes builds back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "FuzzCheck.h"
#include "PropertyList.h"

namespace {

void Append(PropertyList& list, const std::string& name, const PropertyValue& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int32_t>) list.Integer(name, v);
            else if constexpr (std::is_same_v<V, bool>) list.Boolean(name, v);
            else if constexpr (std::is_same_v<V, Color>) list.Colour(name, v);
            else list.String(name, v);
        },
        value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so ASan sees any read past its end.
    auto bytes = std::make_unique<char[]>(size);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    const std::string_view input(bytes.get(), size);

    std::vector<std::pair<std::string, PropertyValue>> entries;
    try {
        entries = DecodePropertyList(input);
    } catch (const InvalidArgumentException&) {
        return 0;
    }
    PropertyList rebuilt;
    for (const auto& [name, value] : entries) {
        PropertyType type;
        FUZZ_REQUIRE(PropertyTypeOf(name, type));
        FUZZ_REQUIRE(static_cast<std::size_t>(type) == value.index());
        Append(rebuilt, name, value);
    }
    FUZZ_REQUIRE(rebuilt.Bytes() == input);
    return 0;
}
