#pragma once
// The buttons' pictures: PNG files made for this program, found by name
// without regard to case in the pictures folder (examples/pictures, copied
// beside the program by the build).

#include <QImage>
#include <optional>
#include <string>

namespace kora::shell {

void SetPicturesFolder(const std::string& folder);
std::string PicturesFolder();
// The picture of that name ("QUIT", "D-QUIT", "PUSHED-BG", "KB-ENTER"), or
// nothing when there is none.
std::optional<QImage> ButtonPicture(const std::string& name);

} // namespace kora::shell
