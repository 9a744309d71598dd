/*
 * Every chip-delegate callback appends a short text entry to calls, so a test can compare the
 * whole sequence of requests in order. Rename, recolor and add also keep the anchor widget they
 * were given in lastAnchor. chipMayEdit answers from the public mayEdit flag, which a test can
 * change before the chips ask.
 */
#pragma once

#include "notch/NotchChipDelegate.h"

#include <QObject>
#include <QStringList>
#include <QWidget>

// Writes down what the chips ask of the capsule, in order.
class RecordingChipDelegate : public QObject, public forvale::NotchChipDelegate {
public:
    // Starts true, so chips may edit unless a test sets it false.
    bool mayEdit = true;
    QStringList calls;
    QWidget* lastAnchor = nullptr;

    void chipRequestsRename(QWidget* anchor, const forvale::Skill& skill) override
    {
        lastAnchor = anchor;
        calls << QStringLiteral("rename ") + skill.id();
    }
    void chipRequestsRecolor(QWidget* anchor, const forvale::Skill& skill) override
    {
        lastAnchor = anchor;
        calls << QStringLiteral("recolor ") + skill.id();
    }
    // Delete gets no anchor, so lastAnchor keeps whatever the last anchored request left there.
    void chipRequestsDelete(const forvale::Skill& skill) override { calls << QStringLiteral("delete ") + skill.id(); }
    void chipRequestsAdd(QWidget* anchor) override
    {
        lastAnchor = anchor;
        calls << QStringLiteral("add");
    }
    bool chipMayEdit() const override { return mayEdit; }
    void pushCollapseSuspend() override { calls << QStringLiteral("push"); }
    void popCollapseSuspend() override { calls << QStringLiteral("pop"); }
};
