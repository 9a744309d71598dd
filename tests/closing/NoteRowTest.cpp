/*
 * Tests for the note card widget, its note length limits and its filter chips. The Card fixture
 * builds a NoteRow, counts each signal it emits and shows it. The widget tests then drive it with
 * synthetic enter, leave, key, click and context-menu events and read back its trailing slot,
 * button visibility, focus, editor and counter. The pure rules, noteRowTrailing and NoteLength,
 * are checked by tables of cases, and FilterChip is checked for each combination of selection and
 * hover.
 */
#include "closing/FilterChip.h"
#include "closing/NoteLength.h"
#include "closing/NoteRow.h"

#include "closing/StopSummaryParts.h"
#include "kit/DarkScrollArea.h"
#include "kit/DarkUI.h"
#include "support/TestEnvironment.h"
#include "tracking/Skill.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTextDocument>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Only the note and the manual flag vary. The id is fresh each call, and the skill, start and 600
// active seconds are fixed, so entries made here differ only where a test asks.
LogEntry entry(const QString& note, bool manual = false)
{
    LogEntry e;
    e.id = QUuid::createUuid();
    e.setSkill(Skill::defaults().at(0));
    e.setNote(note);
    e.startedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
    e.activeSeconds = 600;
    e.isManual = manual;
    return e;
}

// Each signal of the row bumps its own counter, and draftEdited keeps the last text it carried, so
// a test reads how many times each request fired.
struct Card {
    Card()
    {
        // The signals are connected before setEntry and show, so anything the row emits while it
        // is being filled is counted too.
        row = std::make_unique<NoteRow>();
        QObject::connect(row.get(), &NoteRow::copyRequested, [this] { ++copies; });
        QObject::connect(row.get(), &NoteRow::editRequested, [this] { ++begins; });
        QObject::connect(row.get(), &NoteRow::commitRequested, [this] { ++commits; });
        QObject::connect(row.get(), &NoteRow::cancelRequested, [this] { ++cancels; });
        QObject::connect(row.get(), &NoteRow::draftEdited, [this](const QString& text) { draft = text; });
        row->setEntry(shown, u"9:00"_s, u"10 min"_s);
        // The card is sized to heightForWidth(400) so it is exactly as tall as its content laid
        // out at that width. It is shown because isVisible is false for anything under a hidden
        // widget.
        row->resize(400, row->heightForWidth(400));
        row->show();
    }
    // The event goes through sendEvent, so it is delivered synchronously and the row's trailing
    // state has already changed when hover returns. No real pointer moves.
    void hover(bool over)
    {
        if (over) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(row.get(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row.get(), &leave);
        }
    }

    LogEntry shown = entry(u"a note"_s);
    int copies = 0;
    int begins = 0;
    int commits = 0;
    int cancels = 0;
    QString draft;
    // The row is declared last, so it is destroyed before the counters its lambdas capture.
    std::unique_ptr<NoteRow> row;
};

} // namespace

TEST(NoteRow, TrailingSlotPriority)
{
    struct Case {
        bool copied, hovering, editing;
        NoteRowTrailing shows;
    };
    // Copied outranks everything, hovering shows the buttons only while not editing, and
    // everything else shows the time. For example, the row with copied false, hovering true and
    // editing true yields time.
    const Case cases[] = {
        { true, true, false, NoteRowTrailing::copied },
        { true, false, true, NoteRowTrailing::copied },
        { false, true, false, NoteRowTrailing::buttons },
        { false, true, true, NoteRowTrailing::time },
        { false, false, false, NoteRowTrailing::time },
    };
    for (const Case& c : cases)
        EXPECT_EQ(noteRowTrailing(c.copied, c.hovering, c.editing), c.shows) << c.copied << c.hovering << c.editing;
}

TEST(NoteRow, PointerShowsTheButtonsOnlyAtRest)
{
    Card card;
    EXPECT_FALSE(card.row->copyButton()->isVisible());
    card.hover(true);
    EXPECT_EQ(card.row->trailing(), NoteRowTrailing::buttons);
    EXPECT_TRUE(card.row->copyButton()->isVisible());
    EXPECT_EQ(card.row->copyButton()->toolTip(), u"Copy this note"_s);
    EXPECT_EQ(card.row->editButton()->toolTip(), u"Edit this note"_s);
    // The click only emits editRequested and does not open the editor itself, so the next line
    // plays the window's answer by calling setEditing.
    card.row->editButton()->click();
    EXPECT_EQ(card.begins, 1);
    // The window answers by opening the editor: the time stays, no buttons.
    card.row->setEditing(true, u"a note"_s);
    EXPECT_EQ(card.row->trailing(), NoteRowTrailing::time);
    EXPECT_FALSE(card.row->copyButton()->isVisible());
    card.row->setEditing(false);
    card.hover(false);
    EXPECT_EQ(card.row->trailing(), NoteRowTrailing::time);
}

// The keyboard on a card shows its buttons as the pointer does; Space and Return press them. "Copied" stands in for
// them a moment with the card holding the keyboard, which then goes back to the copy button; an open editor leaves
// them out.
TEST(NoteRow, TheKeyboardShowsTheButtonsAndComesBackAfterACopy)
{
    Card card;
    NoteRow& row = *card.row;
    // Keyboard focus lands only in an active window; without waiting for activation, hasFocus
    // would stay false.
    row.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
    ASSERT_TRUE(row.focusButton(row.editButton(), Qt::TabFocusReason));
    EXPECT_TRUE(row.editButton()->hasFocus());
    EXPECT_TRUE(row.hasKeyboard());
    EXPECT_TRUE(row.copyButton()->isVisible());
    EXPECT_TRUE(row.editButton()->isVisible());
    EXPECT_EQ(row.trailing(), NoteRowTrailing::buttons);
    // Return and Space each emit editRequested once, so the count goes from 1 to 2.
    QTest::keyClick(row.editButton(), Qt::Key_Return);
    EXPECT_EQ(card.begins, 1);
    QTest::keyClick(row.editButton(), Qt::Key_Space);
    EXPECT_EQ(card.begins, 2);

    row.copyButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row.copyButton(), Qt::Key_Space);
    EXPECT_EQ(card.copies, 1);
    EXPECT_EQ(row.trailing(), NoteRowTrailing::copied);
    EXPECT_FALSE(row.copyButton()->isVisible());
    EXPECT_TRUE(row.hasFocus()) << "the card holds the keyboard while \"Copied\" shows";
    // While Copied shows, the buttons are hidden, so focusButton refuses.
    EXPECT_FALSE(row.focusButton(row.editButton(), Qt::TabFocusReason));
    // Shortening the interval to 1 ms and restarting the timer ends the confirmation at once
    // instead of waiting out its full length. waitUntil then polls isCopied.
    row.copiedTimer()->setInterval(1);
    row.copiedTimer()->start();
    ASSERT_TRUE(test::waitUntil([&] { return !row.isCopied(); }));
    EXPECT_TRUE(row.copyButton()->hasFocus());
    EXPECT_TRUE(row.copyButton()->isVisible());

    // Away from the card, the buttons go with the keyboard: the pointer is not over it.
    row.setFocus(Qt::OtherFocusReason);
    // Setting focus on the card and then clearing it moves the keyboard off the card and its
    // buttons entirely.
    row.clearFocus();
    EXPECT_FALSE(row.hasKeyboard());
    EXPECT_FALSE(row.copyButton()->isVisible());
    EXPECT_EQ(row.trailing(), NoteRowTrailing::time);

    row.setEditing(true, u"a note"_s);
    // With the editor open, focusButton refuses even for the copy button.
    EXPECT_FALSE(row.focusButton(row.copyButton(), Qt::TabFocusReason));
    EXPECT_FALSE(row.copyButton()->isVisible());
}

TEST(NoteRow, ManualTagOnlyForTypedInEntries)
{
    Card card;
    // isVisibleTo(row) asks whether the tag would show within the card, whatever the state of the
    // window above it.
    EXPECT_FALSE(card.row->manualTag()->isVisibleTo(card.row.get()));
    card.row->setEntry(entry(u"typed"_s, true), u"9:00"_s, u"10 min"_s);
    EXPECT_TRUE(card.row->manualTag()->isVisibleTo(card.row.get()));
}

TEST(NoteRow, AnotherEntryForgetsTheCopyConfirmation)
{
    Card card;
    card.hover(true);
    card.row->copyButton()->click();
    EXPECT_EQ(card.copies, 1);
    EXPECT_TRUE(card.row->isCopied());
    EXPECT_FALSE(card.row->copyButton()->isVisible());
    // Reused for another note as the list scrolls: the confirmation was the last note's.
    card.row->setEntry(entry(u"other"_s), u"10:00"_s, u"1 min"_s);
    // setEntry clears the copied flag and stops its timer, so the old confirmation cannot end on
    // the new note.
    EXPECT_FALSE(card.row->isCopied());
    EXPECT_FALSE(card.row->copiedTimer()->isActive());
    EXPECT_EQ(card.row->trailing(), NoteRowTrailing::time);
}

TEST(NoteRow, EditorKeysAndGrowth)
{
    Card card;
    card.row->setEditing(true, u"draft"_s, true);
    QTextEdit* editor = card.row->editor();
    EXPECT_EQ(editor->placeholderText(), u"What moved forward"_s);
    EXPECT_FALSE(card.row->noteText()->isVisibleTo(card.row.get()));
    // Return emits commitRequested and inserts no line break.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(card.commits, 1);
    EXPECT_EQ(editor->toPlainText(), u"draft"_s); // Return adds no line
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(card.cancels, 1);

    // The editor grows with its lines but stops growing by six: nine lines keep the six-line
    // height.
    const int oneLine = editor->height();
    editor->setPlainText(u"line\nline\nline"_s);
    EXPECT_GT(editor->height(), oneLine);
    editor->setPlainText(u"1\n2\n3\n4\n5\n6"_s);
    const int sixLines = editor->height();
    editor->setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8\n9"_s);
    EXPECT_EQ(editor->height(), sixLines);
    // The draft still carries all nine lines even though the height stopped growing.
    EXPECT_EQ(card.draft, u"1\n2\n3\n4\n5\n6\n7\n8\n9"_s);
}

TEST(NoteRow, EditorKeepsFiveHundredWholeCharacters)
{
    Card card;
    card.row->setEditing(true, QString());
    // The family is five code points but eight UTF-16 code units: three surrogate pairs and two
    // joiners.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s; // one character of five code points
    // 499 letters, then a character that straddles the limit in code units.
    card.row->editor()->setPlainText(QString(499, u'a') + family + u"bc"_s);
    // 499 letters plus the family make 500 characters, so "bc" is dropped and the family is kept
    // whole, not split.
    EXPECT_EQ(card.row->editor()->toPlainText(), QString(499, u'a') + family);
    EXPECT_EQ(card.draft, QString(499, u'a') + family);
    EXPECT_EQ(card.row->counterLabel()->text(), u"500/500"_s);
    EXPECT_TRUE(card.row->counterLabel()->isVisibleTo(card.row.get()));
    // "short" is below the counter's threshold, which the NoteLength table puts at 400, so the
    // label hides.
    card.row->editor()->setPlainText(u"short"_s);
    EXPECT_FALSE(card.row->counterLabel()->isVisibleTo(card.row.get()));
}

// A word wider than the card wraps inside itself: every line of the note fits the card, none is cut at its edge.
TEST(NoteRow, ANoteWithoutSpacesWrapsWithinTheCard)
{
    const struct {
        const char* name;
        QString note;
    } cases[] = {
        { "one long word", QString(300, u'W') },
        { "a long word among short ones", u"see "_s + QString(200, u'x') + u" done"_s },
        { "a path", u"/home/user/projects/"_s.repeated(12) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Card card;
        card.row->setEntry(entry(c.note), u"9:00"_s, u"10 min"_s);
        // At a width of 300, each case is too long for one line.
        card.row->resize(300, card.row->heightForWidth(300));
        // Pending layout events are processed so the text's geometry and document reflect the new
        // width.
        test::processEvents();
        NoteText* text = card.row->noteText();
        EXPECT_EQ(text->text(), c.note);
        // The card's right edge, inside its padding, bounds every line; the card is as tall as the lines.
        const QRect inCard = text->geometry();
        EXPECT_LE(inCard.right(), card.row->width() - NoteRow::horizontalPadding);
        QTextDocument* document = text->document();
        // The half pixel allows for the fractional ideal width rounding against the integer
        // geometry.
        EXPECT_LE(document->idealWidth(), inCard.width() + 0.5);
        EXPECT_GE(inCard.height(), qRound(document->size().height()));
        // More than two font lines tall shows that the text wrapped instead of running past the
        // edge.
        EXPECT_GT(document->documentLayout()->documentSize().height(), 2 * QFontMetricsF(text->font()).height());
        EXPECT_GE(card.row->height(), text->geometry().bottom());
    }
}

// The editor's bar is the kit's thin glass one over the dark field: no light trough, no arrow buttons.
TEST(NoteRow, TheEditorScrollsWithTheDarkBar)
{
    Card card;
    // Ten lines exceed the editor's six-line cap, so its vertical bar appears.
    card.row->setEditing(true, u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"_s);
    card.row->resize(400, card.row->heightForWidth(400));
    test::processEvents();
    QScrollBar* bar = card.row->editor()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), DarkScrollArea::scrollBarWidth);
    // Converting to ARGB32 makes pixelColor report the alpha channel read on the next lines.
    const QImage drawn = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int light = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Only pixels that are mostly opaque and light count; translucent glass or dark pixels
            // pass.
            if (pixel.alpha() > 128 && pixel.lightness() > 150)
                ++light;
        }
    }
    EXPECT_EQ(light, 0);
}

TEST(NoteLength, CounterAndCut)
{
    const struct {
        qsizetype graphemes;
        const char* counter;
    } rows[] = { { 0, "" }, { 399, "" }, { 400, "400/500" }, { 500, "500/500" } };
    for (const auto& row : rows)
        EXPECT_EQ(NoteLength::counterText(row.graphemes), QString::fromUtf8(row.counter));

    // Each flag is four UTF-16 code units.
    const QString flag = u"\U0001F1E9\U0001F1EA"_s; // one character of two surrogate pairs
    // 500 ASCII letters are exactly the limit, so nothing is cut.
    EXPECT_EQ(NoteLength::cut(QString(500, u'a')), std::nullopt);
    // 250 flags are 1000 code units but only 250 characters.
    QString flags;
    for (int i = 0; i < 250; ++i)
        flags += flag;
    EXPECT_EQ(NoteLength::cut(flags), std::nullopt);
    QString many;
    for (int i = 0; i < 501; ++i)
        many += flag;
    // 501 flags are 501 characters, so the cut keeps 500 whole flags, which is 2000 code units
    // ending on a full flag.
    const std::optional<QString> cut = NoteLength::cut(many);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 500 * 4);
    EXPECT_TRUE(cut->endsWith(flag));
}

TEST(FilterChip, FillAndTitleFollowSelectionNotThePointer)
{
    const QColor tint(0x33, 0x99, 0xFF);
    const struct {
        bool selected;
        bool hovering;
        std::optional<QColor> selectedTint;
        qreal titleOpacity;
    } rows[] = {
        { false, false, std::nullopt, 0.6 },
        { false, true, std::nullopt, 0.6 },
        { true, false, tint, 0.95 },
        { true, true, tint, 0.95 },
    };
    for (const auto& row : rows) {
        int clicks = 0;
        // The callback counts clicks; each row checks that one mouse click calls it once, selected
        // or not.
        FilterChip chip(u"Deep & <b>work</b>"_s, tint, true, row.selected, [&] { ++clicks; });
        chip.show();
        if (row.hovering) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(&chip, &enter);
        }
        EXPECT_EQ(chip.isHovering(), row.hovering);
        EXPECT_EQ(chip.selectedTint(), row.selectedTint);
        // The title is at 0.6 opacity unselected and 0.95 selected, whether hovering or not.
        EXPECT_EQ(chip.titleColor(), DarkUI::white(row.titleOpacity));
        // A title is never a shortcut or markup.
        EXPECT_EQ(chip.text(), QString());
        EXPECT_EQ(chip.title(), u"Deep & <b>work</b>"_s);
        QTest::mouseClick(&chip, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
    }
    FilterChip plain(u"All"_s, tint, false, true, {});
    FilterChip dotted(u"All"_s, tint, true, true, {});
    // The third constructor argument alone changes the width hint, by exactly dotDiameter plus
    // spacing.
    EXPECT_EQ(dotted.sizeHint().width() - plain.sizeHint().width(),
        static_cast<int>(FilterChip::dotDiameter + FilterChip::spacing));
}

// A right click on the note, or in its editor, opens the field's own menu in the window's dark style, not the
// platform's light one: its items over the near-black panel.
TEST(NoteRow, TheNotesOwnMenuIsDark)
{
    Card card;
    // Opening the editor creates it so its pointer can be kept; closing it again brings back the
    // note text for the first field tested.
    card.row->setEditing(true, u"draft"_s, true);
    QTextEdit* editor = card.row->editor();
    card.row->setEditing(false, QString(), false);
    for (QAbstractScrollArea* field :
        { static_cast<QAbstractScrollArea*>(card.row->noteText()), static_cast<QAbstractScrollArea*>(editor) }) {
        SCOPED_TRACE(field == editor ? "the editor" : "the note");
        field->show();
        // A scroll area's context menu is handled on its viewport, so the event goes there with
        // matching local and global positions.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), field->viewport()->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(field->viewport(), &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                items << action->text().remove(u'&').section(u'\t', 0, 0);
        }
        EXPECT_TRUE(items.contains(u"Copy"_s)) << items.join(u',').toStdString();
        EXPECT_TRUE(items.contains(u"Select All"_s)) << items.join(u',').toStdString();
        const QImage drawn = menu->grab().toImage();
        // The panel is sampled at the top middle, 2 pixels in, where it is plain panel.
        const QColor panel = drawn.pixelColor(drawn.width() / 2, 2);
        EXPECT_LT(panel.lightness(), 40) << "the panel is dark";
        menu->close();
        // Closing the menu and processing events lets the popup go, so the next field's menu is
        // the active popup.
        QCoreApplication::processEvents();
    }
}
