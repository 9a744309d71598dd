#pragma once

#include "kit/TopRightCard.h"

#include <QString>
#include <QtGlobal>

class QLabel;

namespace forvale {

class DarkButton;

// What the recovery card says about the interrupted session.
struct RecoveryNotice {
    QString skillName;
    quint32 skillHexRGB = 0;
    QString duration; // the active time as the user's duration style prints it
};

// The card that offers an interrupted session back: the skill's dot and a title, one sentence naming the active
// time and the skill, and the buttons "Discard" and "Keep" (Return also keeps). It only reports the choice
// (`discardChosen`, `keepChosen`); its owner decides what happens. A top-right card: the window is the card with its
// clear margin.
class RecoveryNoticeView : public TopRightCard {
    Q_OBJECT
public:
    static constexpr int margin = TopRightCardLook::clearMargin;
    static constexpr int cardWidth = 320;
    static constexpr int innerMargin = 14;

    // `card` gives the surface and the placement; its width and inner margin are the recovery card's own.
    explicit RecoveryNoticeView(
        const RecoveryNotice& notice, TopRightCard::Options card = {}, QWidget* parent = nullptr);

    static QString titleText();
    static QString messageText(const QString& duration, const QString& skillName);

    quint32 skillHexRGB() const { return m_skillHexRGB; }

signals:
    void discardChosen();
    void keepChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    quint32 m_skillHexRGB;
};

} // namespace forvale
