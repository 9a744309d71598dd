#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace forvale {

// The user's preferences: an INI file under $XDG_CONFIG_HOME/Forvale/Forvale.conf with registered
// defaults underneath. Values are read afresh at each use; every write announces its key.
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
    void sync();

signals:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
};

} // namespace forvale
