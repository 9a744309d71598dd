#pragma once

#include "tracking/Skill.h"

#include <QObject>
#include <QPointer>

#include <concepts>

class QWidget;

namespace forvale {

// What the capsule's chips and "New skill" row ask of the capsule. They decide nothing about skills: renaming,
// recolouring and adding open the capsule's editor at the anchor given, and the hold keeps the capsule expanded
// while a menu is up (one push before it opens, one pop after it closes).
class NotchChipDelegate {
public:
    virtual ~NotchChipDelegate() = default;

    virtual void chipRequestsRename(QWidget* anchor, const Skill& skill) = 0;
    virtual void chipRequestsRecolor(QWidget* anchor, const Skill& skill) = 0;
    virtual void chipRequestsDelete(const Skill& skill) = 0;
    virtual void chipRequestsAdd(QWidget* anchor) = 0;
    // Whether the edit menu may be offered at all.
    virtual bool chipMayEdit() const = 0;
    virtual void pushCollapseSuspend() = 0;
    virtual void popCollapseSuspend() = 0;
};

// A delegate held weakly: it reads as none once the object that implements it is destroyed, so a chip that
// outlives its capsule turns every click into nothing.
class WeakChipDelegate {
public:
    WeakChipDelegate() = default;
    template <typename T>
    requires std::derived_from<T, QObject> && std::derived_from<T, NotchChipDelegate> WeakChipDelegate(
        T* delegate) // NOLINT(google-explicit-constructor): assigning a delegate reads naturally
        : m_object(delegate)
        , m_delegate(delegate)
    {
    }

    NotchChipDelegate* get() const { return m_object ? m_delegate : nullptr; }

private:
    QPointer<QObject> m_object;
    NotchChipDelegate* m_delegate = nullptr;
};

} // namespace forvale
