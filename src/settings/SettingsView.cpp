#include "settings/SettingsView.h"

#include "kit/DarkScrollArea.h"
#include "kit/DarkTopStrip.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Surfaces.h"
#include "settings/BuildInfo.h"
#include "settings/CeremonySection.h"
#include "settings/FocusSection.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsValues.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("settingsView"));
    const SettingsValues values = SettingsValues::read(m_services.preferences, m_services.loginItem);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new DarkTopStrip(30, nullptr, this));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumn"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    column->setSpacing(columnSpacing);

    m_focus = new FocusSection(m_services.preferences, m_services.focusLink, m_services.openShortcutsApp, values);
    column->addWidget(SettingsRows::section(QStringLiteral("FOCUS"), m_focus, content));
    m_ceremony = new CeremonySection(m_services.preferences, values);
    column->addWidget(SettingsRows::section(QStringLiteral("CEREMONY"), m_ceremony, content));

    // The footer stands two spacings and 2 of its own below the last card (a box layout puts no spacing beside a
    // spacer).
    column->addSpacing(2 * columnSpacing + 2);
    m_footer = plainLabel(versionLine(), DarkUI::font(11), DarkUI::white(0.40), content);
    m_footer->setObjectName(QStringLiteral("versionLine"));
    m_footer->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_footer);
    column->addStretch(1);

    m_scrollArea = new DarkScrollArea(this);
    m_scrollArea->setContent(content);
    outer->addWidget(m_scrollArea, 1);
}

QString SettingsView::versionLine(const QString& version, const QString& build)
{
    const auto part = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    return QStringLiteral("Forvale %1 (%2)").arg(part(version), part(build));
}

QString SettingsView::versionLine()
{
    return versionLine(QStringLiteral(FORVALE_VERSION), QStringLiteral(FORVALE_BUILD));
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkWindowGlass(painter, QRectF(rect()));
}

} // namespace forvale
