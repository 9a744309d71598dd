#pragma once

#include "tracking/SkillEditorState.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace forvale {

class AddSkillButton;
class DarkFieldWell;
class QuietTextButton;
class SwatchDot;

// The inline editor card under the mode grid: title and character counter, the name field, a help line, one swatch
// per palette colour, and "Cancel" beside the commit button. It shows a `SkillEditorState` and reports what the
// user does; the section decides what changes.
class SkillEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 12;

    explicit SkillEditor(const QList<quint32>& palette, QWidget* parent = nullptr);

    // Shows the state: titles, counter, the field's text (left alone when it already matches, so the caret stays),
    // the selected swatch and whether the commit button is enabled.
    void showState(const SkillEditorState& state);

    QLabel* titleLabel() const { return m_title; }
    QLabel* counterLabel() const { return m_counter; }
    QLineEdit* nameField() const { return m_field; }
    DarkFieldWell* fieldWell() const { return m_well; }
    QLabel* helpLabel() const { return m_help; }
    const QList<SwatchDot*>& swatches() const { return m_swatches; }
    QuietTextButton* cancelButton() const { return m_cancel; }
    AddSkillButton* commitButton() const { return m_commit; }

signals:
    // The user changed the field's text (typing, pasting, deleting); not sent for texts set by `showState`.
    void nameEdited(const QString& text);
    void colourChosen(quint32 hexRGB);
    void cancelRequested();
    // Return in the field, or a press of the enabled commit button; `byKeyboard` unless the pointer pressed it.
    void commitRequested(bool byKeyboard);
    void nameFocusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_counter;
    QLineEdit* m_field;
    DarkFieldWell* m_well;
    QLabel* m_help;
    QList<SwatchDot*> m_swatches;
    QuietTextButton* m_cancel;
    AddSkillButton* m_commit;
};

} // namespace forvale
