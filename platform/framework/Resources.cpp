#include "Picture.h"

#include "Application.h"

namespace {
FolderItemRef& ResourcesForTesting() {
    static FolderItemRef folder;
    return folder;
}
}  // namespace

void _SetBundleResourcesForTesting(FolderItemRef folder) { ResourcesForTesting() = std::move(folder); }

FolderItemRef _GetApplicationBundleResources() {
    if (ResourcesForTesting()) return ResourcesForTesting();
    // From the running program, not the application object: start-up builds the menu bar, whose
    // texts are looked up in Resources/translations, before it registers that object.
    auto executable = Application::ExecutableFile();
    auto binFolder = executable ? executable->Parent() : nullptr;
    auto bundle = binFolder ? binFolder->Parent() : nullptr;
    return bundle ? bundle->Child("Resources") : nullptr;
}
