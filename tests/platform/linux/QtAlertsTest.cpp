/*
 * Tests QtAlerts, which shows an Alert as a QMessageBox and returns the index of the button
 * chosen. run() does not return until the box closes, so each test first arms whenShown. whenShown
 * polls the top-level widgets every millisecond for a visible box, then inspects and answers it
 * while run() is still waiting. The cases cover plain text, answers from keys, a custom Look, the
 * icon for each style, a call from another thread, the palette and the width.
 */
#include "platform/linux/QtAlerts.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Returns the first visible QMessageBox among the top-level widgets, or null while none is shown.
QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Once the box is up, lets the test look at it and then acts on it (clicks, keys).
void whenShown(std::function<void(QMessageBox&)> act)
{
    // The timer lives on the heap so it outlives this function. It is stopped before act runs, so
    // act answers just one box, and deleteLater then frees it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QMessageBox* box = visibleMessageBox()) {
            poll->stop();
            poll->deleteLater();
            act(*box);
        }
    });
    poll->start(1);
}

// Null when no button has that text, or when the button that does is not a QPushButton.
QPushButton* buttonTitled(QMessageBox& box, const QString& title)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// The markup in the title and the text checks that they are shown literally; three buttons give
// the answers 0, 1 and 2.
Alert sampleAlert()
{
    return { QStringLiteral("<b>Move</b> Forvale?"), QStringLiteral("Keep <i>this</i> & that"),
        { QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third") }, Alert::Style::informational };
}

} // namespace

TEST(QtAlerts, ShowsPlainTextAndAnswersWithTheChosenButton)
{
    QtAlerts alerts;
    // Clicks the button at index chosen and expects run() to return that index: 0 for First, 2 for
    // Third.
    for (int chosen = 0; chosen < 3; ++chosen) {
        SCOPED_TRACE(chosen);
        whenShown([chosen](QMessageBox& box) {
            EXPECT_EQ(box.text(), QStringLiteral("<b>Move</b> Forvale?"));
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.informativeText(), QStringLiteral("Keep <i>this</i> & that"));
            // Every non-empty label must be plain text, so the markup is not rendered by a label
            // the box adds on its own.
            for (QLabel* label : box.findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                }
            }
            EXPECT_EQ(box.icon(), QMessageBox::Information);
            EXPECT_EQ(box.defaultButton(), buttonTitled(box, QStringLiteral("First")));
            const QStringList titles[] = { { u"First"_s }, { u"Second"_s }, { u"Third"_s } };
            QPushButton* button = buttonTitled(box, titles[chosen].front());
            ASSERT_NE(button, nullptr);
            button->click();
        });
        EXPECT_EQ(alerts.run(sampleAlert()), chosen);
    }
}

TEST(QtAlerts, ReturnAndEscapeAnswerTheFirstAndTheLastButton)
{
    QtAlerts alerts;
    const struct {
        Qt::Key key;
        int answer;
    } cases[] = { { Qt::Key_Return, 0 }, { Qt::Key_Escape, 2 } };
    for (const auto& c : cases) {
        whenShown([key = c.key](QMessageBox& box) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
        });
        EXPECT_EQ(alerts.run(sampleAlert()), c.answer);
    }
}

// The application's look makes the buttons (the first as the default) and finishes the box; Return and Escape still
// answer the first and the last of them.
TEST(QtAlerts, TheButtonsAreTheLooksOwnAndAnswerAsTheStylesDo)
{
    QStringList made;
    QList<QMessageBox*> finished;
    QtAlerts::Look look;
    // Records each title, adding " (default)" for the default button, and tags each button by
    // object name, so the box can be shown to hold only buttons made here.
    look.makeButton = [&made](const QString& title, bool isDefault) {
        made << title + (isDefault ? u" (default)"_s : QString());
        auto* button = new QPushButton(title);
        button->setObjectName(u"made"_s);
        return button;
    };
    // Records each box finish is given, so the test can check it ran once, on this box, before the
    // box was shown.
    look.finish = [&finished](QMessageBox& box) { finished << &box; };
    QtAlerts alerts(std::nullopt, std::nullopt, look);

    const struct {
        Qt::Key key;
        int answer;
    } cases[] = { { Qt::Key_Return, 0 }, { Qt::Key_Escape, 2 } };
    for (const auto& c : cases) {
        made.clear();
        finished.clear();
        bool allMade = false;
        whenShown([&, key = c.key](QMessageBox& box) {
            const QList<QAbstractButton*> buttons = box.buttons();
            allMade = buttons.size() == 3
                && std::all_of(buttons.cbegin(), buttons.cend(),
                    [](const QAbstractButton* b) { return b->objectName() == u"made"_s; });
            EXPECT_EQ(box.defaultButton(), buttonTitled(box, u"First"_s));
            EXPECT_EQ(finished, QList<QMessageBox*> { &box });
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
        });
        EXPECT_EQ(alerts.run(sampleAlert()), c.answer);
        EXPECT_TRUE(allMade);
        EXPECT_EQ(made, (QStringList { u"First (default)"_s, u"Second"_s, u"Third"_s }));
    }
}

TEST(QtAlerts, StylesAndALoneOkButton)
{
    QtAlerts alerts;
    const struct {
        Alert::Style style;
        QMessageBox::Icon icon;
    } cases[] = {
        { Alert::Style::informational, QMessageBox::Information },
        { Alert::Style::warning, QMessageBox::Warning },
        { Alert::Style::critical, QMessageBox::Critical },
    };
    for (const auto& c : cases) {
        whenShown([icon = c.icon](QMessageBox& box) {
            EXPECT_EQ(box.icon(), icon);
            ASSERT_EQ(box.buttons().size(), 1);
            EXPECT_EQ(box.buttons().front()->text(), QStringLiteral("OK"));
            box.buttons().front()->click();
        });
        // With no button titles the box must show a single OK button, and clicking it answers 0.
        EXPECT_EQ(alerts.run({ QStringLiteral("Message"), QString(), {}, c.style }), 0);
    }
}

TEST(QtAlerts, AnAlertFromAnotherThreadRunsOnTheMainThread)
{
    QtAlerts alerts;
    Qt::HANDLE shownOn = nullptr;
    whenShown([&shownOn](QMessageBox& box) {
        shownOn = QThread::currentThreadId();
        buttonTitled(box, QStringLiteral("Second"))->click();
    });
    // Read here while the worker may write it.
    std::atomic<int> answer = Alerts::noButton;
    // run() is called from a worker thread while the main thread keeps processing events, so the
    // box can appear and the timer can answer it.
    std::thread worker([&] { answer = alerts.run(sampleAlert()); });
    while (answer == Alerts::noButton)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, 1);
    // The box was answered on the test's main thread, not on the worker's.
    EXPECT_EQ(shownOn, QThread::currentThreadId());
}

TEST(QtAlerts, ShowsTheBoxInTheGivenDarkPalette)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x0A, 0x0A, 0x0F));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x1F, 0x1F, 0x24));
    dark.setColor(QPalette::ButtonText, Qt::white);
    QtAlerts alerts(dark);
    // Starts at full lightness, so the check fails if the box is never captured.
    double meanLightness = 255;
    QColor textColour;
    whenShown([&](QMessageBox& box) {
        textColour = box.palette().color(QPalette::WindowText);
        const QImage shot = box.grab().toImage();
        double sum = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                sum += shot.pixelColor(x, y).lightness();
        }
        // Mean lightness (0 to 255) over every pixel of an image of the box; below 60 means the
        // dark palette covered the window.
        meanLightness = sum / (shot.width() * shot.height());
        box.buttons().front()->click();
    });
    EXPECT_EQ(alerts.run(sampleAlert()), 0);
    EXPECT_LT(meanLightness, 60);
    EXPECT_EQ(textColour, QColor(Qt::white));
}

// A short alert ("Forvale is already running") is as wide as the application's other alerts rather than a cramped
// column, and in the application's font.
TEST(QtAlerts, AShortAlertIsReadablyWideInTheGivenFont)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(13);
    QtAlerts alerts(std::nullopt, font);
    int width = 0;
    int informativeWidth = 0;
    QString family;
    whenShown([&](QMessageBox& box) {
        width = box.width();
        family = box.font().family();
        // Found by the object name QMessageBox gives its informative-text label; the width stays 0
        // if no such label is found.
        if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            informativeWidth = informative->width();
        box.buttons().front()->click();
    });
    const Alert shortAlert { QStringLiteral("Forvale is already running"),
        QStringLiteral("Another copy of Forvale is already using this computer\u2019s data. This one will close so "
                       "your history stays safe."),
        { QStringLiteral("OK") }, Alert::Style::warning };
    EXPECT_EQ(alerts.run(shortAlert), 0);
    EXPECT_GE(width, QtAlerts::minimumWidth);
    // At least half of QtAlerts::minimumWidth, so the explanation is not squeezed into a narrow
    // column.
    EXPECT_GE(informativeWidth, QtAlerts::minimumWidth / 2) << "the explanation wrapped into a narrow column";
    EXPECT_EQ(family, font.family());
}
