#pragma once
// The picture strip of the procedure dialogs: thirteen pictures in a row,
// the normal ones above and their grey forms below.

#include <QImage>

namespace kora {

inline constexpr int ProcedurePictureCount = 13;
QImage ProcedurePictureStrip();

} // namespace kora
