/*
 * Gives picture boxes integer handles and resolves them back through two maps kept in one registry
 * for the whole process. Asking for a handle creates it on first use; releasing drops both
 * entries, after which lookups and text measuring treat the number as unknown.
 */
#include "platform/forms/DeviceContext.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Font.h"

#include <map>

namespace forms {

namespace {
struct Registry {
    std::map<const PictureBox*, std::intptr_t> handles;
    std::map<std::intptr_t, const PictureBox*> surfaces;
    // Handles are never reused, so a stale one cannot reach a new surface.
    std::intptr_t next = 0x1000;
};
Registry& Contexts() {
    static Registry registry;
    return registry;
}
} // namespace

std::intptr_t DeviceContextOf(const PictureBox* surface) {
    if (!surface) return 0;
    Registry& r = Contexts();
    auto found = r.handles.find(surface);
    if (found != r.handles.end()) return found->second;
    std::intptr_t handle = r.next;
    r.next += 4;
    r.handles[surface] = handle;
    r.surfaces[handle] = surface;
    return handle;
}

void ReleaseDeviceContext(const PictureBox* surface) {
    Registry& r = Contexts();
    auto found = r.handles.find(surface);
    if (found == r.handles.end()) return;
    // This entry goes first, because its key is read from the handle entry that is erased next.
    r.surfaces.erase(found->second);
    r.handles.erase(found);
}

const PictureBox* DeviceContextSurface(std::intptr_t handle) {
    Registry& r = Contexts();
    auto found = r.surfaces.find(handle);
    return found == r.surfaces.end() ? nullptr : found->second;
}

int TextWidthOnDeviceContext(std::intptr_t handle, const std::string& text) {
    // Without a surface there is no font, so "Total" measures 5.
    if (handle == 0) return static_cast<int>(text.size());
    const PictureBox* surface = DeviceContextSurface(handle);
    if (!surface) return 0;
    return TextWidthPixels(surface->GetFont(), text);
}

} // namespace forms
