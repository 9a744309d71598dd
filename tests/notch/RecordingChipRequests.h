/*
 * Records the signals of a skill-pick chip view or an add-skill row view as the same text entries
 * that RecordingChipDelegate writes. A chip's menu opening and closing are recorded as "push" and
 * "pop". Call follow once per view before acting on it. Each connection uses this recorder as its
 * context, so Qt drops the connections when the recorder is destroyed, and later signals record
 * nothing.
 */
#pragma once

#include "notch/AddSkillRowView.h"
#include "notch/SkillPickChipView.h"

#include <QObject>
#include <QStringList>
#include <QWidget>

// Writes down what a chip or the "New skill" row asks of the capsule, in order.
class RecordingChipRequests : public QObject {
public:
    QStringList calls;
    QWidget* lastAnchor = nullptr;

    void follow(forvale::SkillPickChipView& chip)
    {
        using Chip = forvale::SkillPickChipView;
        // Rename and recolor carry the widget the popup should anchor to, and it is kept for the
        // test to compare.
        connect(&chip, &Chip::renameRequested, this, [this](QWidget* anchor, const forvale::Skill& skill) {
            lastAnchor = anchor;
            calls << QStringLiteral("rename ") + skill.id();
        });
        connect(&chip, &Chip::recolorRequested, this, [this](QWidget* anchor, const forvale::Skill& skill) {
            lastAnchor = anchor;
            calls << QStringLiteral("recolor ") + skill.id();
        });
        connect(&chip, &Chip::deleteRequested, this,
            [this](const forvale::Skill& skill) { calls << QStringLiteral("delete ") + skill.id(); });
        // The menu's open and close signals map onto the delegate's push and pop, so expectations
        // read the same for both recorders.
        connect(&chip, &Chip::menuOpened, this, [this] { calls << QStringLiteral("push"); });
        connect(&chip, &Chip::menuClosed, this, [this] { calls << QStringLiteral("pop"); });
    }
    // Only addRequested is followed for a row, and it always comes with an anchor.
    void follow(forvale::AddSkillRowView& row)
    {
        connect(&row, &forvale::AddSkillRowView::addRequested, this, [this](QWidget* anchor) {
            lastAnchor = anchor;
            calls << QStringLiteral("add");
        });
    }
};
