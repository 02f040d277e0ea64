#include "platform/vb/Err.h"

#include <new>

namespace vb {

void ErrObject::SetNumber(std::int32_t number) {
    m_number = number;
}

void ErrObject::Clear() {
    m_number = 0;
    m_source.clear();
    m_description.clear();
    m_lastDllError = 0;
}

void ErrObject::Raise(std::int32_t number, const std::string& source,
                      const std::string& description) {
    m_number = number;
    m_source = source;
    m_description = description.empty() ? ErrorText(number) : description;
    if (m_description.empty()) m_description = "Errore definito dall'applicazione o dall'oggetto";
    throw Error(m_number, m_source, m_description);
}

void ErrObject::Capture(const Error& error) {
    m_number = error.Number();
    m_source = error.Source();
    m_description = error.Description();
}

void ErrObject::Capture(const std::exception& error) {
    if (auto* vbError = dynamic_cast<const Error*>(&error)) {
        Capture(*vbError);
        return;
    }
    m_number = 32000;
    m_source.clear();
    m_description = error.what();
}

void ErrObject::CaptureCurrent() {
    try {
        throw;
    } catch (const Error& error) {
        Capture(error);
    } catch (const std::bad_alloc&) {
        m_number = 7;
        m_source.clear();
        m_description = ErrorText(7);
    } catch (const std::exception& error) {
        Capture(error);
    } catch (...) {
        m_number = 32000;
        m_source.clear();
        m_description.clear();
    }
}

ErrObject& Err() {
    static ErrObject err;
    return err;
}

} // namespace vb
