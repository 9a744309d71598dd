#include "platform/linux/QtAlerts.h"

#include "platform/MainThread.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>

#include <utility>
#include <vector>

namespace forvale {
namespace {

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::informational:
        return QMessageBox::Information;
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

} // namespace

QtAlerts::QtAlerts(std::optional<QPalette> palette, std::optional<QFont> font, Look look)
    : m_palette(std::move(palette))
    , m_font(std::move(font))
    , m_look(std::move(look))
{
}

int QtAlerts::run(const Alert& alert)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return runOnMainThread(alert);
    int answer = noButton;
    runOnThreadOfAndWait(app, [&] { answer = runOnMainThread(alert); });
    return answer;
}

int QtAlerts::runOnMainThread(const Alert& alert) const
{
    QMessageBox box;
    if (m_palette) {
        box.setPalette(*m_palette);
        box.setAutoFillBackground(true);
    }
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setIcon(iconFor(alert.style));
    // Names and paths inside the texts must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.text);
    box.setInformativeText(alert.informativeText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    if (m_font)
        box.setFont(*m_font);
    // A message box sizes itself to its text and sets no other width of its own: a row of the width asked for,
    // across the whole box, keeps it from narrowing.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
            1, grid->columnCount());

    std::vector<QPushButton*> buttons;
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The first button answers Return; a later one answers Escape and closing the box, as a refusal.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        if (QPushButton* made = m_look.makeButton ? m_look.makeButton(titles.at(i), i == 0) : nullptr) {
            box.addButton(made, role);
            buttons.push_back(made);
        } else {
            buttons.push_back(box.addButton(titles.at(i), role));
        }
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    if (m_look.finish)
        m_look.finish(box);

    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    }
    return noButton;
}

} // namespace forvale
