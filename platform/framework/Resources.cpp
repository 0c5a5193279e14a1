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
    auto application = _GetAppObject();
    auto executable = application ? application->ExecutableFile() : nullptr;
    auto binFolder = executable ? executable->Parent() : nullptr;
    auto bundle = binFolder ? binFolder->Parent() : nullptr;
    return bundle ? bundle->Child("Resources") : nullptr;
}
