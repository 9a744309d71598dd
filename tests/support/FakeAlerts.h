#pragma once

#include "platform/Alerts.h"

#include <QList>

#include <gtest/gtest.h>

#include <variant>

namespace forvale::test {

// Alerts that the test answers in advance ("answer the next dialog") and that keep every alert shown, in order.
// An alert with no answer waiting fails the test and is dismissed without a button.
class FakeAlerts final : public Alerts {
public:
    // The next alert is answered with the button at `index`.
    void answerNext(int index) { m_answers.append(index); }
    // The next alert is answered with the button of that title; a missing title fails the test.
    void answerNext(const QString& buttonTitle) { m_answers.append(buttonTitle); }

    int run(const Alert& alert) override
    {
        m_shown.append(alert);
        if (m_answers.isEmpty()) {
            ADD_FAILURE() << "Unexpected alert: " << alert.text.toStdString();
            return noButton;
        }
        const Answer answer = m_answers.takeFirst();
        if (const int* index = std::get_if<int>(&answer))
            return *index;
        const QString& title = std::get<QString>(answer);
        const int index = static_cast<int>(alert.buttons.indexOf(title));
        if (index < 0)
            ADD_FAILURE() << "No button \"" << title.toStdString() << "\" in alert: " << alert.text.toStdString();
        return index < 0 ? noButton : index;
    }

    const QList<Alert>& shown() const { return m_shown; }
    // The message texts of the alerts shown, in order.
    QStringList texts() const
    {
        QStringList texts;
        for (const Alert& alert : m_shown)
            texts << alert.text;
        return texts;
    }
    qsizetype pendingAnswers() const { return m_answers.size(); }

private:
    using Answer = std::variant<int, QString>;
    QList<Answer> m_answers;
    QList<Alert> m_shown;
};

} // namespace forvale::test
