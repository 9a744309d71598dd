#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace forvale {

struct FileError;

// The user's preferences: an INI file under $XDG_CONFIG_HOME/Forvale/Forvale.conf (the settings format Qt writes)
// with registered defaults underneath. The file is read once, when the preferences are made, under the rules of the
// data files: only a regular file (or the user's own link to one) of at most `PrivateFile::maxBytes`, opened without
// blocking; anything else is set aside with a warning and the defaults stand. A file that is there but could not be
// read for now (a failed read, no room to decode it) stays where it is and is never written over: changes then hold
// for the run only. Every write replaces the whole file
// through the protected write (folder 0700, file 0600) and announces its key; no lock file is ever waited for.
class Preferences : public QObject {
    Q_OBJECT
public:
    // The standard file for this user.
    Preferences();
    explicit Preferences(const QString& filePath);
    ~Preferences() override;

    static QString defaultFilePath();
    QString filePath() const;

    QVariant value(const QString& key) const; // stored, else registered default, else invalid
    QVariant value(const QString& key, const QVariant& fallback) const;
    bool contains(const QString& key) const; // stored (defaults do not count)
    bool boolValue(const QString& key) const { return value(key).toBool(); }
    QString stringValue(const QString& key) const { return value(key).toString(); }

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void registerDefaults(const QVariantMap& defaults);
    // Removes every stored key of the domain (registered defaults stay).
    void removeAll();
    // Writes the stored values to the file again.
    void sync();

signals:
    void changed(const QString& key);

private:
    void load();
    void keepUnread(const FileError& error);
    // Applies the edit to the stored values as the file holds them now, and writes them.
    void change(const std::function<void(QVariantMap&)>& edit);
    void save();

    QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_defaults;
    bool m_isUnread = false; // the file is there but could not be read: it is never written over
};

} // namespace forvale
