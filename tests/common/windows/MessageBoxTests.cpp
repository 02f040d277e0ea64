// The message box and the input box: buttons, captions, default button and
// result codes by click and by key; maximum length, password mask, find
// mode; pictures of both for people to look at.
#include "WindowsFixture.h"

#include "common/StringUtilities.h"

#include "common/Neighbours.h"
#include "common/windows/InputForm.h"
#include "common/windows/MsgForm.h"
#include "common/windows/TextMeasuring.h"
#include "platform/vb/Ansi.h"

#include <QDir>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>

namespace kora::test {
namespace {

// What a box looked like while it was open. For defaultButton, -2 means not looked yet and -1 that
// no visible button is marked.
struct BoxSeen {
    std::vector<std::string> captions;
    std::vector<std::string> tags;
    int defaultButton = -2;
    std::string caption;
    std::string text;
};

// Copies everything out of the box, because ShowMessage may have destroyed it by the time a test
// compares the values. The cast is unchecked, so this is only for forms opened by ShowMessage.
BoxSeen Look(forms::Form& f) {
    auto& box = static_cast<MsgForm&>(f);
    BoxSeen seen;
    for (int i = 0; box.Command1.Exists(i); ++i) {
        // Buttons that are loaded but hidden do not belong to the flag word under test and are
        // passed over.
        if (!box.Command1(i).Visible()) continue;
        seen.captions.push_back(box.Command1(i).Caption());
        seen.tags.push_back(box.Command1(i).Tag());
        if (box.Command1(i).Default()) seen.defaultButton = i;
    }
    if (seen.defaultButton == -2) seen.defaultButton = -1;
    seen.caption = box.Caption();
    seen.text = box.Label1.Text();
    return seen;
}

using Captions = std::vector<std::string>;

// One flag word and what the box must do with it. The codes stand in the order of the buttons, so
// codes[i] is the answer of Command1(i).
struct FlagCase {
    int flags;
    Captions captions;
    int defaultButton; // -1: none marked
    int escAnswer;     // 0: Esc leaves the box open
    std::vector<int> codes;
};

// A flag word is a sum: the button set in the low part, then an icon in steps of 16, then the
// default button in steps of 256. So 291 = 256 + 32 + 3 asks with three buttons and the second as
// default, and 308 = 256 + 48 + 4 has two buttons, again with the second as default. 0xEC is the
// accented i of the Windows character set.
const FlagCase kFlagCases[] = {
    {0, {"&OK"}, 0, 1, {1}},
    {1, {"&OK", "&Annulla"}, 0, 2, {1, 2}},
    {4, {"&S\xEC", "&No"}, 0, 7, {6, 7}},
    {16, {"&OK"}, 0, 1, {1}},
    {17, {"&OK", "&Annulla"}, 0, 2, {1, 2}},
    {19, {"&S\xEC", "&No", "&Annulla"}, 0, 2, {6, 7, 2}},
    {20, {"&S\xEC", "&No"}, 0, 7, {6, 7}},
    {35, {"&S\xEC", "&No", "&Annulla"}, 0, 2, {6, 7, 2}},
    {36, {"&S\xEC", "&No"}, 0, 7, {6, 7}},
    {48, {"&OK"}, 0, 1, {1}},
    {52, {"&S\xEC", "&No"}, 0, 7, {6, 7}},
    {64, {"&OK"}, 0, 1, {1}},
    {260, {"&S\xEC", "&No"}, 1, 7, {6, 7}},
    {291, {"&S\xEC", "&No", "&Annulla"}, 1, 2, {6, 7, 2}},
    {292, {"&S\xEC", "&No"}, 1, 7, {6, 7}},
    {308, {"&S\xEC", "&No"}, 1, 7, {6, 7}},
    {2, {"&Annulla", "&Riprova", "&Ignora"}, 0, 3, {3, 4, 5}},
    {5, {"&Riprova", "&Annulla"}, 0, 2, {4, 2}},
    // A default bit naming a missing button marks none; the box still works.
    {512 + 4, {"&S\xEC", "&No"}, -1, 7, {6, 7}},
    // A button set above 5 shows the designed OK, which answers 0.
    {6, {"&OK"}, 0, 0, {0}},
};

class MessageBoxTest : public WindowsTest {};

TEST_F(MessageBoxTest, EachFlagWordShowsItsButtonsAndEachButtonAnswersItsCode) {
    for (const FlagCase& c : kFlagCases) {
        // The box closes with the first click, so it is opened once for each button.
        for (size_t i = 0; i < c.codes.size(); ++i) {
            BoxSeen seen;
            // Set up before ShowMessage, which does not return until the box is closed; this
            // function runs in between and must close it. The button index is captured by value.
            WhenModal([&, i](forms::Form& f) {
                seen = Look(f);
                static_cast<MsgForm&>(f).Command1(static_cast<int>(i)).Click();
            });
            int answer = ShowMessage("Testo", c.flags, std::string("Titolo"));
            EXPECT_EQ(seen.captions, c.captions) << c.flags;
            EXPECT_EQ(seen.defaultButton, c.defaultButton) << c.flags;
            EXPECT_EQ(answer, c.codes[i]) << c.flags << " button " << i;
            // The answer is also kept for callers that read it later, and both must agree.
            EXPECT_EQ(DialogResult(), c.codes[i]);
        }
    }
}

TEST_F(MessageBoxTest, EnterPressesTheDefaultButtonAndEscTheCancelOne) {
    for (const FlagCase& c : kFlagCases) {
        // Enter, with the focus where the box put it.
        WhenModal([](forms::Form& f) {
            // The key goes to the widget that has the focus, as it would from a keyboard. When
            // nothing has the focus, the window itself gets it.
            QWidget* target =
                QApplication::focusWidget() ? QApplication::focusWidget() : f.Window();
            QTest::keyClick(target, Qt::Key_Return);
            for (int k = 0; k < 5 && f.Visible(); ++k)
                QApplication::processEvents();
            // If Enter left the box open, a click closes it, since otherwise the modal loop would
            // never end. For a box without a default button this click gives the first code, which
            // is what the next check expects in that case.
            if (f.Visible()) static_cast<MsgForm&>(f).Command1(0).Click();
        });
        int expectedEnter = c.defaultButton >= 0 ? c.codes[c.defaultButton] : c.codes[0];
        EXPECT_EQ(ShowMessage("Testo", c.flags), expectedEnter) << c.flags;

        bool stayedOpen = false;
        WhenModal([&](forms::Form& f) {
            QWidget* target =
                QApplication::focusWidget() ? QApplication::focusWidget() : f.Window();
            QTest::keyClick(target, Qt::Key_Escape);
            for (int k = 0; k < 5 && f.Visible(); ++k)
                QApplication::processEvents();
            // Remembers that Esc did nothing before closing the box by a click, so that the check
            // can tell an ignored key from an answer.
            if (f.Visible()) {
                stayedOpen = true;
                static_cast<MsgForm&>(f).Command1(0).Click();
            }
        });
        int answer = ShowMessage("Testo", c.flags);
        // Only button set 6 has the expected answer 0. There the box must have stayed open, and
        // the code comes from the click, so it is not checked.
        if (c.escAnswer == 0) {
            EXPECT_TRUE(stayedOpen) << c.flags;
        } else {
            EXPECT_FALSE(stayedOpen) << c.flags;
            EXPECT_EQ(answer, c.escAnswer) << c.flags;
        }
    }
}

TEST_F(MessageBoxTest, AccessKeysArrowsAndSpaceChooseButtons) {
    struct KeyCase {
        int flags;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        int expected;
    } cases[] = {
        {36, {{Qt::Key_N, Qt::AltModifier}}, 7},
        {36, {{Qt::Key_S, Qt::AltModifier}}, 6},
        {35, {{Qt::Key_A, Qt::AltModifier}}, 2},
        // Right moves from "&S\xEC" to "&No"; Space presses it.
        {36, {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Space, Qt::NoModifier}}, 7},
        // Left from the first button wraps to the last.
        {35, {{Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Space, Qt::NoModifier}}, 2},
    };
    for (const KeyCase& c : cases) {
        WhenModal([&](forms::Form& f) {
            // Looks up the focus anew for each key, because an arrow moves it to another button
            // and Space must reach that one.
            for (auto [key, modifiers] : c.keys) {
                QWidget* target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : f.Window();
                QTest::keyClick(target, key, modifiers);
                QApplication::processEvents();
            }
            // A button pressed by key can take a moment to act, so the box gets up to 50 * 10 ms
            // to close.
            for (int k = 0; k < 50 && f.Visible(); ++k)
                QTest::qWait(10);
        });
        EXPECT_EQ(ShowMessage("Domanda?", c.flags), c.expected) << c.flags;
    }
}

TEST_F(MessageBoxTest, TitleTextAndHourglass) {
    // A missing title and an empty one are not the same: without a title the box is headed by the
    // application's title, with an empty one by the program's file name.
    struct Case {
        std::optional<std::string> title;
        std::string caption;
        std::string text;
    } cases[] = {
        {std::string("Prestiti"), "Prestiti", "Libro non disponibile"},
        // A title with "|" is cut at it; the rest heads the message text.
        {std::string("Prestiti|Attenzione"), "Prestiti", "Attenzione|Libro non disponibile"},
        {std::nullopt, AppTitle(), "Libro non disponibile"},
        {std::string(), ProgramFileName(), "Libro non disponibile"},
    };
    for (const Case& c : cases) {
        BoxSeen seen;
        int pointerDuring = -1;
        WhenModal([&](forms::Form& f) {
            seen = Look(f);
            pointerDuring = forms::Screen::MousePointer();
            static_cast<MsgForm&>(f).Command1(0).Click();
        });
        // Starts from a running wait, with pointer 11. The box must show the normal pointer 0
        // while it is open and bring 11 back afterwards, so that a message in the middle of a long
        // job does not end its hourglass.
        BeginWait();
        ShowMessage("Libro non disponibile", 64, c.title);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(pointerDuring, 0);
        EXPECT_EQ(forms::Screen::MousePointer(), 11) << "the hourglass comes back";
        EndWait();
        EXPECT_FALSE(EventLock);
    }
}

TEST_F(MessageBoxTest, LongTextsWidenTheBoxUpToTheScreen) {
    double narrow = 0, wide = 0, tall = 0;
    WhenModal([&](forms::Form& f) {
        narrow = f.Width();
        // Hiding the form is enough to end the modal show; no button is pressed, and the answer is
        // not used here.
        f.Hide();
    });
    ShowMessage("Breve", 0);
    WhenModal([&](forms::Form& f) {
        wide = f.Width();
        f.Hide();
    });
    // A single word of 300 wide letters offers no place to break, so it pushes the box towards its
    // widest, which may not exceed the screen. The 200 short lines do the same for the height.
    ShowMessage(std::string(300, 'W'), 0);
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "riga\r\n";
    WhenModal([&](forms::Form& f) {
        tall = static_cast<MsgForm&>(f).Label1.Height();
        f.Hide();
    });
    ShowMessage(many, 0);
    EXPECT_GT(wide, narrow);
    EXPECT_LE(wide, forms::Screen::Width());
    EXPECT_LE(tall, forms::Screen::Height());
}

TEST_F(MessageBoxTest, AWrappedTextShowsToItsLastWord) {
    const std::string sentence =
        "Il prestito non \xE8 stato registrato: rivolgersi al banco prestiti.";
    std::string longer;
    for (int i = 0; i < 6; ++i)
        longer += "La copia richiesta risulta in prestito a un altro utente. ";
    longer += "Rivolgersi al banco prestiti.";
    std::vector<std::string> texts = {sentence + " " + sentence, longer, "Riga uno\r\n" + longer};
    // Every length of a long text, so that some line ends right at the
    // edge of the box.
    const std::string words = longer + " " + sentence;
    // Starts at the first blank from position 80 on and adds one text for each further blank.
    // Every text ends in the same short word, the one that would be lost if the box were measured
    // a line too short.
    for (size_t cut = words.find(' ', 80); cut != std::string::npos; cut = words.find(' ', cut + 1))
        texts.push_back(words.substr(0, cut) + " ultima.");
    for (const std::string& text : texts) {
        bool fits = false;
        int lines = 0;
        WhenModal([&](forms::Form& f) {
            auto& box = static_cast<MsgForm&>(f);
            // The label is drawn by a text edit, which is what lets the test ask where the last
            // character lies.
            auto* edit = qobject_cast<QTextEdit*>(box.Label1.Widget());
            ASSERT_NE(edit, nullptr);
            lines = TextLineCount(box.Label1);
            QTextCursor end(edit->document());
            end.movePosition(QTextCursor::End);
            const QRect last = edit->cursorRect(end);
            // The cursor rectangle is in viewport coordinates, so lying inside the viewport means
            // that the last word can be seen without scrolling. The document height is compared
            // too, with one pixel allowed for rounding.
            fits = edit->viewport()->rect().contains(last) &&
                   edit->document()->size().height() <= edit->viewport()->height() + 1;
            box.Command1(0).Click();
        });
        ShowMessage(text, 0);
        EXPECT_TRUE(fits) << lines << " lines: " << text;
    }
}

class InputBoxTest : public WindowsTest {};

TEST_F(InputBoxTest, MaximumLengthLimitsTypingAndSizesTheEntryBox) {
    // The entry box is as wide as one "W" more than the maximum length: 9 for 8 and 4 for 3. A
    // maximum of 0 means no limit, so all 30 typed characters are kept, and the box takes the
    // width of 21.
    struct Case {
        int maxLength;
        size_t typedKept;
        int wideness;
    } cases[] = {{8, 8, 9}, {0, 30, 21}, {3, 3, 4}};
    for (const Case& c : cases) {
        double width = 0, expected = 0;
        WhenModal([&](forms::Form& f) {
            auto& box = static_cast<InputForm&>(f);
            box.Text1.Widget()->setFocus();
            QTest::keyClicks(box.Text1.Widget(), QString(30, 'x'));
            width = box.Text1.Width();
            // The width stops at 3705, however long the entry may be. The expected value is
            // measured with the box's own font, so it holds for whatever font is in use.
            expected = std::min(
                3705.0, static_cast<double>(TextWidthOf(box.Text1, std::string(c.wideness, 'W'))));
            QTest::keyClick(box.Text1.Widget(), Qt::Key_Return);
        });
        std::string result;
        EXPECT_EQ(InputText("Codice", "Ricerca", "", c.maxLength, result), 1);
        EXPECT_EQ(result, std::string(c.typedKept, 'x')) << c.maxLength;
        EXPECT_DOUBLE_EQ(width, expected) << c.maxLength;
    }
}

TEST_F(InputBoxTest, AnswersAndTheDefaultText) {
    // The result starts as "x" in each case, so an empty result after Annulla shows that the call
    // cleared it and did not merely leave it alone.
    struct Case {
        bool findMode;
        std::string typed;
        bool ok;
        int code;
        std::string result;
    } cases[] = {
        {false, "nuovo", true, 1, "nuovo"},       // the default is selected: typing replaces it
        {true, "nuovo", true, 1, "vecchionuovo"}, // find mode: the caret after the default
        {false, "nuovo", false, 2, ""},           // Annulla drops what was typed
    };
    for (const Case& c : cases) {
        WhenModal([&](forms::Form& f) {
            auto& box = static_cast<InputForm&>(f);
            QTest::keyClicks(box.Text1.Widget(), QString::fromStdString(c.typed));
            QTest::keyClick(box.Text1.Widget(), c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        std::string result = "x";
        EXPECT_EQ(InputText("Nome", "Archivio", "vecchio", 0, result, c.findMode), c.code);
        EXPECT_EQ(result, c.result);
    }
    // An empty entry confirmed with OK gives 1 and an empty text. Only the code tells it from a
    // cancelled box, whose text is empty too.
    WhenModal([](forms::Form& f) { static_cast<InputForm&>(f).Command1(0).Click(); });
    std::string result = "x";
    EXPECT_EQ(InputText("Nome", "Archivio", "", 0, result), 1);
    EXPECT_EQ(result, "");
}

TEST_F(InputBoxTest, PasswordPromptsMaskTheEntryAndSortOptionsReachTheirOwner) {
    bool masked = false;
    WhenModal([&](forms::Form& f) {
        auto& box = static_cast<InputForm&>(f);
        // Only the display is masked; the text that comes back is the one typed.
        masked = box.Text1.LineEdit()->echoMode() == QLineEdit::Password;
        QTest::keyClicks(box.Text1.Widget(), "segreto");
        box.Command1(0).Click();
    });
    InputTextOptions password;
    password.passwordChar = '*';
    std::string result;
    EXPECT_EQ(InputText("Parola chiave", "Accesso", "", 10, result, false, password), 1);
    EXPECT_TRUE(masked);
    EXPECT_EQ(result, "segreto");

    std::vector<int> clicked;
    InputTextOptions find;
    // The options are numbered from 1 on the form, so the first pair is O_Order(1), selected from
    // the start by its flag.
    find.orders = {{"Per titolo", true}, {"Per autore", false}};
    find.orderClick = [&](int index) { clicked.push_back(index); };
    bool firstSelected = false;
    WhenModal([&](forms::Form& f) {
        auto& box = static_cast<InputForm&>(f);
        firstSelected = box.O_Order(1).Value() && !box.O_Order(2).Value();
        // Choosing the second option calls orderClick at once, even though the box is then
        // cancelled. The list must hold just 2: selecting the first option while the box is set up
        // may not call back.
        box.O_Order(2).SetValue(true);
        box.Command1(1).Click();
    });
    EXPECT_EQ(InputText("Cerca", "Elenco", "", 0, result, true, find), 2);
    EXPECT_TRUE(firstSelected);
    EXPECT_EQ(clicked, std::vector<int>{2});
}

TEST_F(InputBoxTest, PromptOfSeveralLinesGrowsTheBoxDownwards) {
    double oneLine = 0, threeLines = 0, entryTop1 = 0, entryTop3 = 0;
    WhenModal([&](forms::Form& f) {
        oneLine = f.Height();
        // Read while the form is open, for one line and then for three. The entry has to move down
        // with the longer prompt, or the prompt would cover it.
        entryTop1 = static_cast<InputForm&>(f).Text1.Top();
        f.Hide();
    });
    std::string r;
    InputText("Una riga", "T", "", 0, r);
    WhenModal([&](forms::Form& f) {
        threeLines = f.Height();
        entryTop3 = static_cast<InputForm&>(f).Text1.Top();
        f.Hide();
    });
    InputText("Prima riga\r\nSeconda riga\r\nTerza riga", "T", "", 0, r);
    EXPECT_GT(threeLines, oneLine);
    EXPECT_GT(entryTop3, entryTop1);
}

TEST_F(InputBoxTest, PicturesOfTheBoxesForPeopleToLookAt) {
    std::filesystem::path folder = std::filesystem::path(KORA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    // A fixed screen size keeps the layout of the pictures the same from one machine to the next.
    forms::Screen::SetSizeForTests(800, 600);
    WhenModal([&](forms::Form& f) {
        // The picture has to be taken here, while the box is open; after ShowMessage returns there
        // is no window left to draw.
        f.Window()->grab().save(QString::fromStdString((folder / "message-box.png").string()));
        f.Hide();
    });
    ShowMessage(
        vb::Ansi(
            "Confermi la cancellazione della notizia?\r\nL'operazione non può essere annullata."),
        292, std::string("Catalogo"));
    WhenModal([&](forms::Form& f) {
        auto& box = static_cast<InputForm&>(f);
        QTest::keyClicks(box.Text1.Widget(), "ROSSI");
        f.Window()->grab().save(QString::fromStdString((folder / "input-box.png").string()));
        f.Hide();
    });
    std::string r;
    InputText("Digitare il codice della tessera del lettore:", "Prestiti", "", 8, r);
    // The test only asks that the pictures exist; what they show is left to the people who look at
    // them.
    EXPECT_TRUE(std::filesystem::exists(folder / "message-box.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "input-box.png"));
}

} // namespace
} // namespace kora::test
