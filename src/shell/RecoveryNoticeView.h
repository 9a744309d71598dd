#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <functional>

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
// time and the skill, and the buttons "Discard" and "Keep" (Return also keeps). It only reports the choice; its
// owner decides what happens. Drawn with a transparent margin of 6 around the card.
class RecoveryNoticeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 6;
    static constexpr int cardWidth = 320;

    RecoveryNoticeView(const RecoveryNotice& notice, std::function<void()> onDiscard, std::function<void()> onKeep,
        QWidget* parent = nullptr);

    static QString titleText();
    static QString messageText(const QString& duration, const QString& skillName);

    quint32 skillHexRGB() const { return m_skillHexRGB; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    quint32 m_skillHexRGB;
    std::function<void()> m_onDiscard;
    std::function<void()> m_onKeep;
};

} // namespace forvale
