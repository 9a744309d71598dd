#include "panel/NavRow.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "panel/PanelStyle.h"

#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal cornerRadius = 10;
constexpr qreal navRowHorizontalPadding = 10;
constexpr qreal rowHeight = 38;
constexpr qreal minimumSpacer = 8;

QFont navRowTitleFont()
{
    return PanelStyle::font(12.5);
}
QFont hintFont()
{
    return PanelStyle::monospaced(10.5);
}

} // namespace

NavRow::NavRow(const QString& title, const QString& shortcutHint, const QKeySequence& key, std::function<void()> action,
    QWidget* parent)
    : PanelButton(parent)
    , m_title(title)
    , m_shortcutHint(shortcutHint)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("navRow.") + title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    if (!key.isEmpty()) {
        m_shortcut = new QShortcut(key, this);
        m_shortcut->setContext(Qt::WindowShortcut);
        connect(m_shortcut, &QShortcut::activated, this, [this] {
            if (m_action)
                m_action();
        });
    }
}

QKeySequence NavRow::key() const
{
    return m_shortcut ? m_shortcut->key() : QKeySequence();
}

QSize NavRow::sizeHint() const
{
    qreal width
        = 2 * navRowHorizontalPadding + QFontMetricsF(navRowTitleFont()).horizontalAdvance(m_title) + minimumSpacer;
    if (!m_shortcutHint.isEmpty())
        width += QFontMetricsF(hintFont()).horizontalAdvance(m_shortcutHint);
    return { int(std::ceil(width)), int(rowHeight) };
}

QSize NavRow::minimumSizeHint() const
{
    return { 10, int(rowHeight) };
}

QPainterPath NavRow::hitShape() const
{
    return continuousRoundedRect(QRectF(rect()), cornerRadius);
}

void NavRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    painter.fillPath(hitShape(), DarkUI::white(isHovering() ? 0.09 : 0.035));

    const QRectF content = bounds.adjusted(navRowHorizontalPadding, 0, -navRowHorizontalPadding, 0);
    qreal hintWidth = 0;
    if (!m_shortcutHint.isEmpty()) {
        hintWidth = QFontMetricsF(hintFont()).horizontalAdvance(m_shortcutHint);
        painter.setFont(hintFont());
        painter.setPen(DarkUI::white(0.40));
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_shortcutHint);
    }
    const qreal titleWidth = std::max<qreal>(0, content.width() - hintWidth - (hintWidth > 0 ? minimumSpacer : 0));
    const QRectF titleRect(content.left(), content.top(), titleWidth, content.height());
    painter.setFont(navRowTitleFont());
    painter.setPen(DarkUI::white(0.92));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(navRowTitleFont()).elidedText(m_title, Qt::ElideRight, titleRect.width()));
}

} // namespace forvale
