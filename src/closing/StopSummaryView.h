#pragma once

#include "closing/NoteLength.h"
#include "kit/TopRightCard.h"
#include "tracking/DurationStyle.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QColor>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

namespace forvale {

class DarkButton;
class TabularLabel;

// What a stopped session added to the hour wall, as one line of the card: the first match of the rules wins.
struct StopSummaryResult {
    enum class Kind {
        firstSession, // "Your first session is on the wall."
        completedHours, // up to 12 dots and "Completed … on your wall"
        carried, // a partly filled dot and "… into your next dot"
        added, // "Added to your wall"
        practice, // "Practice only: not added to your wall"
    };
    Kind kind = Kind::added;
    int dots = 0; // the filled dots drawn before the text
    double fraction = 0; // the partial dot's filled part
    QString text;

    static constexpr int maxDots = 12;
    // A practice session is never logged, so nothing of the wall applies to it.
    static StopSummaryResult of(
        int newHours, int carrySeconds, bool isFirstSession, DurationStyle style, bool isPractice = false);
};

// The partly filled dot: a faint track and a wedge from 12 o'clock clockwise over `fraction` of the turn (none when
// it is negative, a full turn from 1 up).
void paintPartialDot(QPainter& painter, const QRectF& rect, double fraction, const QColor& color);

// What the card shows of a stopped session.
struct StopSummaryContent {
    Session session;
    Skill skill; // the session's, as the catalogue shows it (also one deleted since)
    int newHours = 0;
    int carrySeconds = 0;
    bool isFirstSession = false;
    bool showHotkeyHint = false;
    bool spotlightNote = false;
};
// Read when the card is built.
struct StopSummaryEnvironment {
    DurationStyle durationStyle = DurationStyle::natural;
    bool reduceMotion = false;
};

// The card that closes a session: its skill, its duration in large type, what it added to the hour wall, the
// onboarding line of a spotlighted card, a one-line note with its privacy line, and a footer with a hint and the
// button that closes the card. It keeps only the note being typed and reports through three signals: `interacted`
// when the note changes or the user clicks or tabs into its field, `doneRequested` with the note as typed (untrimmed)
// when the user saves it (the footer button, Return anywhere on the card), `closeRequested` with it when the user
// closes the card with its close button. Its owner may hold it while the note is written, and show under the note
// why it was not. A plain card
// takes the keyboard only when the user clicks into its field; a spotlighted card focuses its field on the next turn
// after it is shown (which counts as a touch), and glows in the skill's colour: swelling and fading while motion is
// allowed, steady and strong when Reduce Motion is on.
class StopSummaryView : public TopRightCard {
    Q_OBJECT
public:
    static constexpr int cardWidth = 380;
    static constexpr int innerMargin = 16;
    static constexpr int rowSpacing = 11;
    static constexpr qsizetype maxNoteLength = NoteLength::maxLength; // user-perceived characters
    static constexpr qsizetype counterFrom = NoteLength::counterFrom;
    static constexpr int glowHalfCycleMs = 1100;

    using Content = StopSummaryContent;
    using Environment = StopSummaryEnvironment;

    explicit StopSummaryView(
        Content content, Environment environment = {}, TopRightCard::Options card = {}, QWidget* parent = nullptr);
    // A plain card without its content yet, whose window may be made ahead of the stop it is for; `setContent`
    // gives it what it shows, once.
    explicit StopSummaryView(TopRightCard::Options card, QWidget* parent = nullptr);
    void setContent(Content content, Environment environment);

    // The glow of a spotlighted card between its two ends: 0 faint (0.55, 0.45, 9), 1 strong (0.95, 0.85, 18).
    static CardGlow glowAt(const QColor& color, qreal level);

    const Content& content() const { return m_content; }
    QColor skillColor() const { return m_skillColor; }
    QString note() const;
    bool isNoteFocused() const { return m_noteFocused; }
    // 0 to 1 while a spotlighted card glows; none on a plain card.
    std::optional<qreal> glowLevel() const;
    QVariantAnimation* glowAnimation() const { return m_glowAnimation; }

    QLineEdit* noteField() const { return m_field; }
    QAction* clearAction() const { return m_clearAction; }
    QPushButton* doneButton() const;

    // While the note is being written: the field and the button take nothing, and Return does nothing.
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }
    // Why the note was not saved, under it (the card grows to show it), and `notSavedLine` in place of the line that
    // says it is saved; an empty problem hides it and brings that line back. The note stays as typed.
    void setProblem(const QString& problem, const QString& notSavedLine);
    QString problem() const;
    QLabel* problemLabel() const { return m_problem; }
    // The line under the field: where the note is kept, or that it is not saved.
    QString privacyLine() const;

signals:
    void interacted();
    void doneRequested(const QString& typed);
    void closeRequested(const QString& typed);

protected:
    void paintOverCard(QPainter& painter, const QRectF& card) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(const QString& skillName);
    void buildDuration(const QString& skillName);
    void buildResult();
    void buildNote();
    void takeKeyboardForNote();
    void setAcceptsFocus(bool accepts);
    void buildFooter();
    void noteEdited();
    void refreshNoteState();
    void done();

    Content m_content;
    Environment m_environment;
    QColor m_skillColor;

    QLineEdit* m_field = nullptr;
    QAction* m_clearAction = nullptr;
    TabularLabel* m_counter = nullptr;
    QLabel* m_privacy = nullptr;
    QString m_privacyText;
    QLabel* m_problem = nullptr;
    DarkButton* m_doneButton = nullptr;
    QVariantAnimation* m_glowAnimation = nullptr;
    bool m_noteFocused = false;
    bool m_spotlightStarted = false;
    bool m_cutting = false;
    bool m_saving = false;
    qreal m_glowLevel = 0;
};

} // namespace forvale
