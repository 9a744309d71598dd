// The recap's content pages: skills, persona, high points, words, notes and milestones.
#include "wrapped/WrappedPages.h"

#include "kit/Overhang.h"
#include "kit/Color.h"
#include "kit/ColorDot.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Symbols.h"
#include "kit/WrappedFonts.h"
#include "kit/ElidedLabel.h"
#include "recap/WrappedStats.h"
#include "tracking/DashFormat.h"
#include "wrapped/CelebrationBurst.h"
#include "kit/Entrance.h"
#include "wrapped/PersonaGlyph.h"
#include "wrapped/PersonaRevealName.h"
#include "wrapped/WrappedCardChrome.h"
#include "wrapped/WrappedPageParts.h"
#include "wrapped/WrappedPageTexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace forvale::WrappedPages {

namespace {

// Turns word wrap on and hands back the same label, so a plainLabel call can be wrapped inline.
QLabel* wrapping(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// Takes the colours of the first `count` skill rows in the stats' order; with fewer rows it
// returns fewer colours, and none when there are no skills.
QList<QColor> skillColors(const WrappedStats& stats, int count)
{
    QList<QColor> colors;
    for (const auto& row : stats.skillHours.mid(0, count))
        colors << colorFromHexRGB(row.skill.hexRGB());
    return colors;
}

QWidget* hairline()
{
    // A 1 px strip in the hairline colour. Auto fill is needed for the palette's Window colour to
    // be painted at all.
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DarkUI::hairline());
    line->setPalette(palette);
    return line;
}

} // namespace

// Makes a card and hands its content layout back through `content`, so the caller can fill the
// column it has just set the spacing of.
WrappedCardChrome* topCard(const std::optional<QColor>& tint, int spacing, QVBoxLayout*& content)
{
    auto* card = new WrappedCardChrome(tint);
    content = card->contentLayout();
    content->setSpacing(spacing);
    return card;
}

QWidget* skills(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    // Cascade steps run top to bottom: heading 0, name 1, share 2, hairline 3, breakdown kicker 4,
    // row i at i + 5, and the "+n more" line at the row count plus 6.
    MotionClock& clock = environment.clock;
    const std::optional<QColor> tint = topSkillColor(stats);
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(tint, 12, content);
    card->setObjectName(QStringLiteral("skillsPage"));

    QLabel* heading = kicker(QStringLiteral("TOP SKILL"), tint);
    content->addWidget(heading);
    cascade(heading, 0, clock);

    // At most five skills get rows; the rest are only counted in the "+n more" line.
    const QList<WrappedStats::SkillHours> rows = stats.skillHours.mid(0, 5);
    // Every bar is measured against the first skill's hours, floored at 0.001 so an empty or
    // all-zero list never hands a bar a zero maximum.
    const double maxHours = stats.skillHours.isEmpty() ? 0.001 : std::max(stats.skillHours.first().hours, 0.001);
    // The name and share block appears only when a top skill exists; without one the card goes
    // from the heading straight to the hairline.
    if (const std::optional<WrappedStats::SkillHours> top = stats.topSkill()) {
        const QColor color = colorFromHexRGB(top->skill.hexRGB());
        auto* nameRow = new QWidget;
        auto* nameLine = new QHBoxLayout(nameRow);
        nameLine->setContentsMargins(0, 0, 0, 0);
        nameLine->setSpacing(9);
        auto* dot = new ColorDot(color, 11);
        dot->setObjectName(QStringLiteral("topSkillDot"));
        nameLine->addWidget(dot, 0, Qt::AlignVCenter);
        auto* name = new ElidedLabel(top->skill.name());
        name->setObjectName(QStringLiteral("topSkillName"));
        name->setFont(DarkUI::font(22, QFont::DemiBold));
        name->setColor(Qt::white);
        nameLine->addWidget(name, 1);
        content->addWidget(nameRow);
        cascade(nameRow, 1, clock);

        auto* shareRow = new QWidget;
        auto* shareLine = new QHBoxLayout(shareRow);
        shareLine->setContentsMargins(0, 0, 0, 0);
        shareLine->setSpacing(8);
        // The share figure shades vertically from white into the skill's colour lightened by 0.4.
        auto* share = new GradientText(WrappedPageTexts::skillShare(top->hours, stats.totalHours),
            WrappedFonts::hero(58), Qt::white, glassLightened(color, 0.4), Qt::Vertical);
        share->setObjectName(QStringLiteral("topSkillShare"));
        shareLine->addWidget(share, 0, Qt::AlignBottom);
        auto* caption
            = new ElidedLabel(WrappedPageTexts::skillShareCaption(stats.period, top->hours, environment.style));
        caption->setFont(DarkUI::font(13, QFont::Medium));
        caption->setColor(DarkUI::white(0.65));
        caption->setTabularDigits(true);
        caption->setObjectName(QStringLiteral("topSkillCaption"));
        shareLine->addWidget(caption, 1, Qt::AlignBottom);
        content->addWidget(shareRow);
        cascade(shareRow, 2, clock, true);
    }

    QWidget* line = hairline();
    // Two pixels on each side of the hairline come on top of the column's own spacing of 12.
    content->addSpacing(2);
    content->addWidget(line);
    content->addSpacing(2);
    cascade(line, 3, clock);

    // The kicker shows only with rows, while the list widget is added even when empty.
    if (!rows.isEmpty()) {
        QLabel* breakdown = kicker(QStringLiteral("THE BREAKDOWN"), tint);
        content->addWidget(breakdown);
        cascade(breakdown, 4, clock);
    }
    auto* list = new QWidget;
    auto* listRows = new QVBoxLayout(list);
    listRows->setContentsMargins(0, 0, 0, 0);
    listRows->setSpacing(12);
    for (int i = 0; i < rows.size(); ++i) {
        const WrappedStats::SkillHours& row = rows.at(i);
        auto* item = new QWidget;
        item->setObjectName(QStringLiteral("skillRow"));
        auto* itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(5);
        auto* top = new QHBoxLayout;
        auto* name = new ElidedLabel(row.skill.name());
        name->setFont(DarkUI::font(12, QFont::Medium));
        name->setColor(DarkUI::white(0.85));
        top->addWidget(name, 1);
        top->addSpacing(8);
        QLabel* hours = plainLabel(DashFormat::inlineHours(row.hours, environment.style),
            DarkUI::font(11.5, QFont::Medium), DarkUI::white(0.70));
        top->addWidget(hours);
        itemColumn->addLayout(top);
        auto* bar = new WrappedSkillBar(colorFromHexRGB(row.skill.hexRGB()), row.hours, maxHours);
        itemColumn->addWidget(bar);
        listRows->addWidget(item);
        cascade(item, i + 5, clock);
        // Each bar's fill grows horizontally, staggered by its row index, while the row itself
        // enters with the cascade.
        growIn(bar->fill(), i, GrowAxis::horizontal, 0.45, clock);
    }
    content->addWidget(list);
    // The hidden count is every skill less the rows shown: 8 skills give "+3 more", and 5 or fewer
    // give no line.
    if (const std::optional<QString> more = WrappedPageTexts::moreSkills(int(stats.skillHours.size() - rows.size()))) {
        QLabel* moreLine = quietLine(*more);
        moreLine->setObjectName(QStringLiteral("moreSkills"));
        content->addWidget(moreLine);
        cascade(moreLine, int(rows.size()) + 6, clock);
    }
    return card;
}

QWidget* persona(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    // Fixed colours for the locked page; violet is also the tint when no persona was found.
    const QColor violet = colorFromHexRGB(0x7A78FF);
    const QColor cyan = colorFromHexRGB(0x40C8E0);
    const std::optional<BuilderPersona>& found = stats.persona;
    const QColor tint = found ? colorFromHexRGB(found->startHex()) : violet;
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = centredCard(tint, content);
    card->setObjectName(found ? QStringLiteral("personaPage") : QStringLiteral("personaLockedPage"));
    content->setSpacing(12);
    // The stretches before the heading and after the last line keep the column centred vertically
    // in the card.
    content->addStretch(1);

    QLabel* heading = kicker(QStringLiteral("YOUR BUILDER TYPE"), tint);
    content->addWidget(heading, 0, Qt::AlignHCenter);
    cascade(heading, 0, clock);

    // The glyph always receives the counts; it gets the persona's name and colours only when one
    // was found, and otherwise keeps the look's defaults.
    PersonaGlyphLook look;
    look.dotCount = int(stats.hourDots.size());
    look.sessionCount = stats.sessionCount;
    look.activeDays = stats.activeDays;
    if (found) {
        look.name = found->name();
        look.startHex = found->startHex();
        look.endHex = found->endHex();
    }
    auto* glyph = new PersonaGlyph(look);
    addOverhanging(content, glyph, Qt::AlignHCenter);
    popIn(glyph, 0, 0.12, 0.7, clock);

    auto* facts = new QWidget;
    facts->setObjectName(QStringLiteral("personaFacts"));
    auto* factRow = new QHBoxLayout(facts);
    factRow->setContentsMargins(0, 0, 0, 0);

    if (found) {
        QLabel* lead = plainLabel(
            QStringLiteral("Your builder personality is"), DarkUI::font(12.5, QFont::Medium), DarkUI::white(0.62));
        content->addWidget(lead, 0, Qt::AlignHCenter);
        cascade(lead, 3, clock);

        // The name is revealed through up to five skill colours. With fewer than two (one skill or
        // none) it uses the persona's own two-colour gradient instead.
        QList<QColor> colors = skillColors(stats, 5);
        const QList<QColor> gradient { colorFromHexRGB(found->startHex()), colorFromHexRGB(found->endHex()) };
        if (colors.size() < 2)
            colors = gradient;
        auto* name = new PersonaRevealName(found->name(), colors, 44, 0.5, gradient, clock);
        name->setObjectName(QStringLiteral("personaName"));
        addOverhanging(content, name, Qt::AlignHCenter);

        factRow->setSpacing(6);
        // Three chips: when and how the user builds, and how many sessions the persona was drawn
        // from.
        const QStringList texts { found->whenFact(), found->paceFact(),
            WrappedPageTexts::sessionCount(stats.personaSessionCount) };
        for (int k = 0; k < texts.size(); ++k) {
            auto* chip = new PersonaFactChip(texts.at(k), tint);
            factRow->addWidget(chip);
            // The chips pop in one after another by their index k, starting at 0.6.
            popIn(chip, k, 0.6, 0.8, clock);
        }
        content->addWidget(facts);

        QLabel* line = wrapping(plainLabel(found->line(), DarkUI::font(13, QFont::Medium), DarkUI::white(0.76)));
        line->setObjectName(QStringLiteral("personaLine"));
        line->setAlignment(Qt::AlignHCenter);
        line->setContentsMargins(8, 0, 8, 0);
        content->addWidget(line);
        cascade(line, 7, clock);

        QLabel* scope = quietLine(WrappedPageTexts::personaScope(stats.personaScope));
        scope->setObjectName(QStringLiteral("personaScope"));
        content->addWidget(scope, 0, Qt::AlignHCenter);
        cascade(scope, 8, clock);
    } else {
        auto* title
            = new GradientText(QStringLiteral("Taking shape"), WrappedFonts::hero(42), violet, cyan, Qt::Horizontal);
        title->setObjectName(QStringLiteral("personaLockedTitle"));
        content->addWidget(title, 0, Qt::AlignHCenter);
        cascade(title, 2, clock, true);

        factRow->setSpacing(7);
        // The locked chips show progress toward the same rule the sentence below states, capped at
        // 5 sessions and 2 days.
        const QStringList texts { WrappedPageTexts::lockedSessions(stats.sessionCount),
            WrappedPageTexts::lockedDays(stats.activeDays) };
        for (int k = 0; k < texts.size(); ++k) {
            auto* chip = new PersonaFactChip(texts.at(k), violet);
            factRow->addWidget(chip);
            popIn(chip, k, 0.45, 0.8, clock);
        }
        content->addWidget(facts);

        QLabel* rule = wrapping(
            plainLabel(QStringLiteral("Complete 5 sessions across 2 days to reveal a pattern you can trust."),
                DarkUI::font(13, QFont::Medium), DarkUI::white(0.76)));
        rule->setAlignment(Qt::AlignHCenter);
        rule->setContentsMargins(12, 0, 12, 0);
        content->addWidget(rule);
        cascade(rule, 5, clock);

        QLabel* local = quietLine(QStringLiteral("Your type is based only on your local activity."));
        content->addWidget(local, 0, Qt::AlignHCenter);
        cascade(local, 6, clock);
    }
    content->addStretch(1);
    return card;
}

QWidget* highPoints(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(DarkUI::accent(), 14, content);
    card->setObjectName(QStringLiteral("superlativesPage"));

    QLabel* heading = kicker(QStringLiteral("HIGH POINTS"), DarkUI::accent());
    content->addWidget(heading);
    cascade(heading, 0, clock);
    // The burst plays only when a superlative line opens with the best-week wording.
    if (WrappedPageTexts::hasBestWeek(stats)) {
        QList<QColor> colors = skillColors(stats, 5);
        // With no skills the burst falls back to the accent colour alone.
        if (colors.isEmpty())
            colors = { DarkUI::accent() };
        // Over the heading, not in the column: it takes no room and no clicks.
        auto* burst = new CelebrationBurst(colors, 0.9, clock, card);
        burst->setObjectName(QStringLiteral("bestWeekBurst"));
        burst->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The burst is a child of the card outside its layout, so fixed geometry places it, and a
        // change to the card's margins or the heading's place will not move it.
        burst->setGeometry(20 + 60, 20 + 10, CelebrationBurst::burstWidth, CelebrationBurst::burstHeight);
        burst->raise();
    }

    QLabel* subtitle = wrapping(plainLabel(
        WrappedPageTexts::highPointsSubtitle(stats.period), DarkUI::font(14, QFont::Medium), DarkUI::white(0.85)));
    subtitle->setObjectName(QStringLiteral("highPointsSubtitle"));
    content->addWidget(subtitle);
    cascade(subtitle, 1, clock);

    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(16);
    for (int i = 0; i < stats.superlatives.size(); ++i) {
        const SuperlativeLine& line = stats.superlatives.at(i);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("highPoint"));
        auto* rowLine = new QHBoxLayout(row);
        rowLine->setContentsMargins(0, 0, 0, 0);
        rowLine->setSpacing(12);
        auto* badge = new SymbolBadge(line.icon, colorFromHexRGB(line.tintHex));
        rowLine->addWidget(badge);
        // Badges pop in later for each row: 0.4 plus 0.15 per row, so the third row (i = 2) waits
        // 0.7.
        popIn(badge, 0, 0.4 + 0.15 * i, 0.6, clock);
        QLabel* text = wrapping(plainLabel(line.text, DarkUI::font(13.5, QFont::Medium), DarkUI::white(0.92)));
        rowLine->addWidget(text, 1);
        column->addWidget(row);
        cascade(row, i + 2, clock);
    }
    content->addWidget(lines);
    return card;
}

QWidget* narrative(const WrappedStats& stats, const QString& sentence, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(DarkUI::accent(), 16, content);
    card->setObjectName(QStringLiteral("narrativePage"));
    // The footnote sits at the bottom of the card.
    if (auto* frame = qobject_cast<QBoxLayout*>(card->layout())) {
        frame->setStretch(0, 1);
        frame->setStretch(1, 0);
    }
    QLabel* heading = kicker(WrappedPageTexts::narrativeKicker(stats.period), topSkillColor(stats));
    content->addWidget(heading);
    cascade(heading, 0, clock);
    QLabel* text = wrapping(plainLabel(sentence, DarkUI::font(19, QFont::Medium), DarkUI::white(0.97)));
    text->setObjectName(QStringLiteral("narrativeSentence"));
    content->addWidget(text);
    cascade(text, 1, clock);
    content->addStretch(1);
    QLabel* footnote = quietLine(WrappedPageTexts::narrativeFootnote());
    footnote->setObjectName(QStringLiteral("narrativeFootnote"));
    content->addWidget(footnote);
    cascade(footnote, 2, clock);
    return card;
}

QWidget* notes(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    const std::optional<QColor> tint = topSkillColor(stats);
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(tint, 14, content);
    card->setObjectName(QStringLiteral("notesPage"));
    // Without a digest, a default one stands in, so the page still builds its heading, story line
    // and privacy row with no note cards.
    const WrappedNoteDigest digest = stats.noteDigest.value_or(WrappedNoteDigest {});

    QLabel* heading = kicker(QStringLiteral("WHAT MOVED FORWARD"), tint);
    content->addWidget(heading);
    cascade(heading, 0, clock);
    QLabel* story = wrapping(plainLabel(digest.storyLine(), DarkUI::font(17, QFont::DemiBold), Qt::white));
    story->setObjectName(QStringLiteral("storyLine"));
    content->addWidget(story);
    cascade(story, 1, clock);

    auto* cards = new QWidget;
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Note card i enters at step i + 2, which puts the leftover line at h + 2 and the privacy row
    // at h + 3, after every card.
    const int h = int(digest.highlights.size());
    for (int i = 0; i < h; ++i) {
        const WrappedNoteDigest::Highlight& highlight = digest.highlights.at(i);
        auto* noteCard = new NoteHighlightCard(colorFromHexRGB(highlight.skill.hexRGB()), highlight.skill.name(),
            WrappedPageTexts::pageDay(environment.calendar.localDate(highlight.endedAt), stats.period),
            WrappedPageTexts::quoted(highlight.text));
        noteCard->setObjectName(QStringLiteral("noteCard"));
        column->addWidget(noteCard);
        cascade(noteCard, i + 2, clock);
    }
    content->addWidget(cards);
    // The remainder is every note less the h cards shown: 7 notes with 3 cards give "4 more notes
    // are in your log".
    if (const std::optional<QString> left = WrappedPageTexts::notesLeftOver(int(digest.noteCount), h)) {
        QLabel* more = quietLine(*left);
        more->setObjectName(QStringLiteral("notesLeftOver"));
        content->addWidget(more);
        cascade(more, h + 2, clock);
    }
    auto* privacy = new QWidget;
    auto* privacyRow = new QHBoxLayout(privacy);
    privacyRow->setContentsMargins(0, 2, 0, 0);
    privacyRow->setSpacing(6);
    auto* lock = new QLabel;
    // The lock symbol is rasterised at the card's pixel ratio, because a plain QLabel pixmap is
    // not redrawn from vectors.
    lock->setPixmap(Symbols::pixmap(
        QStringLiteral("lock.fill"), 10.5, DarkUI::white(0.48), QFont::Medium, card->devicePixelRatioF()));
    privacyRow->addWidget(lock);
    QLabel* privacyText
        = plainLabel(WrappedPageTexts::notesPrivacy(), DarkUI::font(10.5, QFont::Medium), DarkUI::white(0.48));
    privacyText->setObjectName(QStringLiteral("notesPrivacy"));
    privacyRow->addWidget(privacyText);
    privacyRow->addStretch(1);
    content->addWidget(privacy);
    cascade(privacy, h + 3, clock);
    return card;
}

QWidget* milestones(const WrappedStats& stats, const WrappedPageEnvironment& environment)
{
    MotionClock& clock = environment.clock;
    QVBoxLayout* content = nullptr;
    WrappedCardChrome* card = topCard(DarkUI::accent(), 14, content);
    card->setObjectName(QStringLiteral("milestonesPage"));
    QLabel* heading = kicker(QStringLiteral("MILESTONES"), DarkUI::accent());
    content->addWidget(heading);
    cascade(heading, 0, clock);
    QLabel* headline
        = wrapping(plainLabel(WrappedPageTexts::milestonesHeadline(int(stats.milestones.size()), stats.period),
            DarkUI::font(14, QFont::Medium), DarkUI::white(0.85)));
    headline->setObjectName(QStringLiteral("milestonesHeadline"));
    content->addWidget(headline);
    cascade(headline, 1, clock);

    // As many 92-wide columns as fit the card's content width (the window's 440 less its margins and the card's).
    constexpr int contentWidth = 440 - 2 * 16 - 2 * 20;
    // Adding one gap to the width accounts for n columns having only n - 1 gaps: (368 + 14) / (92
    // + 14) = 382 / 106 = 3 columns, and never fewer than 1.
    const int columns = std::max(1, (contentWidth + 14) / (92 + 14));
    // The discs' glow takes no room: each disc, its badge and the grid reach past their places by it.
    const QMargins glow = MilestoneDisc::glowReach();
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("milestoneGrid"));
    // The grid's overhang covers the glow on the left, top and right but not the bottom.
    setOverhang(grid, QMargins(glow.left(), glow.top(), glow.right(), 0));
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 6, 0, 0);
    cells->setHorizontalSpacing(14);
    cells->setVerticalSpacing(16);
    for (int i = 0; i < stats.milestones.size(); ++i) {
        const Totals::Badge& badge = stats.milestones.at(i);
        auto* cell = new QWidget;
        cell->setObjectName(QStringLiteral("milestoneBadge"));
        setOverhang(cell, glow);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(7);
        addOverhanging(cellColumn, new MilestoneDisc(badge.hours), Qt::AlignHCenter);
        QLabel* day
            = plainLabel(WrappedPageTexts::pageDay(environment.calendar.localDate(badge.earnedAt), stats.period),
                DarkUI::font(10.5), DarkUI::white(0.55));
        cellColumn->addWidget(day, 0, Qt::AlignHCenter);
        // Badges fill row by row: with 3 columns, badge 4 goes to row 1, column 1.
        addOverhanging(cells, cell, i / columns, i % columns, Qt::AlignHCenter);
        // Each cell pops in staggered by its index, starting at 0.3.
        popIn(cell, i, 0.3, 0.7, clock);
    }
    addOverhanging(content, grid);
    return card;
}

} // namespace forvale::WrappedPages
