/*
 * Lists the CUPS queues and paints paged documents with Qt, taking and giving measures in twips
 * and converting them to device dots for drawing. The QPrinter is built on demand by Device(), for
 * measuring as well as for printing, while a QPainter exists only as long as a document is open.
 * Begin opens the document at the first Print or NewPage, and EndDoc or KillDoc closes it. The
 * output is PDF, written either to the chosen print file or to a temporary file whose bytes EndDoc
 * hands to SpoolJob.
 */
#include "platform/print/Printer.h"

#include "platform/print/RawOutput.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>
#include <cctype>

namespace print {
namespace {

constexpr double TwipsPerInch = 1440.0;

// An engaged but empty list is still an override and means that no printer is installed; nullopt
// alone leads back to the scheduler.
std::optional<std::vector<InstalledPrinter>>& PrinterOverride() {
    static std::optional<std::vector<InstalledPrinter>> printers;
    return printers;
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which accented Windows-1252 letters have where
    // char is signed, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The fonts the program names, on the installed fonts with the same metrics.
QString FamilyOf(const std::string& name) {
    const std::string lower = Lower(name);
    if (lower == "ms sans serif" || lower == "arial" || lower == "helv" || lower == "helvetica")
        return "Liberation Sans";
    if (lower == "courier new" || lower == "courier") return "Liberation Mono";
    if (lower == "times new roman" || lower == "ms serif" || lower == "tms rmn")
        return "Liberation Serif";
    if (lower == "fixedsys" || lower == "terminal") return "DejaVu Sans Mono";
    return QString::fromStdString(vb::AnsiToUtf8(name));
}

QString ToQString(const std::string& text) {
    return QString::fromStdString(vb::AnsiToUtf8(text));
}

} // namespace

std::vector<InstalledPrinter> InstalledPrinters() {
    if (PrinterOverride()) return *PrinterOverride();
    std::vector<InstalledPrinter> printers;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        // An instance is a saved set of options for a queue that is listed anyway, so taking it
        // would repeat the queue's name.
        if (dest.instance) continue;
        InstalledPrinter p;
        p.DeviceName = vb::Utf8ToAnsi(dest.name);
        if (const char* v = cupsGetOption("printer-make-and-model", dest.num_options, dest.options))
            p.DriverName = vb::Utf8ToAnsi(v);
        if (const char* v = cupsGetOption("device-uri", dest.num_options, dest.options))
            p.Port = vb::Utf8ToAnsi(v);
        // The IPP value 4 is landscape and becomes 2; another value gives 1, and a missing option
        // leaves the default.
        if (const char* v = cupsGetOption("orientation-requested", dest.num_options, dest.options))
            p.Orientation = std::string(v) == "4" ? 2 : 1;
        printers.push_back(std::move(p));
    }
    // This frees the strings inside dests too, so everything wanted from them must have been
    // converted before.
    cupsFreeDests(count, dests);
    return printers;
}

void SetInstalledPrinters(const std::optional<std::vector<InstalledPrinter>>& printers) {
    PrinterOverride() = printers;
}

// The settings outlive a document; painter, page and position belong to the open one. A printer
// without a painter is normal, as measuring creates it, but a painter needs its printer alive and
// must be ended before the printer is reset.
struct Printer::State {
    InstalledPrinter device;
    std::string printFile;
    std::string fontName = "Arial";
    double fontSize = 10;
    bool fontBold = false;
    int orientation = 1;
    double currentX = 0;
    double currentY = 0;
    int page = 0;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    // A document for a device is drawn into this file and sent at EndDoc,
    // so that a queue that refuses it is reported to the caller.
    std::unique_ptr<QTemporaryFile> spool;

    QFont Font() const {
        QFont f(FamilyOf(fontName));
        f.setPointSizeF(fontSize);
        f.setBold(fontBold);
        return f;
    }

    // The printer the next document goes to, laid out as it will be.
    QPrinter& Device() {
        // The object is kept until someone resets it, so a change of the output target has to
        // reset printer or it will not be seen here.
        if (!printer) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            spool.reset();
            // The device's page layout, drawn as PDF: the scheduler's answer
            // to the job is then ours to see (Qt's own submission drops it).
            if (printFile.empty() && !device.DeviceName.empty())
                printer->setPrinterName(ToQString(device.DeviceName));
            // Switching to PDF output can replace the layout taken from the named printer, so it
            // is read before the switch and put back after it.
            const QPageLayout layout = printer->pageLayout();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setPageLayout(layout);
            if (printFile.empty()) {
                spool =
                    std::make_unique<QTemporaryFile>(QDir::tempPath() + "/kora-stampa-XXXXXX.pdf");
                // Opening creates the file and settles its name; it is closed again because Qt
                // writes to it by name. If opening fails the name stays empty, which Begin reports
                // as a printer error.
                if (spool->open()) spool->close();
                printer->setOutputFileName(spool->fileName());
            } else {
                printer->setOutputFileName(ToQString(printFile));
            }
            printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
            printer->setFullPage(false);
            printer->setDocName("KoraPrinter");
        }
        return *printer;
    }

    // At 1200 dots per inch one dot is 1440 / 1200 = 1.2 twips. The call may build the printer,
    // since the resolution is the device's.
    double TwipsPerDot() { return TwipsPerInch / Device().resolution(); }

    QFontMetricsF Metrics() {
        // Text is measured for the print device and not the screen, so the extents agree with what
        // Print draws.
        return QFontMetricsF(Font(), painter ? painter->device() : &Device());
    }
};

Printer::Printer() : m_state(std::make_unique<State>()) {}
Printer::~Printer() {
    // A document still open here is dropped, not sent.
    KillDoc();
}

void Printer::Select(const InstalledPrinter& printer) {
    m_state->device = printer;
    // An open painter still draws on this QPrinter, so it may be discarded only between documents.
    if (!m_state->painter) m_state->printer.reset();
}

const std::string& Printer::DeviceName() const {
    return m_state->device.DeviceName;
}
const std::string& Printer::DriverName() const {
    return m_state->device.DriverName;
}
const std::string& Printer::Port() const {
    return m_state->device.Port;
}

void Printer::SetPrintFile(const std::string& path) {
    m_state->printFile = path;
    if (!m_state->painter) m_state->printer.reset();
}

const std::string& Printer::PrintFile() const {
    return m_state->printFile;
}

const std::string& Printer::FontName() const {
    return m_state->fontName;
}

void Printer::SetFontName(const std::string& name) {
    // The test is made on the mapped family: "Courier New" passes when Liberation Mono is
    // installed, and FontName() still returns the name as it was given.
    if (name.empty() || !QFontDatabase::hasFamily(FamilyOf(name))) vb::Raise(380);
    m_state->fontName = name;
    if (m_state->painter) m_state->painter->setFont(m_state->Font());
}

double Printer::FontSize() const {
    return m_state->fontSize;
}

void Printer::SetFontSize(double points) {
    // Written as a negation so that NaN is refused as well as zero and negative sizes.
    if (!(points > 0)) vb::Raise(380);
    m_state->fontSize = points;
    if (m_state->painter) m_state->painter->setFont(m_state->Font());
}

bool Printer::FontBold() const {
    return m_state->fontBold;
}

void Printer::SetFontBold(bool bold) {
    m_state->fontBold = bold;
    if (m_state->painter) m_state->painter->setFont(m_state->Font());
}

int Printer::Orientation() const {
    return m_state->orientation;
}

void Printer::SetOrientation(int orientation) {
    if ((orientation != 1 && orientation != 2) || m_state->painter) vb::Raise(380);
    m_state->orientation = orientation;
    // A printer already built for measuring is turned in place, so ScaleWidth and ScaleHeight
    // follow at once.
    if (m_state->printer)
        m_state->printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
}

double Printer::ScaleWidth() const {
    // A printable width of 8 inches gives 11520 twips. Asking for it outside a document builds the
    // printer but opens no document.
    return m_state->Device().pageRect(QPrinter::Inch).width() * TwipsPerInch;
}

double Printer::ScaleHeight() const {
    return m_state->Device().pageRect(QPrinter::Inch).height() * TwipsPerInch;
}

double Printer::TextWidth(const std::string& text) const {
    return m_state->Metrics().horizontalAdvance(ToQString(text)) * m_state->TwipsPerDot();
}

double Printer::TextHeight(const std::string& text) const {
    // A text of several lines is as high as its lines together.
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // Empty text counts as one line and "a\n" as two, the same distance that Print moves down with
    // newLine set.
    return m_state->Metrics().height() * lines * m_state->TwipsPerDot();
}

double Printer::CurrentX() const {
    return m_state->currentX;
}
double Printer::CurrentY() const {
    return m_state->currentY;
}
void Printer::SetCurrentX(double twips) {
    m_state->currentX = twips;
}
void Printer::SetCurrentY(double twips) {
    m_state->currentY = twips;
}

void Printer::Begin() {
    // Print and NewPage call this every time; inside a document it does nothing.
    if (m_state->painter) return;
    QPrinter& device = m_state->Device();
    auto painter = std::make_unique<QPainter>();
    // Without a spool file name, or when the painter cannot start on the output, printer and spool
    // are both dropped so that the next attempt builds them afresh.
    if ((m_state->spool && m_state->spool->fileName().isEmpty()) || !painter->begin(&device)) {
        m_state->printer.reset();
        m_state->spool.reset();
        throw vb::Error(482, "Printer",
                        "Errore della stampante: " + m_state->device.DeviceName +
                            m_state->printFile);
    }
    painter->setFont(m_state->Font());
    m_state->painter = std::move(painter);
    // The position is left alone, so coordinates set before the first Print hold for the first
    // page.
    m_state->page = 1;
}

// No page break happens here: the caller has to compare CurrentY with ScaleHeight and call NewPage
// itself.
void Printer::Print(const std::string& text, bool newLine) {
    Begin();
    QPainter& painter = *m_state->painter;
    const double perDot = m_state->TwipsPerDot();
    const QFontMetricsF metrics(painter.font(), painter.device());
    // A text of several lines (CR LF, or LF alone) is drawn line under line.
    std::size_t from = 0;
    while (true) {
        std::size_t end = text.find('\n', from);
        const bool last = end == std::string::npos;
        std::size_t cut = last ? text.size() : end;
        if (cut > from && text[cut - 1] == '\r') --cut;
        const QString line = ToQString(text.substr(from, cut - from));
        // drawText wants the baseline, while currentY is the top of the line, so the ascent is
        // added. With 1.2 twips to a dot, a currentY of 720 puts the top at dot 600.
        painter.drawText(
            QPointF(m_state->currentX / perDot, m_state->currentY / perDot + metrics.ascent()),
            line);
        // For "ab\ncd" without newLine, "ab" is drawn at currentX, "cd" starts at 0 one line
        // lower, and the position stays right after "cd".
        if (last && !newLine) {
            m_state->currentX += metrics.horizontalAdvance(line) * perDot;
            break;
        }
        m_state->currentX = 0;
        m_state->currentY += metrics.height() * perDot;
        if (last) break;
        from = end + 1;
    }
}

void Printer::NewPage() {
    // Called with no document open, this starts one and then leaves page 1 blank, so printing goes
    // on at page 2.
    Begin();
    if (!m_state->printer->newPage())
        throw vb::Error(482, "Printer",
                        "Errore della stampante: " + m_state->device.DeviceName +
                            m_state->printFile);
    // Page and position change only after the device has accepted the new page; on failure they
    // keep their values.
    ++m_state->page;
    m_state->currentX = 0;
    m_state->currentY = 0;
}

int Printer::Page() const {
    return m_state->page;
}

void Printer::EndDoc() {
    if (m_state->painter) {
        // Ending the painter completes the PDF, so it must come before the file is read. The
        // document's state is cleared before anything can throw, which leaves the object ready for
        // a new document even after an error. With no document open, EndDoc does nothing.
        const bool ended = m_state->painter->end();
        m_state->painter.reset();
        m_state->printer.reset();
        m_state->page = 0;
        m_state->currentX = 0;
        m_state->currentY = 0;
        // The spooled document leaves with this call whatever happens to it.
        const std::unique_ptr<QTemporaryFile> spool = std::move(m_state->spool);
        const std::string failed =
            "Errore della stampante: " + m_state->device.DeviceName + m_state->printFile;
        if (!ended) throw vb::Error(482, "Printer", failed);
        // There is no spool when a print file was set; the PDF at that path is then the result and
        // nothing is sent.
        if (spool) {
            QFile file(spool->fileName());
            if (!file.open(QIODevice::ReadOnly)) throw vb::Error(482, "Printer", failed);
            const QByteArray pdf = file.readAll();
            try {
                SpoolJob(m_state->device.DeviceName, "KoraPrinter", "application/pdf",
                         std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())));
            } catch (const vb::Error& e) {
                // The queue's own error number is turned into 482, the one callers of this class
                // get for printer failures, and the description is kept.
                throw vb::Error(482, "Printer", e.Description());
            }
        }
    }
}

void Printer::KillDoc() {
    if (m_state->painter) {
        // The abort has to come while the document is still active, before end().
        m_state->printer->abort();
        m_state->painter->end();
        m_state->painter.reset();
    }
    // This runs without a document too, discarding a printer built for measuring and setting the
    // position back to 0. The temporary file is removed with spool.
    m_state->printer.reset();
    m_state->spool.reset();
    m_state->page = 0;
    m_state->currentX = 0;
    m_state->currentY = 0;
}

Printer& CurrentPrinter() {
    // Never destroyed: the Qt printer must not outlive the application object.
    static Printer* printer = new Printer;
    return *printer;
}

} // namespace print
