#pragma once

#include "tracking/Skill.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace forvale {

class PopoverButton;
class DarkFieldWell;
class SwatchButton;

// The capsule's small editor for one skill: rename it, recolour it, or create a new one. It checks only what is
// typed (not blank, at most the name limit); duplicates and the catalogue's limits are the model's to answer once
// the host has closed the popover. Every confirmation delivers one result; closing is the host's. It draws no
// backdrop: the popover it sits in draws the card under it (`SkillPopover`).
class SkillPopoverEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 284;

    struct Mode {
        enum class Kind { Rename, Recolor, Add };
        Kind kind = Kind::Add;
        std::optional<Skill> skill; // the skill edited; none when adding

        static Mode rename(const Skill& skill) { return { Kind::Rename, skill }; }
        static Mode recolor(const Skill& skill) { return { Kind::Recolor, skill }; }
        static Mode add() { return { Kind::Add, std::nullopt }; }
    };

    struct Result {
        enum class Kind { Save, Add, Cancel };
        Kind kind = Kind::Cancel;
        QString id; // Save only
        QString name; // Save and Add
        quint32 hex = 0; // Save and Add

        static Result save(const QString& id, const QString& name, quint32 hex)
        {
            return { Kind::Save, id, name, hex };
        }
        static Result added(const QString& name, quint32 hex) { return { Kind::Add, {}, name, hex }; }
        static Result cancel() { return {}; }
        friend bool operator==(const Result&, const Result&) = default;
    };

    // The popover's content height for a mode: 158 rename, 89 recolor (the swatches end it), 204 add.
    static int contentHeight(Mode::Kind kind);

    SkillPopoverEditor(const Mode& mode, std::function<void(const Result&)> onResult,
        const QList<quint32>& palette = Skill::palette(), QWidget* parent = nullptr);

    const Mode& mode() const { return m_mode; }
    quint32 selectedHex() const { return m_selectedHex; }
    // None in recolor mode.
    QLineEdit* nameField() const { return m_nameField; }
    PopoverButton* commitButton() const { return m_commitButton; }
    PopoverButton* cancelButton() const { return m_cancelButton; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* hintLabel() const { return m_hint; }
    // "9/20": the name's characters against the limit; none in recolor mode.
    QLabel* counterLabel() const { return m_counter; }
    const QList<SwatchButton*>& swatchViews() const { return m_swatchViews; }

    // Return in the field, the primary button, and a swatch pick in recolor mode.
    void commit();
    void cancel();

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildContents(const QList<quint32>& palette);
    void nameEdited(const QString& text);
    void showCount();
    void pickSwatch(quint32 hex);
    void updateRings();
    void deliver(const Result& result);
    QString trimmedName() const;

    Mode m_mode;
    std::function<void(const Result&)> m_onResult;
    quint32 m_selectedHex = 0;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_counter = nullptr;
    DarkFieldWell* m_fieldWell = nullptr;
    PopoverButton* m_commitButton = nullptr;
    PopoverButton* m_cancelButton = nullptr;
    QList<SwatchButton*> m_swatchViews;
};

} // namespace forvale
