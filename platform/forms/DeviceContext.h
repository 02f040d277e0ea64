#pragma once
// Device contexts by handle: the drawing surfaces of the windows layer (the
// picture boxes) answer to a number, as the routines that measure or draw by
// handle expect. The handle 0 is no device context.

#include <cstdint>
#include <string>

namespace forms {

class PictureBox;

// The surface's handle, made on first use; the same handle while it lives.
std::intptr_t DeviceContextOf(const PictureBox* surface);
// Forgets the surface: its handle no longer answers.
void ReleaseDeviceContext(const PictureBox* surface);
// The surface of a handle; nullptr for 0 or a handle that does not answer.
const PictureBox* DeviceContextSurface(std::intptr_t handle);

// Width of the text on the device context, in its units (pixels); the
// length of the text for the handle 0; 0 when the handle does not answer.
int TextWidthOnDeviceContext(std::intptr_t handle, const std::string& text);

} // namespace forms
