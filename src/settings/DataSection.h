#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QShortcut;

namespace forvale {

class DarkButton;
class ElidedLabel;
class PlainButton;
class SavePanel;
class SelectableText;
class SerialQueue;
class Workspace;

// The DATA card: "Export my data" shows the session log selected in the file manager (creating it empty when there
// is none, never touching one that exists), and "Erase everything", confirmed in the card itself, runs the
// application's erase. Each reports its outcome as text that stays until the next try or the next opening. Where no
// file manager shows the log, the card shows where it is, selectable, and offers to save a copy where the user
// chooses.
class DataSection : public QWidget {
    Q_OBJECT
public:
    // Erases every local file and preference: none on success, else the text to show.
    using EraseAllData = std::function<std::optional<QString>()>;

    // `logQueue` is the queue the session log is written on: a copy is made there, between two writes.
    DataSection(Workspace& workspace, SavePanel& savePanel, SerialQueue& logQueue, EraseAllData eraseAllData,
        QWidget* parent = nullptr);

    void exportData();
    // Asks where to put a copy of the log, and copies it there (owner-only) on the log's queue; the outcome shows
    // when the copy is done, if the section is still there.
    void saveCopy();
    // The inline confirmation, and its two answers.
    void askToErase();
    void cancelErase();
    void erase();

    bool isConfirmingErase() const { return m_confirmingErase; }
    std::optional<QString> exportFeedback() const { return m_exportFeedback; }
    bool exportFailed() const { return m_exportFailed; }
    std::optional<QString> eraseStatus() const { return m_eraseStatus; }

    DarkButton* exportButton() const { return m_exportButton; }
    ElidedLabel* exportFeedbackLabel() const { return m_exportFeedbackLabel; }
    // Shown while the file manager could not show the log: its full path and "Save a copy…".
    QWidget* logPlace() const { return m_logPlace; }
    SelectableText* logPathText() const { return m_logPathText; }
    DarkButton* saveCopyButton() const { return m_saveCopyButton; }
    PlainButton* eraseButton() const { return m_eraseButton; }
    QWidget* confirmationRow() const { return m_confirmationRow; }
    DarkButton* cancelButton() const { return m_cancelButton; }
    DarkButton* confirmButton() const { return m_confirmButton; }
    QLabel* eraseStatusLabel() const { return m_eraseStatusLabel; }

signals:
    // Everything was erased; the other sections show the values as they now read.
    void erased();

private:
    // `name` is the file or path the text names: what is cut when the line is too narrow, so the words that
    // explain stay whole.
    void setExportFeedback(const QString& text, bool failed, const QString& name = {});
    void showLogPlace(bool shown);
    void setConfirmingErase(bool confirming);

    Workspace& m_workspace;
    SavePanel& m_savePanel;
    SerialQueue& m_logQueue;
    EraseAllData m_eraseAllData;
    bool m_confirmingErase = false;
    std::optional<QString> m_exportFeedback;
    bool m_exportFailed = false;
    std::optional<QString> m_eraseStatus;

    DarkButton* m_exportButton = nullptr;
    ElidedLabel* m_exportFeedbackLabel = nullptr;
    QWidget* m_logPlace = nullptr;
    SelectableText* m_logPathText = nullptr;
    DarkButton* m_saveCopyButton = nullptr;
    PlainButton* m_eraseButton = nullptr;
    QWidget* m_confirmationRow = nullptr;
    DarkButton* m_cancelButton = nullptr;
    DarkButton* m_confirmButton = nullptr;
    QLabel* m_eraseStatusLabel = nullptr;
    QShortcut* m_escape = nullptr;
};

} // namespace forvale
