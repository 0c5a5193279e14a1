// Pictures and the application bundle's resources.
#pragma once

#include <memory>

#include <QImage>

#include "FolderItem.h"
#include "Runtime.h"

class Picture : public Object {
    FRAMEWORK_CLASS("Picture")
public:
    explicit Picture(QImage image) : image_(std::move(image)) {}
    std::int32_t Width() const { return image_.width(); }
    std::int32_t Height() const { return image_.height(); }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};
using PictureRef = std::shared_ptr<Picture>;

// The bundle's Resources folder: the application's executable file's parent's parent, then
// "Resources". Not tested for existence; nil before the framework has started.
FolderItemRef _GetApplicationBundleResources();
// Narrow test seam: while set, _GetApplicationBundleResources returns this folder; nil restores
// the executable-based folder.
void _SetBundleResourcesForTesting(FolderItemRef folder);
