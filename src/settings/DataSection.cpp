/*
 * Builds the DATA card: an export row with a feedback label, a hidden panel giving the log's path
 * and "Save a copy…", and an erase button with a hidden inline confirmation and a status label.
 * Export reveals the session log through Workspace, creating it empty when missing, and a failed
 * reveal brings up the path panel. Saving a copy asks SavePanel for a destination, reads and
 * writes the log on the log's SerialQueue, then posts the outcome back to the application's
 * thread; QPointer checks drop every late callback once the section is gone. Erase needs
 * askToErase first and emits erased only on success.
 */
#include "settings/DataSection.h"

#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkDivider.h"
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "kit/PlainLabel.h"
#include "platform/MainThread.h"
#include "platform/PrivateFile.h"
#include "platform/SavePanel.h"
#include "platform/SerialQueue.h"
#include "platform/Vocabulary.h"
#include "platform/Workspace.h"
#include "settings/PlainButton.h"
#include "settings/SelectableText.h"
#include "settings/SettingsRows.h"
#include "tracking/AppPaths.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <cerrno>
#include <limits>

namespace forvale {

namespace {

// Shared by a failure to create the missing log and a failure to reveal it.
QString exportFailureText(const QString& description)
{
    return QStringLiteral("Couldn't export: ") + description;
}

// Copies the log, as it is now, to the chosen file: a protected write, so the copy is the user's alone and a failed
// write leaves what was there.
std::optional<FileError> copyLog(const QString& log, const QString& destination)
{
    // The limit is the largest qint64, so the read has no practical size cap; a missing log
    // becomes ENOENT and an unreadable one keeps its reported error, or EIO when none came back.
    const PrivateFile::Read read = PrivateFile::read(log, std::numeric_limits<qint64>::max());
    if (read.status == PrivateFile::Read::Status::missing)
        return FileError::fromErrno(ENOENT, log);
    if (read.status == PrivateFile::Read::Status::unreadable)
        return read.error.value_or(FileError::fromErrno(EIO, log));
    // None on success; otherwise the destination's write error, whatever the destination held
    // before staying in place.
    return AppPaths::writeProtected(read.bytes, destination);
}

} // namespace

// Every label, panel and confirmation row starts hidden; each one appears only through the
// handlers connected at the end.
DataSection::DataSection(
    Workspace& workspace, SavePanel& savePanel, SerialQueue& logQueue, EraseAllData eraseAllData, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_savePanel(savePanel)
    , m_logQueue(logQueue)
    , m_eraseAllData(std::move(eraseAllData))
{
    setObjectName(QStringLiteral("dataRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(
        SettingsRows::blockPadding, SettingsRows::blockPadding, SettingsRows::blockPadding, SettingsRows::blockPadding);
    column->setSpacing(SettingsRows::blockSpacing);

    auto* exportLine = new QHBoxLayout;
    exportLine->setSpacing(10);
    m_exportButton = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Export my data"), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setToolTip(Vocabulary::adapt(QStringLiteral("Reveal the local session log in Finder")));
    exportLine->addWidget(m_exportButton, 0, Qt::AlignVCenter);
    m_exportFeedbackLabel = new ElidedLabel(QString(), this);
    m_exportFeedbackLabel->setObjectName(QStringLiteral("exportFeedback"));
    m_exportFeedbackLabel->setFont(DarkUI::font(11));
    m_exportFeedbackLabel->setColor(DarkUI::white(0.6));
    // One line beside the button; a long text gives up the middle of the file or path it names, never the words
    // that explain, and its tool tip holds it whole.
    m_exportFeedbackLabel->setElidesInTheMiddle(true);
    m_exportFeedbackLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_exportFeedbackLabel->hide();
    exportLine->addWidget(m_exportFeedbackLabel, 1, Qt::AlignVCenter);
    exportLine->addStretch(0);
    column->addLayout(exportLine);

    // The way on when no file manager shows the log: where it is, to select and copy, and a copy saved elsewhere.
    m_logPlace = new QWidget(this);
    m_logPlace->setObjectName(QStringLiteral("logPlace"));
    auto* place = new QVBoxLayout(m_logPlace);
    place->setContentsMargins(0, 0, 0, 0);
    place->setSpacing(6);
    m_logPathText = new SelectableText(DarkUI::font(11), DarkUI::white(0.85), m_logPlace);
    m_logPathText->setObjectName(QStringLiteral("logPath"));
    m_logPathText->setAccessibleName(QStringLiteral("Where the session log is"));
    place->addWidget(m_logPathText);
    m_saveCopyButton = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Save a copy\u2026"), m_logPlace);
    m_saveCopyButton->setObjectName(QStringLiteral("saveCopyButton"));
    m_saveCopyButton->setToolTip(QStringLiteral("Save a copy of the session log where you choose"));
    place->addWidget(m_saveCopyButton, 0, Qt::AlignLeft);
    m_logPlace->hide();
    column->addWidget(m_logPlace);
    column->addWidget(SettingsRows::caption(QStringLiteral("Your whole log, one JSON line per session."), this));

    column->addSpacing(4);
    column->addWidget(new DarkDivider(this));
    column->addSpacing(4);

    // The erase text uses the danger colour at 90% opacity; the status label below uses it at full
    // strength for failures.
    QColor eraseColor = DarkUI::danger();
    eraseColor.setAlphaF(0.9f);
    m_eraseButton
        = PlainButton::withText(QStringLiteral("Erase everything"), DarkUI::font(12, QFont::Medium), eraseColor, this);
    m_eraseButton->setObjectName(QStringLiteral("eraseButton"));
    m_eraseButton->setToolTip(QStringLiteral("Delete every local data file this app has written"));
    column->addWidget(m_eraseButton);
    column->addWidget(SettingsRows::caption(
        Vocabulary::adapt(QStringLiteral("Deletes all local sessions, skills, app categories, and preferences. "
                                         "Everything this app knows lives on this Mac, so this removes all of it.")),
        this));

    m_confirmationRow = new QWidget(this);
    m_confirmationRow->setObjectName(QStringLiteral("eraseConfirmation"));
    auto* confirm = new QHBoxLayout(m_confirmationRow);
    confirm->setContentsMargins(0, 2, 0, 0);
    confirm->setSpacing(8);
    confirm->addWidget(plainLabel(QStringLiteral("Erase everything? This cannot be undone."),
                           DarkUI::font(12, QFont::DemiBold), DarkUI::white(0.92), m_confirmationRow),
        0, Qt::AlignVCenter);
    confirm->addSpacing(8);
    confirm->addStretch(1);
    m_cancelButton = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Cancel"), m_confirmationRow);
    m_cancelButton->setObjectName(QStringLiteral("eraseCancel"));
    confirm->addWidget(m_cancelButton, 0, Qt::AlignVCenter);
    m_confirmButton = new DarkButton(DarkButtonStyle::Danger, QStringLiteral("Erase"), m_confirmationRow);
    m_confirmButton->setObjectName(QStringLiteral("eraseConfirm"));
    confirm->addWidget(m_confirmButton, 0, Qt::AlignVCenter);
    // Hidden until askToErase; setConfirmingErase swaps it with the erase button.
    m_confirmationRow->hide();
    column->addWidget(m_confirmationRow);

    m_eraseStatusLabel = plainLabel(QString(), DarkUI::font(11, QFont::Medium), DarkUI::danger(), this);
    m_eraseStatusLabel->setObjectName(QStringLiteral("eraseStatus"));
    m_eraseStatusLabel->setWordWrap(true);
    m_eraseStatusLabel->hide();
    column->addWidget(m_eraseStatusLabel);

    // Escape answers the confirmation as "Cancel" does, wherever the focus is in the window.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    // Off until the confirmation shows, so Escape does nothing elsewhere in the window;
    // setConfirmingErase turns it on and off together with the row.
    m_escape->setEnabled(false);

    connect(m_exportButton, &QAbstractButton::clicked, this, &DataSection::exportData);
    connect(m_saveCopyButton, &QAbstractButton::clicked, this, &DataSection::saveCopy);
    connect(m_eraseButton, &QAbstractButton::clicked, this, &DataSection::askToErase);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &DataSection::cancelErase);
    connect(m_escape, &QShortcut::activated, this, &DataSection::cancelErase);
    connect(m_confirmButton, &QAbstractButton::clicked, this, &DataSection::erase);
}

void DataSection::exportData()
{
    const QString log = AppPaths::sessionsFile();
    // Only a missing log is made, empty and owner-only; a log that exists is never written here.
    if (!QFileInfo::exists(log)) {
        // Writing an empty QByteArray makes the log as an empty owner-only file. On failure there
        // is nothing to reveal, so the path panel is hidden and the error names the file.
        if (const std::optional<FileError> error = AppPaths::writeProtected(QByteArray(), log)) {
            setExportFeedback(exportFailureText(error->description), true, error->fileName());
            showLogPlace(false);
            return;
        }
    }
    // Said only once the desktop has shown it.
    const QPointer<DataSection> self(this);
    m_workspace.revealFile(log, [self, log](const std::optional<QString>& failure) {
        if (!self)
            return;
        if (failure)
            self->setExportFeedback(exportFailureText(*failure), true, QFileInfo(log).fileName());
        else
            self->setExportFeedback(Vocabulary::adapt(QStringLiteral("Revealed in Finder")), false);
        // The path panel shows exactly when the reveal failed, and a later success hides it again.
        self->showLogPlace(failure.has_value());
    });
}

void DataSection::saveCopy()
{
    const QPointer<DataSection> self(this);
    m_savePanel.begin(SavePanel::Request { QStringLiteral("sessions.jsonl"), QStringLiteral("JSON Lines"),
                          QStringLiteral("jsonl"), SavePanel::Place::documents },
        this, [self](std::optional<QString> path) {
            // A cancelled panel gives no path: nothing is copied and the earlier feedback stays.
            if (!self || !path)
                return;
            // The whole log is read and written: on its own queue, so the window keeps answering and no write of
            // the log lands in the middle of the copy.
            self->m_logQueue.async([self, log = AppPaths::sessionsFile(), destination = *path] {
                const std::optional<FileError> error = copyLog(log, destination);
                // Posting to the application object's thread brings the outcome back to the thread
                // that owns the widgets before any of them is touched.
                postToThreadOf(QCoreApplication::instance(), [self, destination, error] {
                    if (!self)
                        return;
                    if (error)
                        self->setExportFeedback(
                            QStringLiteral("Couldn't save a copy: ") + error->description, true, error->fileName());
                    else
                        self->setExportFeedback(QStringLiteral("Saved a copy to ") + destination, false, destination);
                });
            });
        });
}

// The text and its outcome are kept for exportFeedback() and exportFailed(). Example: text "Saved
// a copy to /x/y.jsonl" with name "/x/y.jsonl" gives at 16 and length 10, so only those ten
// characters may be shortened.
void DataSection::setExportFeedback(const QString& text, bool failed, const QString& name)
{
    m_exportFeedback = text;
    m_exportFailed = failed;
    // lastIndexOf picks the final occurrence when the name appears twice; an empty or absent name
    // falls back to the plain setText.
    const qsizetype at = name.isEmpty() ? -1 : text.lastIndexOf(name);
    if (at >= 0)
        m_exportFeedbackLabel->setText(text, at, name.size());
    else
        m_exportFeedbackLabel->setText(text);
    m_exportFeedbackLabel->setColor(failed ? DarkUI::danger() : DarkUI::white(0.6));
    m_exportFeedbackLabel->show();
}

void DataSection::showLogPlace(bool shown)
{
    // The path is read again each time the panel shows; hiding it leaves the old text in place.
    if (shown)
        m_logPathText->setText(QFileInfo(AppPaths::sessionsFile()).absoluteFilePath());
    m_logPlace->setVisible(shown);
}

void DataSection::askToErase()
{
    setConfirmingErase(true);
}

void DataSection::cancelErase()
{
    setConfirmingErase(false);
}

void DataSection::setConfirmingErase(bool confirming)
{
    m_confirmingErase = confirming;
    // What comes shows before what goes hides, and takes the keyboard from it: the keys stay where the user is
    // instead of jumping to the window's first control.
    QWidget* coming = confirming ? m_confirmationRow : m_eraseButton;
    QWidget* going = confirming ? static_cast<QWidget*>(m_eraseButton) : m_confirmationRow;
    QWidget* focused = QApplication::focusWidget();
    coming->setVisible(true);
    // Focus moves only when it was on the hidden control or inside it; otherwise it stays where it
    // is. On confirming it goes to Cancel, not to Erase.
    if (focused && (focused == going || going->isAncestorOf(focused)))
        (confirming ? static_cast<QWidget*>(m_cancelButton) : m_eraseButton)->setFocus(Qt::TabFocusReason);
    going->setVisible(false);
    // Escape works exactly while the confirmation is showing.
    m_escape->setEnabled(confirming);
}

void DataSection::erase()
{
    setConfirmingErase(false);
    // Runs to its end before the window answers again: the files go while it waits.
    const std::optional<QString> failure = m_eraseAllData ? m_eraseAllData() : std::nullopt;
    const QString status = failure.value_or(QStringLiteral("Erased all local Forvale data."));
    m_eraseStatus = status;
    m_eraseStatusLabel->setText(status);
    // The colour comes from the text's opening word: the success text starts with "Erased" and
    // shows green, anything else shows in the danger colour.
    setLabelColor(
        m_eraseStatusLabel, status.startsWith(QStringLiteral("Erased")) ? colorFromHexRGB(0x30D158) : DarkUI::danger());
    m_eraseStatusLabel->show();
    // Only a full success emits erased, so the other sections reread their stored values only
    // then; a failure leaves them as they are.
    if (!failure)
        emit erased();
}

} // namespace forvale
