// Slip and print templates: the record template and the label template sent
// to a sink instead of a printer, and the request slip filled from a loan
// context without a database.

#include "FuzzSupport.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "platform/print/RawOutput.h"
#include "platform/vb/Err.h"
#include "printing/PrinterSettings.h"
#include "printing/TemplatePrinting.h"

#include <memory>

namespace {

class NullSerial : public print::SerialDevice {
public:
    int CommPort() const override { return m_port; }
    void SetCommPort(int port) override { m_port = port; }
    const std::string& Settings() const override { return m_settings; }
    void SetSettings(const std::string& settings) override { m_settings = settings; }
    bool PortOpen() const override { return m_open; }
    void SetPortOpen(bool open) override { m_open = open; }
    void Output(const std::string&) override {}

private:
    int m_port = 1;
    std::string m_settings = "9600,N,8,1";
    bool m_open = false;
};

class NullOutput : public print::RawOutput {
public:
    void QueueJob(const std::string&, const std::string&, const std::string&) override {}
    void ParallelWrite(int, const std::string&) override {}
    print::SerialDevice& Serial() override { return m_serial; }

private:
    NullSerial m_serial;
};

kora::MaskCollection& Mask() {
    static kora::MaskCollection mask = [] {
        kora::MaskCollection m;
        for (const char* name : {"TITOLO", "AUTORE"}) {
            auto field = std::make_shared<kora::MaskField>();
            field->Fieldname = name;
            field->FieldLen = 60;
            field->FieldValue = vb::Variant(std::string("Il nome della rosa $$CR$"));
            m.Add(field, vb::Variant(name));
        }
        return m;
    }();
    return mask;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora;
    using namespace kora::fuzz;
    static NullOutput output;
    static bool ready = [] {
        print::SetRawOutput(&output);
        PrinterSettings().Role(PrinterRoleKind::Text).Device = "TESTI";
        CurrentItem() = {"Rossi, Mario", "Il nome della rosa", "XX.1 A", "853.914"};
        return true;
    }();
    (void)ready;

    const std::string text(Text(data, size));
    const std::filesystem::path file = ScratchFolder() / "modello.stp";
    WriteFile(file, text);
    Quietly([&] { PrintStp(Mask(), file.string(), "TEXTPRINTER", 1); });
    Quietly(
        [&] { (void)PrintEtic(file.string(), "ETICHETTE", "AB000012", 2, "Rossi Mario", "x"); });
    Quietly([&] {
        User user;
        user.Natura = "M";
        user.tipo = "2";
        user.Aut = "Rossi, Mario";
        user.Tit = "Il nome $$TI$";
        (void)user.SlipText(text);
    });
    ErrClear(true);
    vb::Err().Clear();
    return 0;
}
