#include "shell/windows/ButtonPictures.h"

#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <map>

namespace kora::shell {

namespace {
std::string& Folder() {
    static std::string folder;
    return folder;
}
std::map<std::string, std::optional<QImage>>& Cache() {
    static std::map<std::string, std::optional<QImage>> cache;
    return cache;
}
} // namespace

void SetPicturesFolder(const std::string& folder) {
    Folder() = folder;
    Cache().clear();
}

std::string PicturesFolder() {
    return Folder();
}

std::optional<QImage> ButtonPicture(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::string key = vb::UCase(name);
    auto it = Cache().find(key);
    if (it != Cache().end()) return it->second;
    std::optional<QImage> picture;
    if (auto file = win::FindFileNoCase(Folder(), name + ".png")) {
        QImage image(QString::fromStdString(win::NativePath(*file)));
        if (!image.isNull()) picture = image.convertToFormat(QImage::Format_ARGB32);
    }
    Cache()[key] = picture;
    return picture;
}

} // namespace kora::shell
