/*
 * Runs modal file and font dialogs from the public members and writes the operator's choice back
 * into them. SetAction() picks the dialog by number, and a callback set for tests takes the place
 * of all of them. An accepted dialog ends by deriving FileTitle from FileName. A cancelled one
 * leaves the members as they were, unless the test callback changed them, and raises an error only
 * when CancelError is set.
 */
#include "platform/forms/CommonDialog.h"

#include "platform/forms/Form.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

namespace forms {

namespace {
// One callback for all dialogs of the program, built on first use; while it is empty the real
// dialogs run.
CommonDialog::Answer& TestAnswer() {
    static CommonDialog::Answer answer;
    return answer;
}
} // namespace

CommonDialog::CommonDialog(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {}

void CommonDialog::SetAnswerForTests(Answer answer) {
    TestAnswer() = std::move(answer);
}

// Takes the text in pairs, so "Text|*.txt" becomes "Text (*.txt *.TXT)". A description without a
// pattern at the end is dropped, and an empty text gives an empty list.
QStringList CommonDialog::NameFilters(const std::string& filter) {
    QStringList result;
    QStringList parts = ToQString(filter).split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            QString t = p.trimmed();
            patterns << t;
            // "*.Txt" yields three patterns, while "*.*" has no case and stays alone.
            if (t.toLower() != t) patterns << t.toLower();
            if (t.toUpper() != t) patterns << t.toUpper();
        }
        patterns.removeDuplicates();
        result << QString("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return result;
}

void CommonDialog::SetAction(int action) {
    if (action < 1 || action > 6) vb::Raise(380);
    bool chosen = false;
    if (TestAnswer()) {
        // The callback sees the same members as the dialog would, and its FileName still goes
        // through the FileTitle step below.
        chosen = TestAnswer()(*this, action);
    } else if (action == 1 || action == 2) {
        QFileDialog dialog(Parent().Window(), ToQString(DialogTitle));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(action == 1 ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // 0x1000 asks for an existing file; 0x800 only for an existing folder.
        bool mustExist = action == 1 && (Flags & 0x1000);
        dialog.setFileMode(action == 1
                               ? (mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile)
                               : QFileDialog::AnyFile);
        if (Flags & 0x4) dialog.setOption(QFileDialog::ReadOnly, false);
        // Only 0x2 asks before an existing file is chosen for saving; the
        // callers ask their own question otherwise.
        if (!(Flags & 0x2)) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        QStringList filters = NameFilters(Filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex counts from 1 and the Qt list from 0; an index outside the list leaves
            // Qt's first filter selected.
            if (FilterIndex >= 1 && FilterIndex <= filters.size())
                dialog.selectNameFilter(filters[FilterIndex - 1]);
        }
        if (!InitDir.empty()) dialog.setDirectory(ToQString(InitDir));
        if (!DefaultExt.empty()) {
            // Qt's suffix is given without the dot, so ".txt" and "txt" both work.
            std::string ext = DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt;
            dialog.setDefaultSuffix(ToQString(ext));
        }
        if (!FileName.empty()) {
            QFileInfo info(ToQString(FileName));
            // InitDir wins over the folder inside FileName, which is used only when it is
            // absolute.
            if (info.isAbsolute() && InitDir.empty()) dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
        // A name in a folder that does not exist is not taken: the dialog stays.
        do {
            chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        } while (chosen && (Flags & 0x800) &&
                 !QFileInfo(dialog.selectedFiles().front()).absoluteDir().exists());
        if (chosen) {
            FileName = FromQString(dialog.selectedFiles().front());
            // indexOf gives -1 for a filter not found, so FilterIndex then becomes 0.
            FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
            // The folder is remembered, so the next dialog opens where this one ended.
            InitDir = FromQString(QFileInfo(dialog.selectedFiles().front()).absolutePath());
        }
    } else if (action == 4) {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, ToQFont(ChosenFont), Parent().Window(),
                                       ToQString(DialogTitle));
        chosen = ok;
        if (ok) {
            ChosenFont.name = FromQString(f.family());
            // A font set in pixels has no point size (Qt answers -1); at 96 dots per inch 16
            // pixels make 12 points.
            ChosenFont.size =
                RealizedSize(f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75);
            ChosenFont.bold = f.bold();
            ChosenFont.italic = f.italic();
            ChosenFont.underline = f.underline();
            ChosenFont.strikethru = f.strikeOut();
        }
    }
    if (chosen) {
        // Both separators count: "/a/b.txt" gives "b.txt", and a name without any is taken whole.
        FileTitle = FileName.substr(FileName.find_last_of("/\\") == std::string::npos
                                        ? 0
                                        : FileName.find_last_of("/\\") + 1);
        return;
    }
    if (CancelError)
        vb::Raise(ErrDialogCancelled, "CommonDialog", vb::Ansi("È stato scelto Annulla."));
}

} // namespace forms
