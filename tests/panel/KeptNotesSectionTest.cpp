#include "panel/CommandCenterView.h"
#include "panel/KeptNotesSection.h"
#include "panel/PrimaryControl.h"
#include "panel/QuietTextButton.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

using KeptNote = CommandCenterState::KeptNote;

KeptNote keptNote(quint64 key, const QString& note, bool canReplace = false)
{
    return { key, u"Why it is kept: “"_s + note + u"”."_s, note, canReplace };
}

// The panel's content with its kept notes' requests recorded; the model's answer to a request (the note gone) is the
// test's to give.
class KeptNotesSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommandCenterActions actions;
        actions.replaceWithKeptNote = [this](quint64 key) { replaced.push_back(key); };
        actions.letKeptNoteGo = [this](quint64 key) {
            letGo.push_back(key);
            if (answerLetGo)
                answerLetGo(key);
        };
        // As the controller's relayout: the panel takes the content's height, when that is new.
        actions.relayout = [this] {
            const QSize content = view->sizeHint();
            if (content == panel)
                return;
            ++relayouts;
            panel = content;
            view->resize(content);
        };
        view = std::make_unique<CommandCenterView>(actions);
    }

    // Shows the notes; how many times the panel was fitted to them is in `relayouts`.
    void show(const QList<KeptNote>& notes)
    {
        view->show();
        test::processEvents();
        relayouts = 0;
        state.keptNotes = notes;
        view->setState(state);
        test::processEvents();
    }
    KeptNotesSection* section() const { return view->findChild<KeptNotesSection*>(u"keptNotes"_s); }
    // The rows on screen, top to bottom.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> shown;
        for (QWidget* row : section()->findChildren<QWidget*>(u"keptNote"_s)) {
            if (row->isVisible())
                shown.append(row);
        }
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return shown;
    }
    static QString textOf(QWidget* row) { return row->findChild<QLabel*>(u"keptNoteText"_s)->text(); }
    static QStringList buttonsOf(QWidget* row)
    {
        QStringList titles;
        QList<QuietTextButton*> buttons = row->findChildren<QuietTextButton*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (QuietTextButton* button : buttons)
            titles.append(button->title());
        return titles;
    }

    CommandCenterState state;
    std::unique_ptr<CommandCenterView> view;
    std::vector<quint64> replaced;
    std::vector<quint64> letGo;
    std::function<void(quint64)> answerLetGo;
    QSize panel;
    int relayouts = 0;
};

} // namespace

// Each kept note sits under the header, on a row of its own with why and the note, read whole, and the buttons of
// what the user may do at its trailing edge: writing it over the other note only where that is why it waits.
TEST_F(KeptNotesSectionTest, EachKeptNoteShowsUnderTheHeaderWithWhatTheUserMayDo)
{
    show({});
    EXPECT_FALSE(section()->isVisible());
    const int emptyHeight = view->sizeHint().height();

    const QString longNote = QString(u"A long note that goes on "_s).repeated(20).trimmed();
    show({ keptNote(7, u"Theirs changed"_s, true), keptNote(9, longNote) });
    ASSERT_TRUE(section()->isVisible());
    const QList<QWidget*> shown = rows();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(textOf(shown[0]), u"Why it is kept: “Theirs changed”."_s);
    EXPECT_EQ(textOf(shown[1]), u"Why it is kept: “"_s + longNote + u"”."_s);
    EXPECT_EQ(buttonsOf(shown[0]), QStringList({ u"Replace That Note"_s, u"Copy"_s, u"Discard"_s }));
    EXPECT_EQ(buttonsOf(shown[1]), QStringList({ u"Copy"_s, u"Discard"_s }));

    // Between the header and the start/stop control, as wide as the other sections; the long note wraps whole, and
    // the panel grows by what the rows take.
    const QRect header = view->findChild<QWidget*>(u"header"_s)->geometry();
    const QRect rowsArea = section()->geometry();
    EXPECT_GT(rowsArea.top(), header.bottom());
    EXPECT_LT(rowsArea.bottom(), view->findChild<PrimaryControl*>(u"primaryControl"_s)->geometry().top());
    EXPECT_EQ(rowsArea.width(), 328);
    auto* longText = shown[1]->findChild<QLabel*>(u"keptNoteText"_s);
    EXPECT_GT(longText->height(), 3 * longText->fontMetrics().height());
    EXPECT_LE(longText->geometry().right(), shown[1]->width());
    EXPECT_GE(view->sizeHint().height(), emptyHeight + rowsArea.height());
    for (QWidget* row : shown) {
        QuietTextButton* last = nullptr;
        for (QuietTextButton* button : row->findChildren<QuietTextButton*>()) {
            if (!last || button->x() > last->x())
                last = button;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->geometry().right(), row->width() - 11 - 1) << "at the row's trailing padding";
        EXPECT_GT(last->y(), row->findChild<QLabel*>(u"keptNoteText"_s)->geometry().bottom());
    }

    // Drawn on the faint fill of the panel's rows, over the dark card.
    const QImage image = view->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const QPoint inRow = shown[0]->mapTo(view.get(), QPoint(4, shown[0]->height() / 2));
    const QPoint beside = QPoint(view->width() / 2, rowsArea.top() - 4);
    EXPECT_GT(image.pixelColor(inRow * dpr).red(), image.pixelColor(beside * dpr).red());
}

// A note's row is as tall as its text at the row's width: one that fits takes one line with nothing blank around it, a
// long one all the lines it wraps to, so the user's own words are never cut off at the row's foot.
TEST_F(KeptNotesSectionTest, EachNoteTakesTheLinesItWrapsTo)
{
    const QString longNote = QString(u"A long note that goes on "_s).repeated(20).trimmed();
    show({ keptNote(1, u"Wrote the parser’s tests"_s), keptNote(2, longNote) });
    const QList<QWidget*> shown = rows();
    ASSERT_EQ(shown.size(), 2);
    for (QWidget* row : shown) {
        auto* text = row->findChild<QLabel*>(u"keptNoteText"_s);
        SCOPED_TRACE(text->text().toStdString());
        const QRect wrapped = text->fontMetrics().boundingRect(
            QRect(0, 0, text->contentsRect().width(), 100'000), Qt::TextWordWrap, text->text());
        EXPECT_EQ(text->height(), wrapped.height());
    }
}

TEST_F(KeptNotesSectionTest, ItsButtonsAskForTheirNoteOrCopyIt)
{
    show({ keptNote(7, u"Theirs changed"_s, true), keptNote(9, u"Second"_s) });
    const QList<QWidget*> shown = rows();
    ASSERT_EQ(shown.size(), 2);
    QTest::mouseClick(shown[0]->findChild<QuietTextButton*>(u"replaceKeptNote"_s), Qt::LeftButton);
    QTest::mouseClick(shown[1]->findChild<QuietTextButton*>(u"letKeptNoteGo"_s), Qt::LeftButton);
    EXPECT_EQ(replaced, std::vector<quint64> { 7 });
    EXPECT_EQ(letGo, std::vector<quint64> { 9 });

    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(shown[1]->findChild<QuietTextButton*>(u"copyKeptNote"_s), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Second"_s) << "the note alone, without why";

    // Answered at once, inside the click: its own row goes from under the button without harm.
    answerLetGo = [this](quint64 key) {
        QList<KeptNote> left = state.keptNotes;
        left.removeIf([key](const KeptNote& note) { return note.key == key; });
        state.keptNotes = left;
        view->setState(state);
    };
    QTest::mouseClick(rows().first()->findChild<QuietTextButton*>(u"letKeptNoteGo"_s), Qt::LeftButton);
    test::processEvents();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(textOf(rows().first()), u"Why it is kept: “Second”."_s);
}

// However many notes wait, the panel shows a few and counts the rest; a change of its height fits the panel once.
TEST_F(KeptNotesSectionTest, AFewAreShownAndTheRestCounted)
{
    show({});
    const struct {
        qsizetype count;
        qsizetype rows;
        QString more;
        int relayouts; // none where only the count of the others changed
    } cases[] = {
        { 1, 1, {}, 1 },
        { 3, 3, {}, 1 },
        { 4, 3, u"1 more note is kept."_s, 1 },
        { 6, 3, u"3 more notes are kept."_s, 0 },
        { 0, 0, {}, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QList<KeptNote> notes;
        for (qsizetype i = 0; i < c.count; ++i)
            notes.append(keptNote(quint64(i + 1), u"Note "_s + QString::number(i + 1)));
        show(notes);
        EXPECT_EQ(relayouts, c.relayouts);
        EXPECT_EQ(rows().size(), c.rows);
        if (c.rows > 0)
            EXPECT_EQ(textOf(rows().first()), u"Why it is kept: “Note 1”."_s) << "oldest first";
        auto* more = section()->findChild<QLabel*>(u"moreKeptNotes"_s);
        EXPECT_EQ(more->isVisible(), !c.more.isEmpty());
        if (!c.more.isEmpty())
            EXPECT_EQ(more->text(), c.more);
        EXPECT_EQ(section()->isVisible(), c.count > 0);
    }
}
