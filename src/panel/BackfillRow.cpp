#include "panel/BackfillRow.h"

#include "kit/DarkUI.h"
#include "panel/BackfillChip.h"
#include "panel/CommandCenterText.h"
#include "kit/ElidedLabel.h"
#include "panel/PanelStyle.h"

#include <QHBoxLayout>

namespace forvale {

BackfillRow::BackfillRow(std::function<void(int minutes)> onBackfill, QWidget* parent)
    : QWidget(parent)
    , m_onBackfill(std::move(onBackfill))
    , m_layout(new QHBoxLayout(this))
    , m_label(new ElidedLabel(CommandCenterText::backfillLabel(), this))
{
    setObjectName(QStringLiteral("backfillRow"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_label->setObjectName(QStringLiteral("backfillLabel"));
    m_label->setFont(PanelStyle::font(10.5));
    m_label->setColor(DarkUI::white(0.5));
    m_label->setToolTip(CommandCenterText::backfillToolTip());
    m_layout->addWidget(m_label, 0, Qt::AlignVCenter);
    m_layout->addStretch(1);
}

void BackfillRow::setChoices(const QList<int>& minutes)
{
    if (minutes == m_choices)
        return;
    const QList<BackfillChip*> old = chips();
    for (BackfillChip* chip : old) {
        if (!minutes.contains(chip->minutes())) {
            m_layout->removeWidget(chip);
            // Later: the chip may be the one whose click changed the choices.
            chip->hide();
            chip->deleteLater();
        }
    }
    // Chips are kept in ascending order; an amount that joins goes before the first larger one.
    for (int amount : minutes) {
        if (m_choices.contains(amount))
            continue;
        auto* chip = new BackfillChip(amount, this);
        connect(chip, &QAbstractButton::clicked, this, [this, amount] {
            if (m_onBackfill)
                m_onBackfill(amount);
        });
        int index = m_layout->count();
        for (int i = 0; i < m_layout->count(); ++i) {
            auto* other = qobject_cast<BackfillChip*>(m_layout->itemAt(i)->widget());
            if (other && other->minutes() > amount) {
                index = i;
                break;
            }
        }
        m_layout->insertWidget(index, chip, 0, Qt::AlignVCenter);
    }
    m_choices = minutes;
}

QList<BackfillChip*> BackfillRow::chips() const
{
    QList<BackfillChip*> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* chip = qobject_cast<BackfillChip*>(m_layout->itemAt(i)->widget()))
            result.append(chip);
    }
    return result;
}

} // namespace forvale
