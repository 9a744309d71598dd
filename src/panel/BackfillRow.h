#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace forvale {

class BackfillChip;
class ElidedLabel;

// "Started earlier?" with one chip per amount the idle history can vouch for. A click on a chip asks for that
// many minutes through `onBackfill`.
class BackfillRow : public QWidget {
    Q_OBJECT
public:
    explicit BackfillRow(std::function<void(int minutes)> onBackfill, QWidget* parent = nullptr);

    // Rebuilds the chips when the amounts differ from those shown; chips that stay keep their hover state.
    void setChoices(const QList<int>& minutes);
    QList<int> choices() const { return m_choices; }
    QList<BackfillChip*> chips() const;
    ElidedLabel* label() const { return m_label; }

private:
    std::function<void(int)> m_onBackfill;
    QList<int> m_choices;
    QHBoxLayout* m_layout;
    ElidedLabel* m_label;
};

} // namespace forvale
