/*
 * Wraps one QSettings INI file. Typed reads fall back to the caller's default, while each write is
 * flushed at once by checkWritten, which throws AppError if the file did not take it. The
 * constructor goes through reopen, so the settings object exists before any other method can run.
 */
#include "Services/Storage/preferences.h"

#include "Utils/app_error.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(u"preferences.ini"_s);
}

} // namespace

Preferences &Preferences::instance()
{
    static Preferences preferences;
    return preferences;
}

Preferences::Preferences()
{
    reopen(defaultFilePath());
}

Preferences::~Preferences() = default;

void Preferences::reopen(const QString &filePath)
{
    // The folder may not exist on a first start. The result is not checked here; an unwritable
    // file shows up at the first write.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

bool Preferences::contains(const QString &key) const
{
    return _settings->contains(key);
}

QVariant Preferences::value(const QString &key, const QVariant &defaultValue) const
{
    return _settings->value(key, defaultValue);
}

bool Preferences::boolValue(const QString &key, bool defaultValue) const
{
    // INI values come back as text: "false", "0" and an empty string read as false, other text as
    // true.
    const QVariant stored = _settings->value(key);
    return stored.isValid() ? stored.toBool() : defaultValue;
}

int Preferences::intValue(const QString &key, int defaultValue) const
{
    bool ok = false;
    const int stored = _settings->value(key).toInt(&ok);
    // ok is false for a missing key and for text that is no integer, so "12" gives 12 and "abc"
    // gives the default.
    return ok ? stored : defaultValue;
}

QString Preferences::stringValue(const QString &key, const QString &defaultValue) const
{
    const QVariant stored = _settings->value(key);
    return stored.isValid() ? stored.toString() : defaultValue;
}

QStringList Preferences::keys() const
{
    return _settings->allKeys();
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    // The value is already changed in memory when checkWritten throws, so later reads in this run
    // return it.
    _settings->setValue(key, value);
    checkWritten();
}

void Preferences::remove(const QString &key)
{
    // QSettings also removes keys below this one: removing "a" takes "a/b" with it.
    _settings->remove(key);
    checkWritten();
}

void Preferences::clear()
{
    _settings->clear();
    checkWritten();
}

bool Preferences::isReadable() const
{
    return _settings->status() != QSettings::FormatError;
}

QString Preferences::filePath() const
{
    return _settings->fileName();
}

void Preferences::checkWritten() const
{
    // QSettings delays its writes, so the status says nothing about this change until sync has
    // run.
    _settings->sync();
    if (_settings->status() != QSettings::NoError || !_settings->isWritable())
        throw AppError(u"Could not save the preferences to %1."_s.arg(_settings->fileName()));
}
