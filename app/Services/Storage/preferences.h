#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// The local key-value preference store: one INI file under the user's config folder.
// Reads never fail (a missing or unreadable key gives the default); writes raise AppError
// when the store cannot be written.
class Preferences final {
public:
    static Preferences &instance();

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    bool boolValue(const QString &key, bool defaultValue) const;
    int intValue(const QString &key, int defaultValue) const;
    QString stringValue(const QString &key, const QString &defaultValue = {}) const;
    QStringList keys() const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Whether the store could be read when it was opened.
    bool isReadable() const;
    QString filePath() const;

    // Points the store at another file (tests use one file per case) and clears nothing.
    void reopen(const QString &filePath);
    // Removes every key.
    void clear();

private:
    Preferences();
    ~Preferences();
    void checkWritten() const;

    std::unique_ptr<QSettings> _settings;
};
