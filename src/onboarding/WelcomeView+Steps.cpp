// The steps' bodies: naming the project, the practice session and the tour. The modes step is in
// WelcomeView+Modes.cpp.
#include "onboarding/WelcomeView.h"

#include "kit/CentredLineEdit.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "onboarding/WelcomeChrome.h"
#include "onboarding/WelcomeText.h"
#include "platform/Vocabulary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace forvale {
namespace {

// Every step column starts from this: no margins, so the view's own padding is the only inset,
// plus the given spacing between rows.
QVBoxLayout* columnLayout(QWidget* column, int spacing)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The wrapped, centred sentence of the practice and closing steps; the inset narrows it on both
// sides, 30 pixels in the practice steps and 26 on the last.
QLabel* centredSentence(const QString& text, int inset)
{
    QLabel* label = plainLabel(text, DarkUI::font(14.5, QFont::Medium), DarkUI::white(0.78));
    label->setObjectName(QStringLiteral("stepSentence"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setContentsMargins(inset, 0, inset, 0);
    return label;
}

// Larger than title's 30-point face and centred, for the steps built around the keycap row.
QLabel* heading(const QString& text)
{
    QLabel* label = plainLabel(text, WelcomeView::heroFont(32), DarkUI::white(1));
    label->setObjectName(QStringLiteral("stepHeading"));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

QWidget* WelcomeView::keycapRow()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("keycapRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Stretches on both sides keep the keys together in the middle of the row, however many parts
    // the label splits into.
    layout->addStretch(1);
    // The keys in the order the sentences name them ("Alt+Super+B").
    for (const QString& glyph : Vocabulary::hotKeyLabel().split(u'+'))
        layout->addWidget(new WelcomeKeycap(glyph, row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// ---- Step 0: the project

QWidget* WelcomeView::pickStep()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("pickStep"));
    QVBoxLayout* layout = columnLayout(column, 14);
    layout->addStretch(1);
    QLabel* heading = title(QStringLiteral("What are you working towards?"));
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    QLabel* sentence = subtitle(QStringLiteral("Name the thing your hours are going into. Forvale counts the time you "
                                               "actually put in, and it can't see your screen."));
    sentence->setAlignment(Qt::AlignHCenter);
    layout->addWidget(sentence);

    // Filled from m_productName each time the step is built, so a rebuilt column shows what was
    // already typed.
    auto* field = new CentredLineEdit(m_productName);
    field->setObjectName(QStringLiteral("projectField"));
    field->setAccessibleName(QStringLiteral("Project"));
    field->setPlaceholderText(QStringLiteral("my app, my degree, 10,000 hours of guitar"));
    field->setFont(darkFieldFont());
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, DarkUI::white(0.38));
    field->setPalette(palette);
    m_productField = field;
    // textEdited fires only for the user's edits, not for setText, so productNameEdited can
    // rewrite the field without calling itself again.
    connect(field, &QLineEdit::textEdited, this, &WelcomeView::productNameEdited);
    layout->addSpacing(4);
    layout->addWidget(new DarkFieldWell(field, 44, DarkUI::accent()));
    layout->addStretch(1);
    // Continue starts enabled only if the kept name already holds two characters once trimmed;
    // productNameEdited updates it from then on.
    layout->addWidget(
        footer(true, QStringLiteral("Continue"), WelcomeText::isCommittable(m_productName), [this] { commitPick(); }));
    // Typing can begin at once.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return column;
}

void WelcomeView::productNameEdited(const QString& text)
{
    // Cuts typed or pasted text to 40 user-perceived characters; an emoji counts once, so its code
    // units are never split.
    const QString kept = WelcomeText::limited(text, projectNameLimit);
    if (kept != text && m_productField) {
        // The cursor is clamped to the kept text's length in code units: 45 one-unit characters
        // pasted with the cursor at the end keep 40, and the cursor goes to 40.
        const int cursor = std::min(static_cast<int>(kept.size()), m_productField->cursorPosition());
        m_productField->setText(kept);
        m_productField->setCursorPosition(cursor);
    }
    m_productName = kept;
    // m_primary belongs to whichever step is showing; the step test keeps this from enabling
    // another step's button.
    if (m_primary && m_step == 0)
        m_primary->setEnabled(WelcomeText::isCommittable(m_productName));
}

void WelcomeView::commitPick()
{
    // Acts only while step 0 is current, so a call arriving after the step has moved on is
    // ignored.
    if (m_step != 0)
        return;
    // The name stored is the trimmed text and must hold at least two characters; a shorter one
    // leaves the step where it is.
    const QString name = WelcomeText::trimmed(m_productName);
    if (WelcomeText::characterCount(name) < 2)
        return;
    if (m_model.setProjectName)
        m_model.setProjectName(name);
    // A mode with the id "building", if the model lists one, becomes the selected mode; with none,
    // the selection is left as it was.
    const QString building = QStringLiteral("building");
    const QList<Skill> skills = m_model.skills ? m_model.skills() : QList<Skill> {};
    const bool hasBuilding
        = std::any_of(skills.begin(), skills.end(), [&](const Skill& skill) { return skill.id() == building; });
    if (hasBuilding && m_model.selectSkill)
        m_model.selectSkill(building);
    setStep(1);
}

// ---- Steps 2 to 4: the practice session

QWidget* WelcomeView::practiceStep(const QString& headingText, const QString& sentence, const QString& buttonText)
{
    auto* column = new QWidget;
    QVBoxLayout* layout = columnLayout(column, 14);
    layout->addStretch(1);
    layout->addWidget(keycapRow());
    layout->addWidget(heading(headingText));
    layout->addWidget(centredSentence(sentence, 30));
    // The toggle goes through a guarded pointer and checks the model's callback, so a click after
    // the view is gone, or with no toggle set, does nothing.
    const QPointer<WelcomeView> self(this);
    const auto toggle = [self] {
        if (self && self->m_model.toggleForvale)
            self->m_model.toggleForvale();
    };
    // With the hot key registered, the step offers only a quiet link; with no primary button,
    // m_primary stays null and Return does nothing. Without the hot key, a primary button carries
    // the toggle and Return presses it.
    const bool hotKeyWorks = m_model.isHotKeyRegistered && m_model.isHotKeyRegistered();
    if (hotKeyWorks) {
        layout->addWidget(quietButtonCentered(QStringLiteral("or click here instead"), toggle));
    } else {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(makePrimary(buttonText, true, toggle));
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    // The footer holds only the skip link: these steps move on from trackerStateChanged and
    // stopSummaryResolved, not from a Continue button.
    layout->addWidget(footer(false, {}, false, {}));
    return column;
}

QWidget* WelcomeView::pressStep()
{
    // projectLabel gives the trimmed typed name, else the stored project name, else "your work".
    QWidget* column = practiceStep(QStringLiteral("Press it now"),
        QStringLiteral("That's the whole app: one press and the clock starts on ") + projectLabel()
            + QStringLiteral(". The same press stops it."),
        QStringLiteral("Enter Forvale"));
    column->setObjectName(QStringLiteral("pressStep"));
    return column;
}

QWidget* WelcomeView::stopStep()
{
    QWidget* column = practiceStep(QStringLiteral("You're building"),
        QStringLiteral("The clock is running on ") + projectLabel()
            + Vocabulary::adapt(QStringLiteral(". Press \u2318\u2325B again to stop. This one is practice, so it will "
                                               "not land on your wall.")),
        QStringLiteral("Stop Forvale"));
    column->setObjectName(QStringLiteral("stopStep"));
    return column;
}

QWidget* WelcomeView::successStep()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("successStep"));
    QVBoxLayout* layout = columnLayout(column, 14);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new WelcomeCheckBadge(column);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    header->addWidget(title(QStringLiteral("As easy as that")), 1, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(
        subtitle(QStringLiteral("That was the whole ritual. Your real hours start with your next press.")));
    layout->addWidget(subtitle(QStringLiteral("Your apps file themselves, by name only:")));
    // autoMapSample always builds a widget from the model's current modes, so the sample and its
    // 4-pixel gap are always added.
    if (QWidget* sample = autoMapSample()) {
        layout->addSpacing(4);
        layout->addWidget(sample);
    }
    layout->addStretch(1);
    layout->addWidget(footer(true, QStringLiteral("Next"), true, [this] { setStep(5); }));
    return column;
}

// ---- Steps 5 to 9: the tour

QWidget* WelcomeView::tourStep(
    const QString& headingText, const QString& sentence, QWidget* sample, int gap, int nextStep)
{
    auto* column = new QWidget;
    // Spacing 0: every gap in a tour step is set by hand, 14 under the title and above the footer,
    // and the caller's gap only before a sample.
    QVBoxLayout* layout = columnLayout(column, 0);
    layout->addWidget(title(headingText));
    layout->addSpacing(14);
    layout->addWidget(subtitle(sentence));
    if (sample) {
        layout->addSpacing(gap);
        layout->addWidget(sample);
    }
    // The stretch sits above the footer, so the Next row stays at the bottom whatever the sample's
    // height.
    layout->addStretch(1);
    layout->addSpacing(14);
    layout->addWidget(footer(true, QStringLiteral("Next"), true, [this, nextStep] { setStep(nextStep); }));
    return column;
}

QWidget* WelcomeView::notchStep()
{
    QWidget* column = tourStep(Vocabulary::adapt(QStringLiteral("Switch modes from the notch")),
        Vocabulary::adapt(QStringLiteral("While a session runs, hover the notch at the top of your screen. Click "
                                         "another mode and the minutes so far are saved to the one you leave, then "
                                         "the clock keeps going.")),
        notchSample(), 4, 6);
    column->setObjectName(QStringLiteral("notchStep"));
    return column;
}

QWidget* WelcomeView::dashboardStep()
{
    // dashboardSample stores the menu bar mock in m_menuBarMock; setStep builds the column before
    // stepAppeared, so step 6 finds the mock there to set glowing.
    QWidget* column = tourStep(QStringLiteral("Your hours, one click away"),
        Vocabulary::adapt(QStringLiteral("The brick lives in your menu bar. Click it for the panel; your wall, "
                                         "your totals and your sessions are right there.")),
        dashboardSample(), 2, 7);
    column->setObjectName(QStringLiteral("dashboardStep"));
    return column;
}

QWidget* WelcomeView::brickStep()
{
    QWidget* column = tourStep(QStringLiteral("What is behind it"),
        QStringLiteral("One click on the brick opens all of this."), panelSample(), 6, 8);
    column->setObjectName(QStringLiteral("brickStep"));
    return column;
}

QWidget* WelcomeView::wrappedStep()
{
    // The tour chains 5 to 6 to 7 to 8 to 9, and buildColumn's default case sends 9 to doneStep.
    QWidget* column = tourStep(QStringLiteral("Your work, wrapped"),
        QStringLiteral("Your hours, your rhythm and your builder type, in one image worth posting."), posterSample(),
        14, 9);
    column->setObjectName(QStringLiteral("wrappedStep"));
    return column;
}

QWidget* WelcomeView::doneStep()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("doneStep"));
    // The last step has no footer, so no skip link: its one button ends the welcome.
    QVBoxLayout* layout = columnLayout(column, 16);
    layout->addStretch(1);
    layout->addWidget(keycapRow());
    layout->addWidget(heading(QStringLiteral("That is the whole app")));
    layout->addWidget(centredSentence(Vocabulary::adapt(QStringLiteral("One press starts it, the same press ends it, "
                                                                       "and the brick in your menu bar holds the "
                                                                       "rest. Your hours stay on this Mac.")),
        26));
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const QPointer<WelcomeView> self(this);
    // makePrimary records this button as m_primary, so Return in the view also calls finish, which
    // marks the welcome done and then calls the close callback.
    row->addWidget(makePrimary(QStringLiteral("Start building"), true, [self] {
        if (self)
            self->finish();
    }));
    row->addStretch(1);
    layout->addLayout(row);
    return column;
}

} // namespace forvale
