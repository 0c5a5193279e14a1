/*
 * Keeps class descriptions in a map keyed by full name, registers the framework's own class
 * hierarchy, and answers is-a questions by walking the chain of base names. The map is a
 * function-local static, so it exists on first use whatever the order of static initialization.
 */
#include <map>

#include "Application.h"
#include "Controls.h"
#include "FolderItem.h"
#include "Localization.h"
#include "Menu.h"
#include "Picture.h"
#include "Runtime.h"
#include "Window.h"

namespace {

std::map<std::string, ClassDescription, std::less<>>& Registry() {
    static std::map<std::string, ClassDescription, std::less<>> registry;
    return registry;
}

// A nil base becomes "", which marks a root class; members and attributes stay empty.
void Register(const char* name, const char* base) {
    RuntimeRegisterClass(ClassDescription{name, base ? base : "", {}, {}});
}

}  // namespace

void RuntimeRegisterClass(ClassDescription description) {
    auto name = description.name;
    // The key is copied before the description is moved; moving first would leave description.name
    // empty.
    Registry().insert_or_assign(std::move(name), std::move(description));
}

const ClassDescription* RuntimeLookupClass(std::string_view fullName) {
    auto found = Registry().find(fullName);
    // The pointer refers to the stored description, so a later registration under the same name
    // changes what it sees.
    return found == Registry().end() ? nullptr : &found->second;
}

void _RegisterFrameworkClasses() {
    const char* object = Object::kClassName;
    Register(object, nullptr);
    Register(RuntimeException::kClassName, object);
    for (auto name : {NilObjectException::kClassName, IllegalCastException::kClassName,
                      InvalidArgumentException::kClassName})
        Register(name, RuntimeException::kClassName);
    for (auto name : {Delegate::kClassName, FolderItem::kClassName, TextInputStream::kClassName,
                      TextOutputStream::kClassName, Picture::kClassName, Application::kClassName,
                      _SystemClass::kClassName, Window::kClassName, Control::kClassName,
                      ToolItem::kClassName, MenuItem::kClassName})
        Register(name, object);
    Register(RectControl::kClassName, Control::kClassName);
    for (auto name : {TextArea::kClassName, TextField::kClassName, PushButton::kClassName, Label::kClassName,
                      Canvas::kClassName, Toolbar::kClassName})
        Register(name, RectControl::kClassName);
    Register(ToolButton::kClassName, ToolItem::kClassName);
    for (auto name : {AppleMenuItem::kClassName, PrefsMenuItem::kClassName, QuitMenuItem::kClassName,
                      MenuBar::kClassName})
        Register(name, MenuItem::kClassName);
}

bool RuntimeClassIsa(std::string_view className, std::string_view ancestorName) {
    std::string_view current = className;
    // The bound guards against a cycle of registered bases.
    for (std::size_t steps = 0; steps <= Registry().size(); ++steps) {
        if (current == ancestorName) return true;
        auto description = RuntimeLookupClass(current);
        // An unregistered class matches only its own name.
        if (!description || description->base.empty()) return false;
        current = description->base;
    }
    return false;
}

bool RuntimeObjectIsa(const ObjectRef& object, std::string_view className) {
    return object && RuntimeClassIsa(object->_ClassName(), className);
}
